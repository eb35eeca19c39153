// plvx-cli init, check and next-number, run as a user runs them.
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace plvx;

namespace {

using Result = test::CliResult;
using test::runCli;

TEST(CliInit, CreatesTheAssociationAndItsFiles) {
    test::TempStartDir dir{QString()};
    const Result r = runCli(dir.startDir(), {"--today", "15.01.2026", "--yes", "--verein", "Gartenfreunde", "init"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* sub : {"Daten", "DaSi", "Daten-Sepa"})
        EXPECT_TRUE(QDir(dir.path(QStringLiteral("Gartenfreunde/") + QString::fromLatin1(sub))).exists()) << sub;
    EXPECT_EQ(test::readTextLines(dir.path("Verein.csv")), (QStringList{dir.startDir(), "Gartenfreunde"}));
    EXPECT_EQ(test::readTextLines(dir.path("Vereine.csv")), QStringList{"Gartenfreunde"});

    // The new database is whole, initialised for the clock's year, and no second init overwrites it.
    EXPECT_EQ(runCli(dir.startDir(), {"check"}).exitCode, 0);
    // On a fresh database the counter for Kind hands out 1.
    EXPECT_EQ(runCli(dir.startDir(), {"next-number", "Kind"}).out.trimmed(), QStringLiteral("1"));
    // A second init finds the database already there: it exits 1, says so, and Vereine.csv still
    // holds one entry, not a duplicate.
    const Result again = runCli(dir.startDir(), {"--yes", "init"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("bereits vorhanden"))) << again.err.toStdString();
    EXPECT_EQ(test::readTextLines(dir.path("Vereine.csv")), QStringList{"Gartenfreunde"});
}

// --no answers the question whether the year 2026 is right; init then stops with exit 1 before
// writing the database or Verein.csv.
TEST(CliInit, AnsweringNoWritesNothing) {
    test::TempStartDir dir{QString()};
    const Result r = runCli(dir.startDir(), {"--today", "15.01.2026", "--no", "init"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Jahr 2026 korrekt?"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Fehler: Bitte stellen Sie das Rechnerdatum korrekt ein")));
    EXPECT_FALSE(QFile::exists(dir.path("Verein/Daten/plvx.db")));
    EXPECT_FALSE(QFile::exists(dir.path("Verein.csv")));
}

TEST(CliInit, RefusesNamesThatWouldLeaveTheStartDirectory) {
    test::TempStartDir dir{QString()};
    // An empty name, parent references and either path separator are each refused with a nonzero
    // exit and a message, and the start directory stays empty afterwards, so no refused attempt
    // leaves a file or folder.
    for (const char* name : {"", "../fremd", "a/b", "a\\b", ".."}) {
        const Result r = runCli(dir.startDir(), {"--yes", "--verein", QString::fromLatin1(name), "init"});
        EXPECT_NE(r.exitCode, 0) << name;
        EXPECT_FALSE(r.err.isEmpty()) << name;
    }
    EXPECT_EQ(QDir(dir.startDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The database is damaged three ways in turn: a table dropped, the file cut to a third, the file
// removed; each time check exits 1 and repairs nothing.
TEST(CliCheck, ADamagedDatabaseFailsAndIsNeverRebuilt) {
    test::TempStartDir dir{QString()};
    ASSERT_EQ(runCli(dir.startDir(), {"--yes", "init"}).exitCode, 0);
    const QString db = dir.path("Verein/Daten/plvx.db");

    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &h), SQLITE_OK);
    // Dropping KIND through SQLite keeps the file a valid database, so only check's own look at
    // the tables can notice it.
    sqlite3_exec(h, "DROP TABLE KIND", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    Result r = runCli(dir.startDir(), {"check"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Tabelle KIND fehlt."))) << r.err.toStdString();
    r = runCli(dir.startDir(), {"check"});
    EXPECT_TRUE(r.err.contains(QStringLiteral("Tabelle KIND fehlt.")));  // still missing: nothing rebuilt it

    QFile f(db);
    // Cutting the file to a third of its size leaves it unreadable as a database, which check
    // reports as damaged.
    ASSERT_TRUE(f.resize(f.size() / 3));
    r = runCli(dir.startDir(), {"check"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("beschädigt"))) << r.err.toStdString();

    ASSERT_TRUE(QFile::remove(db));
    r = runCli(dir.startDir(), {"check"});
    EXPECT_EQ(r.exitCode, 1);
    // With no file at all, check still fails and creates no new database.
    EXPECT_FALSE(QFile::exists(db));
}

// An unknown counter name prints -1 and exits 1, while a missing name or an unknown command is a
// usage error with exit 2.
TEST(CliNextNumber, PrintsMinusOneForUnknownNames) {
    test::TempStartDir dir{QString()};
    ASSERT_EQ(runCli(dir.startDir(), {"--yes", "init"}).exitCode, 0);
    const Result r = runCli(dir.startDir(), {"next-number", "konto"});
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("-1"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(runCli(dir.startDir(), {"next-number"}).exitCode, 2);
    EXPECT_EQ(runCli(dir.startDir(), {"frobnicate"}).exitCode, 2);
}

}  // namespace
