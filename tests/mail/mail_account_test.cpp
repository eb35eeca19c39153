// The association's mail account: refused input changes nothing, and the password is kept
// where only its owner can read it, never in the database or the log.
#include "mail/mail_account.h"
#include "mail/secret_store.h"
#include "support/test_support.h"

#include <QFile>
#include <sys/stat.h>

using namespace plvx;
using namespace plvx::mail;

namespace {

// Each test gets a fresh association and an AppContext on it.
class MailAccountTest : public ::testing::Test {
protected:
    // Without a desktop session the password goes to the file; the tests never touch a real keyring.
    void SetUp() override { qputenv("PLVX_KEYRING", "aus"); }

    // A valid account (port 587, StartTls, user "kasse") built on whatever is stored; each case
    // below spoils exactly one part of it.
    MailAccount account() {
        MailAccount a = loadMailAccount(assoc.db());
        a.server = {QStringLiteral("smtp.example.org"), 587, MailSecurity::StartTls, QStringLiteral("kasse")};
        a.from = QStringLiteral("kasse@example.org");
        return a;
    }
    // Every column of every MAILKONTO row, joined by '|', so one string comparison covers the
    // whole table.
    QString stored() {
        QStringList rows;
        for (const auto& r : assoc.db().select("SELECT * FROM MAILKONTO"))
            for (int i = 0; i < r.columnCount(); ++i) rows << r.value(i).toString();
        return rows.join(u'|');
    }

    test::TestAssociation assoc;
    AppContext app = assoc.app();
};

// A valid save with "geheim" comes first; every refused case must then raise exactly its one error
// and leave the table and the stored password untouched.
TEST_F(MailAccountTest, RefusedInputChangesNothing) {
    ASSERT_TRUE(saveMailAccount(app, account(), QStringLiteral("geheim")));
    const QString before = stored();
    struct Case {
        const char* what;
        std::function<void(MailAccount&, std::optional<QString>&)> change;
        const char* message;
    };
    // The "no user" case is refused only because a password comes without a user; the "field" case
    // uses a placeholder that does not exist.
    const Case cases[] = {
        {"server", [](MailAccount& a, auto&) { a.server.host = QStringLiteral("smtp example.org"); },
         "Bitte den Namen des Mailservers angeben (z. B. smtp.example.org)."},
        {"port", [](MailAccount& a, auto&) { a.server.port = 70000; }, "Der Port muss zwischen 1 und 65535 liegen."},
        {"sender", [](MailAccount& a, auto&) { a.from = QStringLiteral("kasse@example.org\r\nBcc: x@y.de"); },
         "Die Absenderadresse \"kasse@example.org Bcc: x@y.de\" ist keine gültige E-Mail-Adresse."},
        {"user", [](MailAccount& a, auto&) { a.server.user = QStringLiteral("kasse\nRCPT TO:<x@y.de>"); },
         "Benutzer, Absendername, Betreff und Kennwort dürfen keinen Zeilenumbruch enthalten."},
        {"password", [](MailAccount&, std::optional<QString>& p) { p = QStringLiteral("ge\r\nheim"); },
         "Benutzer, Absendername, Betreff und Kennwort dürfen keinen Zeilenumbruch enthalten."},
        {"no user", [](MailAccount& a, std::optional<QString>& p) { a.server.user.clear(); p = QStringLiteral("geheim"); },
         "Ein Kennwort gehört zu einem Benutzer: bitte den Benutzer angeben."},
        {"field", [](MailAccount& a, auto&) { a.text = QStringLiteral("Ihr Kontostand: {Kontostand}"); },
         "Das Feld {Kontostand} gibt es im E-Mail-Text nicht; möglich sind {Anrede}, {Vorname}, {Name}, {Jahr}, "
         "{Betrag}, {Offen}, {Faellig}, {Rechnungsnr}, {Verein}."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MailAccount a = account();
        // Every case offers the password "anders", so a save that slipped through would replace
        // "geheim" and fail the last check.
        std::optional<QString> password = QStringLiteral("anders");
        c.change(a, password);
        // Clears the recorded messages so texts() shows only this case's error.
        assoc.ui.clearRecord();
        EXPECT_FALSE(saveMailAccount(app, a, password));
        EXPECT_EQ(assoc.ui.texts("error"), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(stored(), before);
        // The lookup uses a fresh valid account, so it finds the password saved before the loop.
        EXPECT_EQ(accountPassword(assoc.paths(), account()).password, QStringLiteral("geheim"));
    }
}

TEST_F(MailAccountTest, ThePasswordLivesInAFileOnlyItsOwnerReads) {
    const QString password = QStringLiteral("Kl3ingarten-Geheimnis");
    QString where;
    // The save reports through where the place it stored the password.
    ASSERT_TRUE(saveMailAccount(app, account(), password, &where));
    const QString file = MailSecrets(assoc.paths()).filePath();
    EXPECT_EQ(where, QStringLiteral("in der Datei %1 (nur für den Besitzer lesbar)").arg(file));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // Only the owner may read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(accountPassword(assoc.paths(), loadMailAccount(assoc.db())).password, password);
    // Nowhere else: not in the database, its journal or the protocol log.
    assoc.reopen();
    for (const QString& f : {assoc.paths().databaseFile(), assoc.log().filePath()})
        EXPECT_FALSE(test::fileBytes(f).contains(password.toUtf8())) << f.toStdString();

    // A changed login takes the password along; an account without login forgets it.
    MailAccount moved = account();
    moved.server.host = QStringLiteral("mail.example.org");
    AppContext again = assoc.app();
    // std::nullopt keeps the kept password, which must still be found after the host has changed.
    ASSERT_TRUE(saveMailAccount(again, moved, std::nullopt));
    EXPECT_EQ(accountPassword(assoc.paths(), loadMailAccount(assoc.db())).password, password);

    // A file others may read is not used.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    const AccountPassword open = accountPassword(assoc.paths(), loadMailAccount(assoc.db()));
    EXPECT_TRUE(open.password.isEmpty());
    EXPECT_TRUE(open.problem.startsWith(QStringLiteral("Die Kennwortdatei %1 dürfen auch andere lesen").arg(file)))
        << open.problem.toStdString();

    moved.server.user.clear();
    // With the user cleared, the save deletes the password file.
    ASSERT_TRUE(saveMailAccount(again, moved, std::nullopt));
    EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
