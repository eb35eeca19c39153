/*
 * Keeps the mail password in the desktop keyring through libsecret. Without a keyring, or when
 * storing there fails, it uses one owner-only file in the association's directory. Keyring entries
 * are keyed by the absolute association directory and the account key, so each association and
 * account has its own entry. The file holds the account key on its first line and the password
 * after it; load returns the password only when that line matches. store removes the file after a
 * keyring success, and forget clears both places.
 */
#include "mail/secret_store.h"

#include "common/safe_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plvx::mail {

namespace {

const SecretSchema* schema() {
    // Every store, lookup and clear call passes "verein" and "konto" as its trailing attribute
    // pairs; the list ends with a null name.
    static const SecretSchema s = {"de.plvx.Mailkonto",
                                   SECRET_SCHEMA_NONE,
                                   {{"verein", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"konto", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// A keyring is asked only inside a desktop session: without one (a server, the tests) libsecret
// would try to start a bus and wait for a service that never comes.
bool sessionHasKeyring() {
    // Setting PLVX_KEYRING to "aus" turns the keyring off even inside a session.
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && qEnvironmentVariable("PLVX_KEYRING") != u"aus";
}

}  // namespace

QString MailSecrets::filePath() const { return QDir(paths_.associationDir()).filePath(QString::fromLatin1(kFileName)); }

std::optional<QString> MailSecrets::store(const QString& account, const QString& password, QString& error) const {
    const QByteArray verein = QDir(paths_.associationDir()).absolutePath().toUtf8();
    const QByteArray konto = account.toUtf8();
    if (sessionHasKeyring()) {
        GError* failure = nullptr;
        const QByteArray label = QStringLiteral("PLVX Mailkonto %1").arg(account).toUtf8();
        const bool kept = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                     password.toUtf8().constData(), nullptr, &failure, "verein",
                                                     verein.constData(), "konto", konto.constData(), nullptr);
        // The error is only freed; a failed keyring store falls through to the file.
        if (failure) g_error_free(failure);
        if (kept) {
            QFile::remove(filePath());  // no copy stays behind in the clear
            return QStringLiteral("im Schlüsselbund");
        }
    }
    SafeOutputFile out(filePath());
    // Set before opening, so the file never exists readable by others.
    out.setOwnerOnly();
    // The account key goes on the first line, so load can tell whose password the file holds.
    if (!out.open() || !out.write((account + u'\n' + password).toUtf8()) || !out.commit()) {
        error = QStringLiteral("Das Kennwort kann nicht gespeichert werden: %1").arg(out.errorMessage());
        return std::nullopt;
    }
    // The returned place is text meant for the user.
    return QStringLiteral("in der Datei %1 (nur für den Besitzer lesbar)").arg(QDir::toNativeSeparators(filePath()));
}

std::optional<QString> MailSecrets::load(const QString& account, QString& error) const {
    if (sessionHasKeyring()) {
        const QByteArray verein = QDir(paths_.associationDir()).absolutePath().toUtf8();
        const QByteArray konto = account.toUtf8();
        GError* failure = nullptr;
        gchar* found = secret_password_lookup_sync(schema(), nullptr, &failure, "verein", verein.constData(), "konto",
                                                   konto.constData(), nullptr);
        if (failure) g_error_free(failure);
        // A keyring hit wins over any file.
        if (found) {
            const QString password = QString::fromUtf8(found);
            secret_password_free(found);
            return password;
        }
    }
    struct stat st {};
    const QByteArray native = QFile::encodeName(filePath());
    // A missing file means no password and no error text.
    if (::stat(native.constData(), &st) != 0) return std::nullopt;
    // Any group or other permission bit, or another owner, refuses the file: mode 0640 fails, 0600
    // passes.
    if ((st.st_mode & 077) != 0 || st.st_uid != ::geteuid()) {
        error = QStringLiteral("Die Kennwortdatei %1 dürfen auch andere lesen; sie wird nicht benutzt. Bitte das Kennwort "
                               "neu eingeben (plvx-cli mail setup oder Vereinsdaten › E-Mail-Versand).")
                    .arg(QDir::toNativeSeparators(filePath()));
        return std::nullopt;
    }
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString content = QString::fromUtf8(file.readAll());
    const qsizetype newline = content.indexOf(u'\n');
    // The password belongs to the account it was kept for.
    if (newline < 0 || content.left(newline) != account) return std::nullopt;
    // Everything after the first newline is the password.
    return content.mid(newline + 1);
}

void MailSecrets::forget(const QString& account) const {
    if (sessionHasKeyring()) {
        const QByteArray verein = QDir(paths_.associationDir()).absolutePath().toUtf8();
        const QByteArray konto = account.toUtf8();
        GError* failure = nullptr;
        (void)secret_password_clear_sync(schema(), nullptr, &failure, "verein", verein.constData(), "konto",
                                         konto.constData(), nullptr);
        if (failure) g_error_free(failure);
    }
    // The file is removed whatever account it holds.
    QFile::remove(filePath());
}

}  // namespace plvx::mail
