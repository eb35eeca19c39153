/*
 * Login dialog: OK hands the typed name and password to loginOk and acts on its three outcomes,
 * while the Cancel button and Esc go through the overridden reject(), which warns that the program
 * will end. runLoginAtStart wraps the dialog as the attempt that loginAtStart calls, turning an
 * accepted dialog into its user and any other end into nothing.
 */
#include "app/ui/login_dialog.h"

#include "widgets/kit.h"
#include "common/interaction.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::app {

TfmAnmelden::TfmAnmelden(UserTable& users, Interaction& ui, QWidget* parent)
    : QDialog(parent), users_(users), ui_(ui) {
    setObjectName(QStringLiteral("TfmAnmelden"));
    setWindowTitle(QStringLiteral("Anmelden"));

    edUser_ = new QLineEdit(this);
    edUser_->setObjectName(QStringLiteral("edUser"));
    edPasswort_ = new QLineEdit(this);
    edPasswort_->setObjectName(QStringLiteral("edPasswort"));
    edPasswort_->setEchoMode(QLineEdit::Password);
    edPasswort_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("User"), edUser_);
    form->addRow(QStringLiteral("Passwort"), edPasswort_);

    const ui::ButtonRow buttons = ui::addButtonRow(this, QStringLiteral("OK"), QStringLiteral("Cancel"));
    buttons.ok->setObjectName(QStringLiteral("BitBtnOK"));
    buttons.cancel->setObjectName(QStringLiteral("BitBtnCancel"));
    connect(buttons.ok, &QPushButton::clicked, this, &TfmAnmelden::okClicked);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
    edUser_->setFocus();
}

// Only the OK button is connected here, so accept() happens only when loginOk reports Ok and user_
// has been filled.
void TfmAnmelden::okClicked() {
    LoginAttempt attempt = loginOk(users_, edUser_->text(), edPasswort_->text());
    switch (attempt.result) {
    case LoginResult::Ok:
        user_ = std::move(attempt.user);
        // The password field is emptied before accepting, so the typed password does not stay in
        // the widget after a successful login.
        edPasswort_->clear();
        accept();
        break;
    case LoginResult::Cancel:
        // Calls the base reject directly, skipping the override's warning: a Cancel decided by
        // loginOk ends the dialog without the message.
        QDialog::reject();
        break;
    case LoginResult::StayOpen:
        break;  // no message: nothing tells whether the name or the password was wrong
    }
}

void TfmAnmelden::reject() {
    ui_.warning(QStringLiteral("Falscheingabe oder Abbruch \r\n\r\ndas Programm wird Beendet"));
    QDialog::reject();
}

std::optional<CurrentUser> runLoginAtStart(UserTable& users, Interaction& ui, QWidget* parent) {
    return loginAtStart(users, [&]() -> std::optional<User> {
        TfmAnmelden dialog(users, ui, parent);
        // Every end other than Accepted, whether from the Cancel button, Esc or loginOk's Cancel,
        // becomes nullopt for loginAtStart.
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.user();
    });
}

}  // namespace plvx::app
