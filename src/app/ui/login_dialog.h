#pragma once
// The login dialog of the start-up ("Anmelden") and the start-up's login with its second
// attempt after a Cancel.

#include "app/users.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace plvx {
class Interaction;
}

namespace plvx::app {

class TfmAnmelden : public QDialog {
    Q_OBJECT
public:
    TfmAnmelden(UserTable& users, Interaction& ui, QWidget* parent = nullptr);

    // The user who logged in; set when the dialog ended with Accepted.
    const std::optional<User>& user() const { return user_; }

    // "Cancel" and Esc: "Falscheingabe oder Abbruch …", then Cancel.
    void reject() override;

private:
    void okClicked();

    UserTable& users_;
    Interaction& ui_;
    QLineEdit* edUser_;
    QLineEdit* edPasswort_;
    std::optional<User> user_;
};

// Step 13 of the start-up: loginAtStart with TfmAnmelden as the attempt. Nothing means the
// program must close; otherwise the main window applies the result's rights.
std::optional<CurrentUser> runLoginAtStart(UserTable& users, Interaction& ui, QWidget* parent = nullptr);

}  // namespace plvx::app
