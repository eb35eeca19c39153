/*
 * Keeps the user table Daten. One RecordBinding maps rows to User and back, login names are
 * checked, passwords are stored only as libsodium crypto_pwhash_str strings, and the login rules
 * are built on top. Every read selects the column list kColumns, which leaves out Passwort; only
 * authenticate() adds it. Writes go through toValues(), which drops ID, and run in a Transaction
 * that is committed only after the insert or update. loginOk() and loginAtStart() are built on
 * authenticate() and first().
 */
#include "app/users.h"

#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

#include <sodium.h>

namespace plvx::app {

using namespace storage;

namespace {

// The static initialiser calls sodium_init() once per process; a failed result is kept, so every
// later call throws again.
void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}

// These are the columns every user read selects; Passwort is not among them, so a User built by
// fromRow never holds a hash.
const QString kColumns = QStringLiteral(
    "ID, Benutzer, Name, user, Handy, \"E-Mail\", Telefon, cbxAdmin, cbxBuchen, cbxWasser, cbxStrom, cbxListen, "
    "cbxVorschau, cbxJahresRg, cbxAnmeldung, cbxInfo, rechte");

// The binding is built once, on first use. Fixed columns map straight onto User members, and each
// name from rightNames() gets its own reader and writer through Rights::flag(name).
const RecordBinding<User>& userBinding() {
    static const RecordBinding<User> b = [] {
        std::vector<BoundField<User>> fields{
            field("ID", &User::ID),
            field("Benutzer", &User::Benutzer),
            field("Name", &User::Name),
            field("user", &User::user),
            field("Handy", &User::Handy),
            field("E-Mail", &User::EMail),
            field("Telefon", &User::Telefon),
            field("cbxAdmin", &User::cbxAdmin),
            field("cbxAnmeldung", &User::cbxAnmeldung),
            field("cbxInfo", &User::cbxInfo),
            field("rechte", &User::rechte),
        };
        // Each right is a column of its own.
        for (const QString& name : rightNames())
            fields.push_back(field<User>(
                name, [name](User& u, const QVariant& v) { *u.rights.flag(name) = v.toLongLong() != 0; },
                [name](const User& u) { return QVariant(*Rights(u.rights).flag(name)); }));
        // The table description comes from SettingsStore::userTable(), the same one problem()
        // reads the login-name width from.
        return RecordBinding<User>(SettingsStore::userTable(), std::move(fields));
    }();
    return b;
}

User fromRow(const Row& r) { return userBinding().read(r); }

// Everything but the number, which the table assigns.
Values toValues(const User& u) {
    // ID is dropped, so add() lets the table assign the number and update() never rewrites the key
    // that its WHERE clause matches on.
    QStringList names = userBinding().names();
    names.removeOne(QStringLiteral("ID"));
    return userBinding().values(u, names);
}

}  // namespace

QString userGridQuery() {
    // Never the password hash.
    return QStringLiteral("SELECT ID, Benutzer, Name, user, Handy, \"E-Mail\", Telefon, cbxAdmin, cbxBuchen, cbxWasser, "
                          "cbxStrom, cbxListen, cbxVorschau, cbxJahresRg, cbxAnmeldung, cbxInfo, rechte FROM Daten ORDER BY ID");
}

QString hashPassword(const QString& password) {
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_STRBYTES is the buffer size libsodium requires for the encoded hash; the salt
    // and the cost settings are encoded in the string, so passwordMatches needs nothing else.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // The encoded hash is plain ASCII, so Latin-1 converts it without loss.
    return QString::fromLatin1(out);
}

