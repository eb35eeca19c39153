#pragma once
// "Stammdaten Verein": the association's address, bank connection, SEPA creditor identifier and
// invoice-print settings; "E-Mail-Versand" opens the mail account the invoices go out from. "OK" saves, "Abbrechen" (and Esc) discards; closing the window otherwise
// asks whether to save the changes.

#include "masterdata/association_record.h"
#include "storage/app_context.h"
#include "widgets/button_row.h"

#include <QDialog>

class QPushButton;

namespace plvx::ui {
class FieldBinder;
}

namespace plvx::masterdata {

class TFStammVereinPflegen : public QDialog {
    Q_OBJECT
public:
    TFStammVereinPflegen(AppContext& app, QWidget* parent = nullptr);

    ui::FieldBinder& binder() const { return *binder_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* mailButton() const { return mail_; }
    // The mail account's window runs through this (tests fill it in).
    void setDialogRunner(ui::DialogRunner run) { run_ = std::move(run); }
    // The record as the fields show it.
    AssociationRecord edited() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void confirm();

    AppContext& app_;
    storage::RecordStamp stamp_;  // the row as shown, for saving without overwriting another's change
    ui::FieldBinder* binder_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* mail_ = nullptr;
    ui::DialogRunner run_;
};

}  // namespace plvx::masterdata
