#pragma once
// "E-Mail-Versand" (`TFMailKonto`), opened from the association data: the SMTP account the
// invoices go out from (server, port, encryption, login, sender) and the subject and text of the
// messages (the invoice's and the reminder's, one page each) with the fields the member's data
// fill in. The password field shows nothing of a kept
// password: left empty, the kept one stays. "OK" saves through mail::saveMailAccount.

#include "storage/app_context.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace plvx::mail {

class TFMailKonto : public QDialog {
    Q_OBJECT
public:
    explicit TFMailKonto(AppContext& app, QWidget* parent = nullptr);

    QLineEdit* server() const { return server_; }
    QSpinBox* port() const { return port_; }
    QComboBox* security() const { return security_; }
    QLineEdit* user() const { return user_; }
    QLineEdit* password() const { return password_; }
    QLineEdit* from() const { return from_; }
    QLineEdit* fromName() const { return fromName_; }
    QLineEdit* subject() const { return subject_; }
    QPlainTextEdit* text() const { return text_; }
    QLineEdit* reminderSubject() const { return reminderSubject_; }
    QPlainTextEdit* reminderText() const { return reminderText_; }
    QPushButton* okButton() const { return ok_; }

private:
    void confirm();

    AppContext& app_;
    QLineEdit* server_;
    QSpinBox* port_;
    QComboBox* security_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* from_;
    QLineEdit* fromName_;
    QLineEdit* subject_;
    QPlainTextEdit* text_;
    QLineEdit* reminderSubject_;
    QPlainTextEdit* reminderText_;
    QPushButton* ok_ = nullptr;
};

}  // namespace plvx::mail
