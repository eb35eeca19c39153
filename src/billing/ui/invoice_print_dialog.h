#pragma once
// "Jahresrechnungen drucken" (`TFAbJahresDruck`): year, all or one invoice, payment method and
// order, then preview or print of the letters; "Einrichten" sets up the printer. The steps are billing::runInvoicePrint, the same
// code `plvx-cli invoices print` runs; the work tables are emptied when the window closes.
// "Per E-Mail" sends the year's letters to the members with an e-mail address
// (billing::sendInvoiceMails, as `plvx-cli invoices mail`) and shows the protocol with those
// who get paper; "Nur Papier" then prints only the letters that did not go by e-mail.

#include "billing/invoice_print.h"
#include "billing/ui/invoice_mail_action.h"
#include "storage/report_request.h"
#include "widgets/button_row.h"

#include <QDialog>
#include <QPrinter>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;

namespace plvx::billing {

class TFAbJahresDruck : public QDialog {
    Q_OBJECT
public:
    explicit TFAbJahresDruck(AppContext& app, QWidget* parent = nullptr);

    QComboBox* years() const { return years_; }
    QButtonGroup* datenauswahl() const { return datenauswahl_; }
    QButtonGroup* zahlungsart() const { return zahlungsart_; }
    QButtonGroup* sortierung() const { return sortierung_; }
    QPushButton* vorschau() const { return vorschau_; }
    QPushButton* drucken() const { return drucken_; }
    // Printer set-up; "Drucken" offers the printer set up here.
    QPushButton* einrichten() const { return einrichten_; }
    QPushButton* email() const { return email_; }
    QCheckBox* paperOnly() const { return paperOnly_; }
    QPrinter& printer() { return printer_; }

    // The choice of one invoice and the printer set-up run through this (tests fill it in).
    void setDialogRunner(ui::DialogRunner run) { run_ = std::move(run); }
    // Where the report goes; tests replace them.
    std::function<void(const reports::ReportRequest&)> showPreview;
    std::function<void(const reports::ReportRequest&)> sendToPrinter;
    // The mail server of the association's account and the run protocol's window; tests replace them.
    MailAction mailAction;

protected:
    void done(int result) override;

private:
    void singleChosen();
    void run(bool preview);
    void sendByMail();

    AppContext& app_;
    QComboBox* years_;
    QButtonGroup* datenauswahl_;
    QButtonGroup* zahlungsart_;
    QButtonGroup* sortierung_;
    QPushButton* vorschau_;
    QPushButton* drucken_;
    QPushButton* einrichten_;
    QPushButton* email_;
    QCheckBox* paperOnly_;
    QPrinter printer_{QPrinter::HighResolution};
    ui::DialogRunner run_;
};

}  // namespace plvx::billing
