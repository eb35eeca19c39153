/*
 * Builds the dialog that prints transfer forms and the dialog that sets the printer offsets. The
 * main dialog offers four modes in a radio group; preview and print both run runTransferForms
 * under a busy cursor and hand the resulting request to showPreview or sendToPrinter. Those two
 * are public function members that the constructor fills, so a caller can swap them before a
 * button is pressed. Single print first asks for one invoice through InvoiceChoiceDialog. Nested
 * dialogs go through runDialog with run_, so a runner that is set takes the place of exec().
 */
#include "billing/ui/transfer_forms_dialog.h"
#include "widgets/busy_cursor.h"

#include "billing/billing_year.h"
#include "billing/transfer_forms.h"
#include "billing/ui/invoice_choice_dialog.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "reports/ui/report_preview.h"
#include "storage/database.h"
#include "widgets/kit.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace plvx::billing {

TFAbJahresBankDruck::TFAbJahresBankDruck(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFAbJahresBankDruck"));
    setWindowTitle(QStringLiteral("Überweisungsträger drucken"));
    modes_ = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(this);
    // run() casts the group's checked id straight to TransferMode, so the ids these four captions
    // get have to stay in that enum's order.
    layout->addWidget(ui::radioGroup(this, QString(),
                                     {QStringLiteral("Gesamtdruck, sortiert nach Name, Vorname"),
                                      QStringLiteral("Gesamtdruck, sortiert nach Kolonie, Garten"),
                                      QStringLiteral("Gesamtdruck, sortiert nach Postleitzahl"), QStringLiteral("Einzeldruck")},
                                     modes_, 0));
    align_ = ui::makeButton(this, QStringLiteral("Druckformular ausrichten"), QStringLiteral("BitBtnAusrichten"));
    preview_ = ui::makeButton(this, QStringLiteral("Vorschau"), QStringLiteral("BitBtnVorschau"));
    print_ = ui::makeButton(this, QStringLiteral("Drucken"), QStringLiteral("BitBtnDrucken"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(align_);
    buttons->addStretch(1);
    buttons->addWidget(preview_);
    buttons->addWidget(print_);
    layout->addLayout(buttons);
    connect(align_, &QPushButton::clicked, this, &TFAbJahresBankDruck::alignForms);
    connect(preview_, &QPushButton::clicked, this, [this] { run(true); });
    connect(print_, &QPushButton::clicked, this, [this] { run(false); });
    // These defaults send the request to the report preview or to the printer, with this dialog as
    // parent.
    showPreview = [this](const reports::ReportRequest& r) { reports::ui::previewReport(this, app_, r); };
    sendToPrinter = [this](const reports::ReportRequest& r) { reports::ui::printReport(this, app_, r); };
    // The window keeps the alignment row ready, as the report reads it.
    try {
        // The loaded value is discarded. A storage failure is reported under the context
        // "Druckausrichtung", and the dialog still opens.
        static_cast<void>(loadAlignment(app_.db));
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, QStringLiteral("Druckausrichtung"), e.messages(), e.technical());
    }
}

void TFAbJahresBankDruck::run(bool preview) {
    const TransferMode mode = TransferMode(modes_->checkedId());
    // Stays 0 for the three whole-run modes; only Einzeldruck fills in a chosen invoice.
    qint64 rnr = 0;
    if (mode == TransferMode::Einzeldruck) {
        InvoiceChoiceDialog pick(app_, billingYear(app_.db), QStringLiteral("Überweisungsträgerdruck: Auswahl"), this);
        // Only an accepted choice goes on, and chosen() is read only then.
        if (ui::runDialog(run_, pick) != QDialog::Accepted) return;  // cancel prints nothing
        rnr = pick.chosen();
    }
    // The lambda limits the BusyCursor to building the forms, so the wait cursor is gone before
    // the preview or the printer is called.
    const auto request = [&] {
        const ui::BusyCursor busy;
        return runTransferForms(app_, mode, rnr);
    }();
    // An empty request ends the run without a preview or a print.
    if (!request) return;
    if (preview) showPreview(*request);
    else sendToPrinter(*request);
}

void TFAbJahresBankDruck::alignForms() {
    TFAbJahresBankDruckAusrichtung dialog(app_, this);
    // The result is not needed here: the alignment dialog stores its own values when OK is
    // pressed.
    ui::runDialog(run_, dialog);
}

TFAbJahresBankDruckAusrichtung::TFAbJahresBankDruckAusrichtung(AppContext& app, QWidget* parent)
    : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFAbJahresBankDruckAusrichtung"));
    setWindowTitle(QStringLiteral("Druckausgabe ausrichten"));
    // The stored offsets fill the two spin boxes, and loading happens before either box exists.
    const PrintAlignment a = loadAlignment(app.db);
    left_ = new QSpinBox(this);
    left_->setObjectName(QStringLiteral("PosLinks"));
    // setRange comes before setValue. QSpinBox starts with the range 0 to 99, so a stored offset
    // set first would be clamped to that range.
    left_->setRange(kLeftMin, kLeftMax);
    left_->setValue(a.PosLinks);
    top_ = new QSpinBox(this);
    top_->setObjectName(QStringLiteral("PosOben"));
    top_->setRange(kTopMin, kTopMax);
    top_->setValue(a.PosOben);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Linker Rand: "), left_);
    form->addRow(QStringLiteral("Oberer Rand:"), top_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Alle Angaben in mm."), this));
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    ok_ = buttons.ok;
    layout->addLayout(buttons.layout);
    connect(ok_, &QPushButton::clicked, this, [this] {
        // The dialog closes only when saving succeeds; otherwise it stays open with the values
        // entered.
        if (saveAlignment(app_, {left_->value(), top_->value()})) accept();
    });
}

}  // namespace plvx::billing
