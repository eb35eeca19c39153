// Users, the login rule and the settings store, without windows; and the user commands of
// plvx-cli.
#include "app/settings_store.h"
#include "app/users.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::app;

namespace {

// Puts the login name into both user and Benutzer. The admin and Anmeldung switches default to
// off, so a test sets only what it checks.
User makeUser(const QString& login, Rights rights, bool admin = false, bool anmeldung = false) {
    User u;
    u.user = login;
    u.Benutzer = login;
    u.rights = rights;
    u.cbxAdmin = admin;
    u.cbxAnmeldung = anmeldung;
    return u;
}

// Each test gets its own temporary start directory, a settings store opened in it and a user table
// on that store. Members are initialised in declaration order, so the store exists before users is
// built on it.
class UsersTest : public ::testing::Test {
protected:
    test::TempStartDir dir{QString()};
    std::unique_ptr<SettingsStore> store = SettingsStore::open(dir.startDir());
    UserTable users{*store};
};

// The store file is expected at Bin/Einstellungen.db below the start directory. Resetting and
// reopening the store proves that the row, its admin switch and its rights reached the file.
TEST_F(UsersTest, StoreIsAFileInBinAndKeepsItsUsers) {
    EXPECT_EQ(store->fileName(), dir.path(QStringLiteral("Bin/Einstellungen.db")));
    users.add(makeUser(QStringLiteral("kasse"), Rights::all(), true), QStringLiteral("x"));
    store.reset();
    store = SettingsStore::open(dir.startDir());
    // A new UserTable is built on the reopened store, because the fixture's table was made on the
    // store that was just reset.
    const auto all = UserTable(*store).all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].user, QStringLiteral("kasse"));
    EXPECT_TRUE(all[0].cbxAdmin);
    EXPECT_EQ(all[0].rights, Rights::all());
}

