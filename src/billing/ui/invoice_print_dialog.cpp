/*
 * The annual invoice print window. It collects year, all or one invoice, payment method, order and
 * "Nur Papier" into an InvoicePrintChoice and runs runInvoicePrint under a busy cursor. The
 * resulting request goes to showPreview or sendToPrinter, both set in the constructor and
 * replaceable. printer_ is edited in place by "Einrichten" and passed to the printer function, so
 * its settings carry over to "Drucken". "Per E-Mail" runs runMailAction with mailAction. done
 * clears the print work tables whenever the window closes.
 */
#include "billing/ui/invoice_print_dialog.h"
#include "widgets/busy_cursor.h"

#include "billing/billing_year.h"
#include "billing/ui/invoice_choice_dialog.h"
#include "common/interaction.h"
#include "reports/ui/report_preview.h"
#include "widgets/kit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::billing {

TFAbJahresDruck::TFAbJahresDruck(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFAbJahresDruck"));
    setWindowTitle(QStringLiteral("Jahresrechnungen drucken"));
    years_ = new QComboBox(this);
    years_->setObjectName(QStringLiteral("ComboBoxJahr"));
    // The list may be empty, so every run first checks currentIndex; each item holds its year as
    // data.
    for (int y : invoicePrintYears(app.db, billingYear(app.db))) years_->addItem(QString::number(y), y);
    datenauswahl_ = new QButtonGroup(this);
    zahlungsart_ = new QButtonGroup(this);
    sortierung_ = new QButtonGroup(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Jahr"), this));
    top->addWidget(years_);
    top->addStretch(1);
    auto* choices = new QHBoxLayout;
    // The code reads id 1 as Einzeldruck, and casts the payment and order ids straight to
    // InvoicePayment and InvoiceOrder. The label order in these groups must therefore match those
    // values; index 0 is checked by default.
    choices->addWidget(ui::radioGroup(this, QStringLiteral("Datenauswahl"),
                                      {QStringLiteral("Gesamtdruck"), QStringLiteral("Einzeldruck")}, datenauswahl_, 0));
    choices->addWidget(ui::radioGroup(this, QStringLiteral("Zahlungsart"),
                                      {QStringLiteral("Alle"), QStringLiteral("Lastschrift"), QStringLiteral("Überweisung"),
                                       QStringLiteral("Bar")},
                                      zahlungsart_, 0));
    choices->addWidget(ui::radioGroup(this, QStringLiteral("Sortierung nach "),
                                      {QStringLiteral("Name, Vorname"), QStringLiteral("Kolonie, Garten"),
                                       QStringLiteral("Postleitzahl")},
                                      sortierung_, 0));
    vorschau_ = ui::makeButton(this, QStringLiteral("Vorschau"), QStringLiteral("BitBtnVorschau"));
    drucken_ = ui::makeButton(this, QStringLiteral("Drucken"), QStringLiteral("BitBtnDrucken"));
    einrichten_ = ui::makeButton(this, QStringLiteral("Einrichten"), QStringLiteral("BitBtnEinrichten"));
    email_ = ui::makeButton(this, QStringLiteral("Per E-Mail"), QStringLiteral("BitBtnEMail"));
    email_->setToolTip(QStringLiteral("Die Jahresrechnungen des Jahres an alle Mitglieder mit E-Mail-Adresse senden"));
    paperOnly_ = new QCheckBox(QStringLiteral("Nur Papier (nicht per E-Mail versandt)"), this);
    paperOnly_->setObjectName(QStringLiteral("cbNurPapier"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(email_);
    buttons->addWidget(paperOnly_);
    buttons->addStretch(1);
    buttons->addWidget(vorschau_);
    buttons->addWidget(drucken_);
    buttons->addWidget(einrichten_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(choices);
    layout->addLayout(buttons);

    connect(datenauswahl_, &QButtonGroup::idClicked, this, &TFAbJahresDruck::singleChosen);
    connect(vorschau_, &QPushButton::clicked, this, [this] { run(true); });
    // The printer set-up beforehand, kept in the window: "Drucken" offers it again, as set up.
    connect(einrichten_, &QPushButton::clicked, this, [this] {
        // QPrintDialog changes printer_ itself, so nothing needs copying back after it closes.
        QPrintDialog setUp(&printer_, this);
        ui::runDialog(run_, setUp);
    });
    connect(drucken_, &QPushButton::clicked, this, [this] { run(false); });
    connect(email_, &QPushButton::clicked, this, &TFAbJahresDruck::sendByMail);
    showPreview = [this](const reports::ReportRequest& r) { reports::ui::previewReport(this, app_, r); };
    // The print function receives the window's printer_, carrying over whatever "Einrichten" set
    // up.
    sendToPrinter = [this](const reports::ReportRequest& r) { reports::ui::printReport(this, app_, r, &printer_); };
    mailAction = accountMailAction(this, app_);
}

void TFAbJahresDruck::sendByMail() {
    // Without a year there is nothing to send, so only the information message is shown.
    if (years_->currentIndex() < 0) {
        app_.ui.information(QStringLiteral("Für den Jahrgang sind keine Daten vorhanden."));
        return;
    }
    // What is left goes to the printer.
    if (runMailAction(app_, InvoiceMailKind::Invoice, years_->currentData().toInt(), mailAction)) paperOnly_->setChecked(true);
}

void TFAbJahresDruck::singleChosen() {
    // One chosen invoice makes payment method and order meaningless, so their buttons are
    // disabled; choosing "Gesamtdruck" again enables them.
    const bool single = datenauswahl_->checkedId() == 1;
    for (QButtonGroup* g : {zahlungsart_, sortierung_})
        for (QAbstractButton* b : g->buttons()) b->setEnabled(!single);
}

void TFAbJahresDruck::run(bool preview) {
    InvoicePrintChoice choice;
    // If the combo is empty, currentData gives 0, but the check below returns before that value is
    // used.
    choice.year = years_->currentData().toInt();
    if (years_->currentIndex() < 0) {
        app_.ui.information(QStringLiteral("Für den Jahrgang sind keine Daten vorhanden."));
        return;
    }
    choice.single = datenauswahl_->checkedId() == 1;
    choice.payment = InvoicePayment(zahlungsart_->checkedId());
    choice.order = InvoiceOrder(sortierung_->checkedId());
    choice.paperOnly = paperOnly_->isChecked();
    // If the choice dialog is cancelled, Rechnungsnr is left unset and the run still goes ahead.
    if (choice.single) {
        InvoiceChoiceDialog pick(app_, choice.year, QStringLiteral("Jahresrechnungsdruck: Auswahl"), this);
        if (ui::runDialog(run_, pick) == QDialog::Accepted) choice.Rechnungsnr = pick.chosen();
    }
    // The busy cursor lives only inside this lambda, so it is gone before a preview or print
    // dialog opens.
    const std::optional<reports::ReportRequest> request = [&] {
        const ui::BusyCursor busy;
        return runInvoicePrint(app_, choice);
    }();
    if (!request) return;
    if (preview) showPreview(*request);
    else sendToPrinter(*request);
}

// accept and reject both pass through done, so every way of closing clears the work tables.
void TFAbJahresDruck::done(int result) {
    // The letters are work data of this window only. A failure was shown; the window closes all
    // the same, and the next print empties the tables first.
    static_cast<void>(clearInvoicePrint(app_));
    QDialog::done(result);
}

}  // namespace plvx::billing
