/*
 * Lists the levies or insurances of the billing year and prints the participants of the current
 * one. Both buttons go through run, which builds the request in participants and hands it to
 * showPreview or sendToPrinter. These two callbacks get their defaults in the constructor and can
 * be replaced afterwards. The insurance subclass adds a Steuerdatei button and sets
 * chooseControlFile; its step choice reuses the graduated-fee dialog of the assignment.
 */
#include "billing/ui/participant_list_dialogs.h"

#include "widgets/kit.h"
#include "billing/billing_year.h"
#include "billing/participant_lists.h"
#include "billing/ui/item_dialogs.h"
#include "output/address_export.h"
#include "output/ui/control_file_dialog.h"
#include "reports/ui/report_preview.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

ParticipantListDialog::ParticipantListDialog(AppContext& app, ItemKind kind, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind) {
    // The billing year for the query is read once, when the dialog is built.
    model_ = new ui::QueryModel(app.db, yearItemsQuery(kind), {billingYear(app.db)}, yearItemColumns(kind), this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGrid"));
    preview_ = ui::makeButton(this, QStringLiteral("Vorschau"), QStringLiteral("BitBtnVorschau"));
    print_ = ui::makeButton(this, QStringLiteral("Drucken"), QStringLiteral("BitBtnDrucken"));
    connect(preview_, &QPushButton::clicked, this, [this] { run(true); });
    connect(print_, &QPushButton::clicked, this, [this] { run(false); });
    showPreview = [this](const reports::ReportRequest& r) { reports::ui::previewReport(this, app_, r); };
    sendToPrinter = [this](const reports::ReportRequest& r) { reports::ui::printReport(this, app_, r); };

    buttons_ = new QHBoxLayout;
    buttons_->addWidget(preview_);
    buttons_->addWidget(print_);
    buttons_->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons_);
    ui::selectRow(view_, 0);
}

int ParticipantListDialog::currentItem() const {
    return ui::currentKeyInt(view_, *model_, QStringLiteral("nr"));
}

void ParticipantListDialog::selectItem(int nr) { ui::selectKey(view_, *model_, QStringLiteral("nr"), nr); }

// Returns no request when no item matches the current nr, which is 0 when the grid has no rows.
// For a graduated insurance the step dialog runs first through run_; cancelling it, or closing it
// with no step chosen (0), also returns none. All other items are reported with step 0.
std::optional<reports::ReportRequest> ParticipantListDialog::participants() {
    const auto item = itemByNr(app_.db, kind_, currentItem());
    if (!item) return std::nullopt;
    int step = 0;
    if (kind_ == ItemKind::Insurance && item->Beitragsart == kFeeGraduated) {
        TFListSonderVersicherungStaffelAus choice(app_, item->nr, this);
        if (ui::runDialog(run_, choice) != QDialog::Accepted || !choice.chosenStep()) return std::nullopt;
        step = choice.chosenStep();
    }
    return participantReport(app_, kind_, item->nr, step);
}

void ParticipantListDialog::run(bool preview) {
    const auto request = participants();
    if (!request) return;
    if (preview) showPreview(*request);
    else sendToPrinter(*request);
}

void ParticipantListDialog::writeControlFile() {
    // participants() serves only as a gate here: without an item, or with the step choice
    // cancelled, nothing is written. The request it builds is not used; the control file is
    // written from kind Adressen and the chosen path.
    if (!participants()) return;
    // Only the insurance subclass sets chooseControlFile. When it is unset, the path is empty and
    // nothing is written.
    const QString path = chooseControlFile ? chooseControlFile() : QString();
    if (path.isEmpty()) return;
    static_cast<void>(output::writeControlFile(app_, output::ControlFile::Adressen, path));  // it said what happened
}

TFListSonderUmlage::TFListSonderUmlage(AppContext& app, QWidget* parent)
    : ParticipantListDialog(app, ItemKind::Levy, parent) {
    setObjectName(QStringLiteral("TFListSonderUmlage"));
    setWindowTitle(QStringLiteral("Liste der Umlagenteilnehmer"));
}

TFListSonderVersicherung::TFListSonderVersicherung(AppContext& app, QWidget* parent)
    : ParticipantListDialog(app, ItemKind::Insurance, parent) {
    setObjectName(QStringLiteral("TFListSonderVersicherung"));
    setWindowTitle(QStringLiteral("Liste der Versicherungsteilnehmner"));
    auto* controlFile = ui::makeButton(this, QStringLiteral("Steuerdatei"), QStringLiteral("BitBtnSteuerdatei"));
    connect(controlFile, &QPushButton::clicked, this, &ParticipantListDialog::writeControlFile);
    chooseControlFile = [this] { return output::ui::askControlFile(this); };
    // Index 2 places the button after Vorschau and Drucken and before the stretch.
    buttons_->insertWidget(2, controlFile);
}

// Shows the same steps and behaves like its base for insurance vnr; only the object name and title
// differ.
TFListSonderVersicherungStaffelAus::TFListSonderVersicherungStaffelAus(AppContext& app, int vnr, QWidget* parent)
    : TFAbJahresVersicherungBeitragStaffel(app, vnr, parent) {
    setObjectName(QStringLiteral("TFListSonderVersicherungStaffelAus"));
    setWindowTitle(QStringLiteral("Liste: Staffelbeitrag auswählen"));
}

}  // namespace plvx::billing