// Only the exact name and password give Ok. Any other pair with at least one filled field gives
// StayOpen, and only two empty fields give Cancel.
TEST_F(UsersTest, LoginComparesNameAndPasswordExactly) {
    Rights wasser;
    wasser.cbxWasser = true;
    users.add(makeUser(QStringLiteral("Kassierer"), wasser), QStringLiteral("Geheim1"));

    struct Case {
        const char* name;
        const char* password;
        LoginResult expected;
    };
    // Each case differs from the valid pair by letter case, a trailing blank, one empty field or
    // an unknown name. For example, "Kassierer " with a trailing space stays open, so no trimming
    // is expected.
    const Case cases[] = {
        {"Kassierer", "Geheim1", LoginResult::Ok},
        {"kassierer", "Geheim1", LoginResult::StayOpen},  // name in another letter case
        {"Kassierer", "geheim1", LoginResult::StayOpen},  // password in another letter case
        {"Kassierer", "GEHEIM1", LoginResult::StayOpen},
        {"Kassierer ", "Geheim1", LoginResult::StayOpen},
        {"Kassierer", "", LoginResult::StayOpen},
        {"", "Geheim1", LoginResult::StayOpen},
        {"Niemand", "Geheim1", LoginResult::StayOpen},
        {"", "", LoginResult::Cancel},
    };
    for (const Case& c : cases) {
        const LoginAttempt a = loginOk(users, QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        EXPECT_EQ(a.result, c.expected) << c.name << " / " << c.password;
        // A user comes back exactly when the result is Ok, so a refused attempt never carries a
        // row.
        EXPECT_EQ(a.user.has_value(), c.expected == LoginResult::Ok) << c.name;
    }
    // The returned user carries the rights stored for its row, here only cbxWasser.
    EXPECT_EQ(loginOk(users, QStringLiteral("Kassierer"), QStringLiteral("Geheim1")).user->rights, wasser);
}

// Two empty fields mean cancel even when a row with an empty name and an empty password exists, so
// that row cannot be matched by leaving both fields blank.
TEST_F(UsersTest, UserWithEmptyLoginNameCannotLogInWithTwoEmptyFields) {
    users.add(makeUser(QString(), Rights::all()), QString());
    EXPECT_EQ(loginOk(users, QString(), QString()).result, LoginResult::Cancel);
}

// Only the first row's switches decide. erster has cbxAnmeldung off, so no login is asked and the
// start gets every right without being logged in, while its admin and info switches still apply.
// The second row's cbxAnmeldung being on changes nothing.
TEST_F(UsersTest, FirstRowDecidesWhetherLoginIsAsked) {
    Rights none;
    User first = makeUser(QStringLiteral("erster"), none, true, false);
    first.cbxInfo = true;
    users.add(first, QStringLiteral("a"));
    // Later rows' switches count for nothing.
    users.add(makeUser(QStringLiteral("zweiter"), none, false, true), QStringLiteral("b"));

    int attempts = 0;
    // The callback stands in for the login dialog; counting its calls shows whether loginAtStart
    // asked at all.
    const auto current = loginAtStart(users, [&] {
        ++attempts;
        return std::optional<User>();
    });
    ASSERT_TRUE(current);
    EXPECT_EQ(attempts, 0);
    EXPECT_FALSE(current->loggedIn);
    EXPECT_EQ(current->rights, Rights::all());  // without login every command is available
    ASSERT_TRUE(current->row);
    EXPECT_EQ(current->row->user, QStringLiteral("erster"));
    EXPECT_TRUE(current->mayMaintainUsers());
    EXPECT_TRUE(current->showInfoAtStart());
    // The store's start switches follow the first row as well: cbxAnmeldung off and cbxInfo on.
    EXPECT_FALSE(store->startSwitches().cbxAnmeldung);
    EXPECT_TRUE(store->startSwitches().cbxInfo);
}

// With no rows there is no row to log in as. The start gets every right and may maintain users, so
// a first user can be added; with no row there is no info switch to honour.
TEST_F(UsersTest, EmptyUserTableAsksNobodyAndLetsTheFirstUserBeAdded) {
    const auto current = loginAtStart(users, [] { return std::optional<User>(); });
    ASSERT_TRUE(current);
    EXPECT_FALSE(current->row);
    EXPECT_EQ(current->rights, Rights::all());
    EXPECT_TRUE(current->mayMaintainUsers());
    EXPECT_FALSE(current->showInfoAtStart());
}

// The first row, chef, has cbxAnmeldung on, so a login is asked. The current user then gets the
// rights of the row the dialog returns, not every right.
TEST_F(UsersTest, LoginAtStartAppliesTheRightsAfterEitherAttempt) {
    Rights noBooks = Rights::all();
    noBooks.cbxBuchen = false;
    users.add(makeUser(QStringLiteral("chef"), Rights::all(), true, true), QStringLiteral("c"));
    users.add(makeUser(QStringLiteral("wasserwart"), noBooks), QStringLiteral("w"));
    // Read back from the table, so the copy carries the ID and values as stored.
    const User wasserwart = users.all().at(1);

    // First attempt OK.
    auto current = loginAtStart(users, [&] { return std::optional<User>(wasserwart); });
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->loggedIn);
    EXPECT_FALSE(current->rights.cbxBuchen);
    EXPECT_EQ(current->rights, noBooks);
    EXPECT_FALSE(current->mayMaintainUsers());

    // Cancel, then OK: the same rights, not every command.
    int attempts = 0;
    // The first call returns nullopt (a cancel) and the second returns the user. A single cancel
    // therefore leads to a second try, and the rights then equal noBooks.
    current = loginAtStart(users, [&]() -> std::optional<User> {
        if (++attempts == 1) return std::nullopt;
        return wasserwart;
    });
    ASSERT_TRUE(current);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(current->rights, noBooks);

    // Cancel twice: the program closes.
    attempts = 0;
    // Two cancels in a row end with no current user. The dialog is called exactly twice, so there
    // is no third try.
    current = loginAtStart(users, [&] {
        ++attempts;
        return std::optional<User>();
    });
    EXPECT_FALSE(current);
    EXPECT_EQ(attempts, 2);
}

