// Users of the installation in the settings store: adding one and listing them. Passwords
// come from a file (never from the command line, where other users of the machine see them)
// and are never printed; neither are their hashes.
#include "app/settings_store.h"
#include "app/users.h"
#include "cli/cli.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using app::Rights;
using app::User;

// A password file is a line, not a disk: more than this is refused unread (/dev/zero never ends).
constexpr qint64 kLargestPasswordFile = 4096;

// The first line of the file, without its line end; nothing when the file cannot be read or is
// larger than a password file can be.
std::optional<QString> readPassword(const QString& path) {
    // The path comes from --password-file. An unopenable file yields nothing, and the caller turns
    // that into a refusal naming the path.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Reading one byte past the limit tells an oversized file apart from one of exactly 4096 bytes
    // without reading further. A 4097-byte result means too large.
    const QByteArray bytes = file.read(kLargestPasswordFile + 1);
    if (bytes.size() > kLargestPasswordFile || file.error() != QFileDevice::NoError) return std::nullopt;
    // Only the first line counts, and a trailing "\r" from a CRLF file is dropped.
    // "geheim\r\nrest" gives "geheim".
    QString text = QString::fromUtf8(bytes);
    const qsizetype end = text.indexOf(u'\n');
    if (end >= 0) text.truncate(end);
    if (text.endsWith(u'\r')) text.chop(1);
    return text;
}

// The password of --password-file, checked as the user maintenance checks a new one; a refusal
// (never naming the password) and nothing otherwise.
std::optional<QString> passwordOption(Context& ctx, const ArgParser& parser) {
    const QString file = parser.value(QStringLiteral("password-file"));
    const std::optional<QString> password = readPassword(file);
    if (!password) {
        ctx.refuse(QStringLiteral("Die Passwortdatei %1 kann nicht gelesen werden oder ist größer als %2 Bytes.")
                    .arg(file)
                    .arg(kLargestPasswordFile));
        return std::nullopt;
    }
    // An empty first line is refused before the strength check. None of the refusals here includes
    // the password, only the file path.
    if (password->isEmpty()) {
        ctx.refuse(QStringLiteral("Die Passwortdatei ist leer."));
        return std::nullopt;
    }
    // The message returned by passwordProblem is itself the refusal shown.
    if (const auto weak = app::passwordProblem(*password)) {
        ctx.refuse(*weak);
        return std::nullopt;
    }
    return password;
}

int userAddCommand(Context& ctx, const QStringList& args) {
    // "admin" is a flag without a value; "password-file" and "rights" take values.
    ArgParser parser(args, {QStringLiteral("password-file"), QStringLiteral("rights")}, {QStringLiteral("admin")});
    if (parser.positional().size() != 1 || !parser.has(QStringLiteral("password-file")))
        throw UsageError{QStringLiteral(
            "Aufruf: plvx-cli user add NAME --password-file DATEI [--rights RECHT,RECHT] [--admin]")};
    User user;
    user.user = parser.positional().front();
    // A name of spaces only is rejected, but the name is stored as typed, untrimmed.
    if (user.user.trimmed().isEmpty()) throw UsageError{QStringLiteral("Bitte einen Anmeldenamen angeben.")};
    QString unknown;
    // parseRights reports the first unknown word through `unknown`. The usage error then lists
    // every valid right name.
    const auto rights = app::parseRights(parser.value(QStringLiteral("rights")), &unknown);
    if (!rights)
        throw UsageError{QStringLiteral("Unbekanntes Recht: %1 (möglich: %2)")
                             .arg(unknown, app::rightNames().join(QStringLiteral(", ")))};
    user.rights = *rights;
    user.cbxAdmin = parser.has(QStringLiteral("admin"));
    // The password file is read only after all usage checks have passed, so a malformed command
    // never touches it.
    const std::optional<QString> password = passwordOption(ctx, parser);
    if (!password) return kFailed;

    auto store = app::SettingsStore::open(ctx.paths().startDir);
    app::UserTable users(*store);
    // A UserInputError from the table becomes a refusal with its message; other exceptions are not
    // caught here.
    try {
        const qint64 id = users.add(user, *password);
        ctx.out(QStringLiteral("Benutzer %1 angelegt (ID %2).").arg(user.user).arg(id));
    } catch (const app::UserInputError& e) {
        ctx.refuse(e.message());
        return kFailed;
    }
    return kOk;
}

int userPasswordCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {QStringLiteral("password-file")});
    if (parser.positional().size() != 1 || !parser.has(QStringLiteral("password-file")))
        throw UsageError{QStringLiteral("Aufruf: plvx-cli user password NAME --password-file DATEI")};
    const QString name = parser.positional().front();
    auto store = app::SettingsStore::open(ctx.paths().startDir);
    app::UserTable users(*store);
    std::optional<User> user;
    // Exact, case-sensitive match on the login name. If several users share a name, the last one
    // wins.
    for (const User& u : users.all())
        if (u.user == name) user = u;
    if (!user) {
        ctx.refuse(QStringLiteral("Einen Benutzer %1 gibt es nicht.").arg(name));
        return kFailed;
    }
    // The password is read and checked only once the user is known to exist.
    const std::optional<QString> password = passwordOption(ctx, parser);
    if (!password) return kFailed;
    try {
        users.update(*user, *password);
    } catch (const app::UserInputError& e) {
        ctx.refuse(e.message());
        return kFailed;
    }
    ctx.out(QStringLiteral("Passwort des Benutzers %1 geändert.").arg(name));
    return kOk;
}

int userListCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli user list")};
    auto store = app::SettingsStore::open(ctx.paths().startDir);
    const std::vector<User> all = app::UserTable(*store).all();
    // With --json, one object per user holds ID, names, admin flag, right names and the two other
    // flags. No password or hash field is ever inserted.
    if (ctx.options().json) {
        QJsonArray list;
        for (const User& u : all) {
            QJsonObject o;
            o.insert(QStringLiteral("ID"), u.ID);
            o.insert(QStringLiteral("user"), u.user);
            o.insert(QStringLiteral("Benutzer"), u.Benutzer);
            o.insert(QStringLiteral("Name"), u.Name);
            o.insert(QStringLiteral("cbxAdmin"), u.cbxAdmin);
            o.insert(QStringLiteral("rights"), QJsonArray::fromStringList(u.rights.names()));
            o.insert(QStringLiteral("cbxAnmeldung"), u.cbxAnmeldung);
            o.insert(QStringLiteral("cbxInfo"), u.cbxInfo);
            list.append(o);
        }
        ctx.printRows(list);
        return kOk;
    }
    // The text form is one tab-separated line per user: ID, login name, and the comma-joined flags
    // with cbxAdmin first, e.g. "3\tkassierer\tcbxBuchen,cbxListen".
    for (const User& u : all) {
        QStringList flags = u.rights.names();
        if (u.cbxAdmin) flags.prepend(QStringLiteral("cbxAdmin"));
        ctx.out(QStringLiteral("%1\t%2\t%3").arg(u.ID).arg(u.user, flags.join(u',')));
    }
    return kOk;
}

const CommandRegistration userAdd{{
    .words = {"user", "add"},
    .usage = QStringLiteral("NAME --password-file DATEI [--rights RECHT,RECHT] [--admin]"),
    .run = userAddCommand,
    .summary = QStringLiteral("Legt einen Benutzer an; das Passwort steht in der ersten Zeile der Datei."),
    .example = QStringLiteral("user add kassierer --password-file pw.txt --rights cbxBuchen,cbxListen"),
    .details = QStringLiteral("--rights  durch Kommas getrennt: cbxBuchen, cbxStrom, cbxWasser, cbxListen, cbxVorschau, "
                              "cbxJahresRg\n--admin   der Benutzer darf alles und verwaltet die Benutzer")}};
const CommandRegistration userPassword{{
    .words = {"user", "password"},
    .usage = QStringLiteral("NAME --password-file DATEI"),
    .run = userPasswordCommand,
    .summary = QStringLiteral("Ändert das Passwort eines Benutzers; das neue steht in der ersten Zeile der Datei."),
    .example = QStringLiteral("user password kassierer --password-file neu.txt")}};
// The usage text is empty because `user list` takes no arguments.
const CommandRegistration userList{{
    .words = {"user", "list"},
    .usage = QString(),
    .run = userListCommand,
    .summary = QStringLiteral("Listet die Benutzer mit ihren Rechten (nie Passwörter)."),
    .example = QStringLiteral("--json user list")}};

}  // namespace
}  // namespace plvx::cli