bool passwordMatches(const QString& hash, const QString& password) {
    ensureSodium();
    const QByteArray h = hash.toLatin1();
    // An empty or over-long text is refused before crypto_pwhash_str_verify, which expects a
    // terminated string shorter than crypto_pwhash_STRBYTES.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES) return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

std::vector<User> UserTable::all() {
    std::vector<User> users;
    for (const Row& r : store_.db().select(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM Daten ORDER BY ID")))
        users.push_back(fromRow(r));
    return users;
}

std::optional<User> UserTable::first() {
    const auto r = store_.db().selectOne(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM Daten ORDER BY ID LIMIT 1"));
    if (!r) return std::nullopt;
    return fromRow(*r);
}

std::optional<User> UserTable::find(qint64 id) {
    const auto r = store_.db().selectOne(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM Daten WHERE ID = ?"), {id});
    if (!r) return std::nullopt;
    return fromRow(*r);
}

std::optional<QString> UserTable::problem(const User& u) {
    // With a column width of 20, a 21-character name is refused and the message names 20;
    // QString::size counts UTF-16 units. The "ID <> ?" excludes the row itself on update, and for
    // add() the ID is 0, so every stored row counts. An empty login name skips the duplicate
    // check.
    const int width = SettingsStore::userTable().field(QStringLiteral("user"))->width;
    if (u.user.size() > width)
        return QStringLiteral("Der Anmeldename darf höchstens %1 Zeichen lang sein.").arg(width);
    // The login looks a name up exactly; two rows with one name would leave the second unreachable.
    if (!u.user.isEmpty() &&
        store_.db().scalar(QStringLiteral("SELECT count(*) FROM Daten WHERE user = ? AND ID <> ?"), {u.user, u.ID}).toInt() > 0)
        return QStringLiteral("Den Anmeldenamen \"%1\" hat schon ein anderer Benutzer.").arg(u.user);
    return std::nullopt;
}

std::optional<QString> passwordProblem(const QString& password) {
    // Eight blanks fail the trimmed test, and "abc" fails the length test; the length is counted
    // in UTF-16 units, not bytes.
    if (password.trimmed().isEmpty() || password.size() < 8)
        return QStringLiteral("Das Passwort muss mindestens 8 Zeichen lang sein und darf nicht nur aus Leerzeichen "
                              "bestehen.");
    return std::nullopt;
}

qint64 UserTable::add(const User& u, const QString& password) {
    User fresh = u;
    // Forcing ID to 0 makes problem() compare the name against every stored row.
    fresh.ID = 0;
    if (const auto p = problem(fresh)) throw UserInputError(*p);
    Values values = toValues(fresh);
    // The password is hashed before the transaction opens; if hashing throws, nothing has been
    // written.
    values.emplace_back(QStringLiteral("Passwort"), hashPassword(password));
    Transaction tx(store_.db());
    insertRow(store_.db(), SettingsStore::userTable(), values);
    // The new ID is read right after the insert, on the same connection and before commit.
    const qint64 id = store_.db().lastInsertId();
    tx.commit();
    return id;
}

void UserTable::update(const User& u, const std::optional<QString>& newPassword) {
    if (const auto p = problem(u)) throw UserInputError(*p);
    Values values = toValues(u);
    // Without a new password the Passwort column is not part of values, so the stored hash is
    // kept.
    if (newPassword) values.emplace_back(QStringLiteral("Passwort"), hashPassword(*newPassword));
    Transaction tx(store_.db());
    updateRows(store_.db(), SettingsStore::userTable(), values, QStringLiteral("ID = ?"), {u.ID});
    tx.commit();
}

void UserTable::remove(qint64 id) {
    Transaction tx(store_.db());
    store_.db().exec(QStringLiteral("DELETE FROM Daten WHERE ID = ?"), {id});
    tx.commit();
}

std::optional<User> UserTable::authenticate(const QString& name, const QString& password) {
    // "=" compares bytes, so letter case counts, as it did for the old plain comparison.
    const auto r = store_.db().selectOne(
        QStringLiteral("SELECT ") + kColumns + QStringLiteral(", Passwort FROM Daten WHERE user = ? ORDER BY ID LIMIT 1"),
        {name});
    // The login name is compared again here, exactly. With duplicate names, ORDER BY ID picks the
    // lowest ID. An unknown name and a wrong password both give nothing.
    if (!r || r->text(QStringLiteral("user")) != name) return std::nullopt;
    if (!passwordMatches(r->text(QStringLiteral("Passwort")), password)) return std::nullopt;
    // Passwort is not a bound field, so the User returned carries no hash.
    return fromRow(*r);
}

LoginAttempt loginOk(UserTable& users, const QString& name, const QString& password) {
    // Two empty fields end the dialog before any lookup, so that an empty row never logs in.
    if (name.isEmpty() && password.isEmpty()) return {LoginResult::Cancel, std::nullopt};
    // A wrong name or password gives StayOpen with no user and no message.
    if (auto u = users.authenticate(name, password)) return {LoginResult::Ok, std::move(u)};
    return {LoginResult::StayOpen, std::nullopt};
}

std::optional<CurrentUser> loginAtStart(UserTable& users, const std::function<std::optional<User>()>& attempt) {
    const std::optional<User> first = users.first();
    // With an empty table, or a first row without cbxAnmeldung, no dialog is shown: that row (or
    // none) becomes current, with every right and loggedIn false.
    if (!first || !first->cbxAnmeldung) return CurrentUser{first, Rights::all(), false};
    std::optional<User> user = attempt();
    // The second attempt happens only when the first one returned nothing (Cancel).
    if (!user) user = attempt();
    if (!user) return std::nullopt;
    // The rights apply after the second attempt, too: a user who once pressed Cancel must not
    // end up with every command.
    return CurrentUser{user, user->rights, true};
}

}  // namespace plvx::app