// The password is changed by an update, and afterwards only the new one authenticates. Every file
// in Bin is then read raw and searched for both passwords in UTF-8 and UTF-16 form. The stored
// name must be found there, which shows the bytes can be searched at all, and an argon2id hash
// marker is expected in place of the passwords.
TEST_F(UsersTest, NoPasswordInClearInTheSettingsFile) {
    const QString first = QStringLiteral("Kl4rtext-Geheimnis");
    const QString second = QStringLiteral("Zweites-Passwort-9");
    users.add(makeUser(QStringLiteral("kasse"), Rights::all()), first);
    User u = users.all().at(0);
    u.Name = QStringLiteral("Erika Muster");
    users.update(u, second);
    EXPECT_TRUE(users.authenticate(QStringLiteral("kasse"), second));
    EXPECT_FALSE(users.authenticate(QStringLiteral("kasse"), first));
    // The store is closed first, so the files are read only after it has let go of them.
    store.reset();

    QByteArray bytes;
    for (const QString& f : QDir(dir.path(QStringLiteral("Bin"))).entryList(QDir::Files)) {
        QFile file(dir.path(QStringLiteral("Bin/") + f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes += file.readAll();
    }
    ASSERT_TRUE(bytes.contains("Erika Muster"));  // the file is readable as it should be
    for (const QString& password : {first, second}) {
        EXPECT_FALSE(bytes.contains(password.toUtf8())) << password.toStdString();
        // utf16() yields the string's UTF-16 code units; size() * 2 bytes spans all of them in the
        // machine's byte order.
        EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)));
    }
    EXPECT_TRUE(bytes.contains("$argon2id$"));
}

// Hashing the same password twice gives two different strings, yet each still matches the
// password. A plain password or an empty string passed as the hash never matches.
TEST_F(UsersTest, EachHashIsSaltedAndAnUpdateWithoutPasswordKeepsIt) {
    const QString h1 = hashPassword(QStringLiteral("gleich"));
    const QString h2 = hashPassword(QStringLiteral("gleich"));
    EXPECT_NE(h1, h2);
    EXPECT_TRUE(passwordMatches(h1, QStringLiteral("gleich")));
    EXPECT_FALSE(passwordMatches(QStringLiteral("gleich"), QStringLiteral("gleich")));  // a clear text is no hash
    EXPECT_FALSE(passwordMatches(QString(), QString()));

    users.add(makeUser(QStringLiteral("kasse"), Rights::none()), QStringLiteral("pw"));
    User u = users.all().at(0);
    u.rights.cbxListen = true;
    // An update without a password changes the rights but keeps the stored hash, so "pw" still
    // authenticates.
    users.update(u);
    EXPECT_TRUE(users.authenticate(QStringLiteral("kasse"), QStringLiteral("pw")));
    EXPECT_TRUE(users.find(u.ID)->rights.cbxListen);
}

// Each refused add or update throws UserInputError carrying the German message the user sees.
// "einsehrlangeranmeldename" has 24 characters, above the limit of 20.
TEST_F(UsersTest, BadLoginNamesAreRefusedAndNothingIsWritten) {
    users.add(makeUser(QStringLiteral("kasse"), Rights::none()), QStringLiteral("pw"));
    try {
        users.add(makeUser(QStringLiteral("kasse"), Rights::all(), true), QStringLiteral("anderes"));
        FAIL() << "a second user with the same login name was stored";
    } catch (const UserInputError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Den Anmeldenamen \"kasse\" hat schon ein anderer Benutzer."));
    }
    try {
        users.add(makeUser(QStringLiteral("einsehrlangeranmeldename"), Rights::none()), QStringLiteral("pw"));
        FAIL() << "a login name longer than 20 characters was stored";
    } catch (const UserInputError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Der Anmeldename darf höchstens 20 Zeichen lang sein."));
    }
    // Letter case makes another name, as at the login.
    users.add(makeUser(QStringLiteral("Kasse"), Rights::none()), QStringLiteral("pw2"));
    EXPECT_EQ(users.all().size(), 2u);
    // Renaming onto an existing name is refused as well; the row stays as it was.
    User second = users.all().at(1);
    second.user = QStringLiteral("kasse");
    // Renaming the second row onto "kasse" throws, and find shows that the stored row still reads
    // "Kasse".
    EXPECT_THROW(users.update(second), UserInputError);
    EXPECT_EQ(users.find(second.ID)->user, QStringLiteral("Kasse"));
}

