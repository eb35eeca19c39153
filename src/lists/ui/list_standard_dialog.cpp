/*
 * Builds the standard-list dialog from three radio groups (output, selection, order) and two
 * buttons, both of which go through run with a preview flag. run gathers the checked ids into a
 * StandardListChoice. Outputs that write a control file go to writeStandardControlFile and stop
 * there. Every other output goes to runStandardList inside runGuarded, and its request is handed
 * to the replaceable preview or printer end.
 */
#include "lists/ui/list_standard_dialog.h"
#include "widgets/busy_cursor.h"
#include "widgets/guarded.h"

#include "common/storage_error_report.h"
#include "output/ui/control_file_dialog.h"
#include "lists/ui/list_standard_colony_dialog.h"
#include "reports/ui/report_preview.h"
#include "widgets/radio_group.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace plvx::lists::ui {
using plvx::ui::radioGroup;

TFListStandard::TFListStandard(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setWindowTitle(QStringLiteral("Standardlisten"));
    ausgabe_ = new QButtonGroup(this);
    datenauswahl_ = new QButtonGroup(this);
    sortierung_ = new QButtonGroup(this);

    auto* columns = new QHBoxLayout;
    columns->addWidget(radioGroup(this, QStringLiteral("Ausgabe"), outputCaptions(), ausgabe_));
    auto* right = new QVBoxLayout;
    right->addWidget(radioGroup(this, QStringLiteral("Datenauswahl"), selectionCaptions(), datenauswahl_));
    right->addWidget(radioGroup(this, QStringLiteral("Sortierung nach"), orderCaptions(), sortierung_));
    columns->addLayout(right);

    vorschau_ = new QPushButton(QStringLiteral("Vorschau"), this);
    drucken_ = new QPushButton(QStringLiteral("Drucken"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(vorschau_);
    buttons->addWidget(drucken_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // No output is preselected; "Gesamt" and "Name, Vorname" are.
    datenauswahl_->button(int(ListSelection::Gesamt))->setChecked(true);
    sortierung_->button(int(ListOrder::NameVorname))->setChecked(true);

    // Only output clicks relabel the buttons, so until an output is clicked the dialog shows
    // "Drucken" with preview enabled.
    connect(ausgabe_, &QButtonGroup::idClicked, this, &TFListStandard::outputChosen);
    connect(vorschau_, &QPushButton::clicked, this, [this]() { run(true); });
    connect(drucken_, &QPushButton::clicked, this, [this]() { run(false); });

    // Default ends of the dialog; run reads them only on a click, so they may be replaced after
    // construction.
    chooseColony = [this]() { return TFListStandardKolAus::choose(app_.db, this); };
    showPreview = [this](const reports::ReportRequest& r) { reports::ui::previewReport(this, app_, r); };
    sendToPrinter = [this](const reports::ReportRequest& r) { reports::ui::printReport(this, app_, r); };
    chooseControlFile = [this] { return output::ui::askControlFile(this); };

    openStandardLists(app_.db);
}

void TFListStandard::outputChosen(int index) {
    // A control-file output turns "Drucken" into "Erstellen" and disables the preview, which has
    // nothing to show for a file; choosing a printed output afterwards restores both.
    const bool file = writesControlFile(ListOutput(index));
    drucken_->setText(file ? QStringLiteral("Erstellen") : QStringLiteral("Drucken"));
    vorschau_->setEnabled(!file);
}

void TFListStandard::run(bool preview) {
    StandardListChoice choice;
    // With no output checked, checkedId is -1 and choice.output stays unset instead of holding a
    // cast -1.
    if (ausgabe_->checkedId() >= 0) choice.output = ListOutput(ausgabe_->checkedId());
    choice.selection = ListSelection(datenauswahl_->checkedId());
    choice.order = ListOrder(sortierung_->checkedId());
    if (choice.output && writesControlFile(*choice.output)) {
        static_cast<void>(writeStandardControlFile(app_, choice, chooseColony, chooseControlFile));  // said what happened
        return;
    }
    std::optional<reports::ReportRequest> request;
    {
        // The cursor lives only for this block, so it is back to normal before the preview or
        // printer end opens.
        const plvx::ui::BusyCursor busy(preview);
        // The print order is written in one transaction, rolled back when the storage fails.
        if (!plvx::ui::runGuarded(app_.ui, &app_.log, QStringLiteral("PERSON"),
                                  [&] { request = runStandardList(app_, choice, chooseColony); }))
            return;
    }
    // An empty request leads to no preview and no printout.
    if (!request) return;
    if (preview) showPreview(*request);
    else sendToPrinter(*request);
}

}  // namespace plvx::lists::ui
