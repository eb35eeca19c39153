#pragma once
// Users of the program, their rights and the login rule. Users live in the settings store
// (settings_store.h); a password is never stored, only its salted slow hash (libsodium's
// crypto_pwhash_str, Argon2id), and never shown or printed.

#include "app/rights.h"
#include "app/settings_store.h"

#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace plvx::app {

// One row of the user table `Daten`.
struct User {
    qint64 ID = 0;      // 0 until stored
    QString Benutzer;   // display name, text(15)
    QString Name;       // full name, text(25)
    QString user;       // login name, text(20), compared exactly (letter case counts)
    QString Handy;      // text(50)
    QString EMail;      // column "E-Mail", text(50)
    QString Telefon;    // text(50)
    bool cbxAdmin = false;      // may maintain users
    Rights rights;
    bool cbxAnmeldung = false;  // start switch: login dialog (the first row's counts)
    bool cbxInfo = false;       // start switch: info window at start
    QString rechte;     // reserve, text(10)
};

// Bad input for the user table; what() and message() carry the German text for the user.
class UserInputError : public std::runtime_error {
public:
    explicit UserInputError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// The salted slow hash of a password, as stored in `Passwort`.
QString hashPassword(const QString& password);

// The users' grid of the user maintenance: every column but the password hash, by ID.
QString userGridQuery();

// Why a password chosen for a new user is too weak, in German; nothing when it will do:
// at least 8 characters, not only blanks.
std::optional<QString> passwordProblem(const QString& password);
// True when `password` is the one `hash` was made from. False for a malformed hash.
bool passwordMatches(const QString& hash, const QString& password);

class UserTable {
public:
    explicit UserTable(SettingsStore& store) : store_(store) {}

    // Every user in the order of their ID (the first row first).
    std::vector<User> all();
    std::optional<User> first();
    std::optional<User> find(qint64 id);

    // Why the user cannot be stored as it is, or nothing: a login name that is too long or
    // belongs to another row already.
    std::optional<QString> problem(const User& user);

    // Adds a user with its password and returns the new ID. Throws UserInputError (nothing written).
    qint64 add(const User& user, const QString& password);
    // Writes every field, and the password when one is given, in one step. Throws
    // UserInputError (nothing written).
    void update(const User& user, const std::optional<QString>& newPassword = std::nullopt);
    void remove(qint64 id);

    // The row whose login name equals `name` exactly and whose password is `password`.
    std::optional<User> authenticate(const QString& name, const QString& password);

private:
    SettingsStore& store_;
};

// "OK" in the login dialog.
enum class LoginResult {
    Ok,        // name and password belong to a user
    Cancel,    // both fields empty: the dialog ends like "Cancel"
    StayOpen,  // anything else: the dialog stays open, without a message
};
struct LoginAttempt {
    LoginResult result = LoginResult::StayOpen;
    std::optional<User> user;  // with Ok
};
LoginAttempt loginOk(UserTable& users, const QString& name, const QString& password);

// Who works in this run, and what the run may do.
struct CurrentUser {
    std::optional<User> row;  // the current row of the user table; nothing when it is empty
    Rights rights;            // all without login, else the logged-in user's
    bool loggedIn = false;

    // The "Passwort" tab of the info window: the current row's cbxAdmin. With an empty user
    // table everybody may add the first user.
    bool mayMaintainUsers() const { return !row || row->cbxAdmin; }
    // Show the info window at start: the current row's cbxInfo.
    bool showInfoAtStart() const { return row && row->cbxInfo; }
};

// The login of the start-up. The first row of the user table decides: without its
// cbxAnmeldung nobody is asked, the first row is current and every right is given.
// Otherwise `attempt` shows the login dialog once and gives the user after OK or nothing after
// Cancel; after a Cancel it is shown once more. Gives nothing when both attempts were
// cancelled (the program closes), else the user whose rights apply, after either attempt.
std::optional<CurrentUser> loginAtStart(UserTable& users, const std::function<std::optional<User>()>& attempt);

}  // namespace plvx::app