// A database at the store's path with user_version set to 0 must make SettingsStore::open throw
// StorageError. The fixture's store is closed first, and the inner block closes the other database
// again before open is tried.
TEST_F(UsersTest, AFileThatIsNoSettingsStoreIsRefused) {
    store.reset();
    {
        auto other = storage::Database::open(dir.path(QStringLiteral("Bin/Einstellungen.db")));
        other->exec(QStringLiteral("PRAGMA user_version = 0"));
    }
    EXPECT_THROW(SettingsStore::open(dir.startDir()), storage::StorageError);
}

// --- plvx-cli user … ----------------------------------------------------------------------

TEST_F(UsersTest, CliAddsAndListsUsersWithoutShowingPasswords) {
    // The password file ends in a line end. The later authenticate with "S3hr-Geheim" shows that
    // the CLI drops it.
    const QString pwFile = dir.path(QStringLiteral("pw.txt"));
    test::writeTextFile(pwFile, QStringLiteral("S3hr-Geheim\n"));
    // The fixture's store is closed so the CLI runs work on the file alone; it is reopened at the
    // end for the check.
    store.reset();

    test::CliResult r = test::runCli(dir.startDir(), {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("Kasse"),
                                          QStringLiteral("--password-file"), pwFile, QStringLiteral("--rights"),
                                          QStringLiteral("cbxBuchen, cbxStrom"), QStringLiteral("--admin")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = test::runCli(dir.startDir(), {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("wart"),
                                QStringLiteral("--password-file"), pwFile});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    r = test::runCli(dir.startDir(), {QStringLiteral("user"), QStringLiteral("list")});
    EXPECT_EQ(r.exitCode, 0);
    // The plain list prints one line per user: ID, tab, name, tab, then the comma-joined switches
    // with cbxAdmin first when set. A user without rights ends in an empty field. The blank after
    // the comma passed to --rights does not appear in the output.
    EXPECT_EQ(r.out, QStringLiteral("1\tKasse\tcbxAdmin,cbxBuchen,cbxStrom\n2\twart\t\n"));
    // --json comes before the subcommand. Neither output stream may contain the password or
    // "argon" from its hash.
    r = test::runCli(dir.startDir(), {QStringLiteral("--json"), QStringLiteral("user"), QStringLiteral("list")});
    EXPECT_EQ(r.exitCode, 0);
    for (const QString& text : {r.out, r.err}) {
        EXPECT_FALSE(text.contains(QStringLiteral("S3hr-Geheim")));
        EXPECT_FALSE(text.contains(QStringLiteral("argon")));
    }
    const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).object()["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    // In JSON the rights array holds only the rights, without cbxAdmin, unlike the plain list.
    EXPECT_EQ(rows[0].toObject()["rights"].toArray(), (QJsonArray{"cbxBuchen", "cbxStrom"}));

    // The password came from the file without its line end.
    store = SettingsStore::open(dir.startDir());
    const auto kasse = UserTable(*store).authenticate(QStringLiteral("Kasse"), QStringLiteral("S3hr-Geheim"));
    ASSERT_TRUE(kasse);
    EXPECT_TRUE(kasse->rights.cbxBuchen);
    EXPECT_FALSE(kasse->rights.cbxWasser);
}

// Every bad call runs against a store holding one user, and afterwards that user is still the only
// row, so no refusal wrote anything. Exit code 2 marks a wrong call and prints the text as it is;
// exit code 1 marks a refused value and is prefixed with "Fehler: ".
TEST_F(UsersTest, CliRefusesBadCallsAndWritesNothing) {
    const QString pwFile = dir.path(QStringLiteral("pw.txt"));
    const QString emptyFile = dir.path(QStringLiteral("leer.txt"));
    const QString shortFile = dir.path(QStringLiteral("kurz.txt"));
    const QString blankFile = dir.path(QStringLiteral("leerzeichen.txt"));
    test::writeTextFile(pwFile, QStringLiteral("lang-genug"));
    test::writeTextFile(emptyFile, QString());
    test::writeTextFile(shortFile, QStringLiteral("pw"));
    // Ten blanks and a line end are long enough but contain nothing else, so this file gets the
    // same refusal as the two-letter password.
    test::writeTextFile(blankFile, QStringLiteral("          \n"));
    const QString weak = QStringLiteral(
        "Das Passwort muss mindestens 8 Zeichen lang sein und darf nicht nur aus Leerzeichen bestehen.\n");
    users.add(makeUser(QStringLiteral("kasse"), Rights::none()), QStringLiteral("pw"));
    store.reset();

    struct Case {
        QStringList args;
        int exitCode;
        QString err;
    };
    const QStringList add{QStringLiteral("user"), QStringLiteral("add")};
    // /dev/zero never ends, so it is treated like an unreadable file and gets the same message as
    // a missing one. The name "kasse" fails because the fixture added it before the runs.
    const Case cases[] = {
        {add + QStringList{QStringLiteral("neu"), QStringLiteral("--password-file"), pwFile, QStringLiteral("--rights"),
                           QStringLiteral("cbxBuchen,cbxKasse")},
         2, QStringLiteral("Unbekanntes Recht: cbxKasse (möglich: cbxBuchen, cbxStrom, cbxWasser, cbxListen, "
                           "cbxVorschau, cbxJahresRg)\n")},
        {add + QStringList{QStringLiteral("neu")}, 2,
         QStringLiteral("Aufruf: plvx-cli user add NAME --password-file DATEI [--rights RECHT,RECHT] [--admin]\n")},
        {add + QStringList{QStringLiteral("neu"), QStringLiteral("--password-file"), emptyFile}, 1,
         QStringLiteral("Die Passwortdatei ist leer.\n")},
        {add + QStringList{QStringLiteral("neu"), QStringLiteral("--password-file"), dir.path(QStringLiteral("fehlt.txt"))},
         1, QStringLiteral("Die Passwortdatei %1 kann nicht gelesen werden oder ist größer als 4096 Bytes.\n")
                .arg(dir.path(QStringLiteral("fehlt.txt")))},
        {add + QStringList{QStringLiteral("neu"), QStringLiteral("--password-file"), QStringLiteral("/dev/zero")}, 1,
         QStringLiteral("Die Passwortdatei /dev/zero kann nicht gelesen werden oder ist größer als 4096 Bytes.\n")},
        {add + QStringList{QStringLiteral("neu"), QStringLiteral("--password-file"), shortFile}, 1, weak},
        {add + QStringList{QStringLiteral("neu"), QStringLiteral("--password-file"), blankFile}, 1, weak},
        {add + QStringList{QStringLiteral("kasse"), QStringLiteral("--password-file"), pwFile}, 1,
         QStringLiteral("Den Anmeldenamen \"kasse\" hat schon ein anderer Benutzer.\n")},
    };
    for (const Case& c : cases) {
        const test::CliResult r = test::runCli(dir.startDir(), c.args);
        // The joined arguments name the failing case in the output.
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        // A refusal is labelled as an error; a wrong call shows the usage.
        EXPECT_EQ(r.err, c.exitCode == 1 ? QStringLiteral("Fehler: ") + c.err : c.err);
    }
    // Reopened after all the CLI runs; only the fixture's kasse row may be there.
    store = SettingsStore::open(dir.startDir());
    EXPECT_EQ(UserTable(*store).all().size(), 1u);
}

}  // namespace
