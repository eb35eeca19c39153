// A schema that grows: databases of earlier generations open complete, what the catalogue gained
// since is added, a failing step leaves the database as it was, and the backup comes first.

#include "storage/catalogue.h"
#include "storage/schema.h"
#include "storage/schema_growth.h"
#include "support/test_support.h"
#include "storage/fresh_schema.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::storage;

namespace {

// Resolves the source tree that holds the fixtures: the PLVX_SOURCE_DIR environment variable wins
// when it is set and not empty, otherwise the compiled-in PLVX_SOURCE_DIR_DEFAULT is used.
QString sourceDir() {
    const QString env = qEnvironmentVariable("PLVX_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(PLVX_SOURCE_DIR_DEFAULT) : env;
}

// Lists every generation-*.db file of tests/storage/fixtures as a full path, sorted by name
// through QDir::Name, so all.last() in the backup test is the fixture whose name sorts last; an
// empty list is left to the callers to refuse.
QStringList fixtures() {
    const QDir dir(sourceDir() + QStringLiteral("/tests/storage/fixtures"));
    QStringList out;
    for (const QString& name : dir.entryList({QStringLiteral("generation-*.db")}, QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

// Copies a fixture into a new association "Alt" of the start directory.
QString placeFixture(const test::TempStartDir& dir, const QString& fixture) {
    // The copy lands at Alt/Daten/plvx.db below the start directory; a failing mkpath or copy is
    // only recorded by EXPECT, so the test goes on and fails later when the file is opened.
    const QString data = dir.path(QStringLiteral("Alt/Daten"));
    EXPECT_TRUE(QDir().mkpath(data));
    const QString db = data + QStringLiteral("/plvx.db");
    EXPECT_TRUE(QFile::copy(fixture, db));
    // Gives the copy owner read and write whatever permissions it came with, because the check and
    // the bring-up write to it.
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    return db;
}

// The table name goes through quotedName, which throws std::invalid_argument on anything but a
// plain name, so only a checked name is spliced into the SQL text.
qint64 count(Database& db, const QString& table) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM ") + quotedName(table)).toLongLong();
}

// For each fixture: count persons and bookings directly, run the command line's check on the
// association, then reopen and require the current generation, no completeness or foreign-schema
// problems, and unchanged row counts.
TEST(SchemaGrowth, EveryEarlierGenerationOpensComplete) {
    const QStringList all = fixtures();
    ASSERT_FALSE(all.isEmpty()) << "no fixture below tests/storage/fixtures";
    for (const QString& fixture : all) {
        // Every failure inside this iteration is reported with the fixture's path.
        SCOPED_TRACE(fixture.toStdString());
        test::TempStartDir dir;
        const QString file = placeFixture(dir, fixture);
        qint64 persons = 0, bookings = 0;
        {
            // This connection lives only in its block, so it is closed before the command line
            // program opens the same file.
            auto db = Database::open(file);
            persons = count(*db, QStringLiteral("PERSON"));
            bookings = count(*db, QStringLiteral("BUCHUNG"));
            // A fixture without persons would make the count comparison below prove nothing, so
            // the test stops here.
            ASSERT_GT(persons, 0);
        }
        // As a treasurer opens it: the command line's check opens, brings it up and checks it.
        const auto r = test::runCli(dir.startDir(), {QStringLiteral("--verein"), QStringLiteral("Alt"), QStringLiteral("check")});
        // On a non-zero exit the program's standard output and error are printed with the failure.
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        auto db = Database::open(file);
        // Counts taken before the check must match after it: bringing a database up may add
        // structure but must not lose rows.
        EXPECT_EQ(storedGeneration(*db), kSchemaVersion);
        EXPECT_EQ(checkCompleteness(*db), QStringList());
        EXPECT_EQ(foreignSchemaProblems(*db), QStringList());
        EXPECT_EQ(count(*db, QStringLiteral("PERSON")), persons);
        EXPECT_EQ(count(*db, QStringLiteral("BUCHUNG")), bookings);
    }
}

// Lowers the newest fixture's stored generation by one, runs the check and expects exactly one
// backup directory taken while the file was still one generation back; a second check on the now
// current file adds none.
TEST(SchemaGrowth, AnOlderDatabaseIsBackedUpBeforeItIsBroughtUp) {
    const QStringList all = fixtures();
    ASSERT_FALSE(all.isEmpty());
    test::TempStartDir dir;
    const QString file = placeFixture(dir, all.last());
    {
        // One generation back: what opening does then must come after a backup of what was there.
        auto db = Database::open(file);
        // The backup's storedGeneration is expected to read this lowered user_version, which is
        // how the test tells a copy taken before the bring-up from one taken after.
        db->exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion - 1));
    }
    const auto r = test::runCli(dir.startDir(), {QStringLiteral("--verein"), QStringLiteral("Alt"), QStringLiteral("check")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // Backups are directories below Alt/DaSi whose names end in " - vor Umstellung"; other entries
    // there are ignored.
    const QStringList backups =
        QDir(dir.path(QStringLiteral("Alt/DaSi"))).entryList({QStringLiteral("* - vor Umstellung")}, QDir::Dirs);
    // On a wrong count the failure lists everything found in DaSi.
    ASSERT_EQ(backups.size(), 1) << QDir(dir.path(QStringLiteral("Alt/DaSi"))).entryList().join(u' ').toStdString();
    // The backup directory holds its own plvx.db, opened here to read its generation.
    auto copy = Database::open(dir.path(QStringLiteral("Alt/DaSi/") + backups.front() + QStringLiteral("/plvx.db")));
    EXPECT_EQ(storedGeneration(*copy), kSchemaVersion - 1);
    auto db = Database::open(file);
    // The original reads the current generation while the copy reads the old one, so the copy was
    // made before the bring-up wrote anything.
    EXPECT_EQ(storedGeneration(*db), kSchemaVersion);

    // A current database is opened as it is: no second backup.
    const auto again = test::runCli(dir.startDir(), {QStringLiteral("--verein"), QStringLiteral("Alt"), QStringLiteral("check")});
    EXPECT_EQ(again.exitCode, 0);
    // Still one: the second check found the database current and took no backup.
    EXPECT_EQ(QDir(dir.path(QStringLiteral("Alt/DaSi"))).entryList({QStringLiteral("* - vor Umstellung")}, QDir::Dirs).size(), 1);
}

// The catalogue as a later generation would have it: a new table, and new fields on a table that
// holds rows, one of them required with a start value.
std::vector<TableDef> grownCatalogue(int generation) {
    // Starts from the current catalogue and adds the table KASSENBUCH, marked
    // introducedIn(generation), with autonumber key AuszugNr, a required Datei of width 200, a
    // money Saldo and the index iDatei on Datei.
    std::vector<TableDef> tables = catalogue();
    tables.push_back(introducedIn(generation, table(QStringLiteral("KASSENBUCH"),
                                                    {autonumber("AuszugNr"), text("Datei", 200) | required, money("Saldo")},
                                                    {"AuszugNr"}, {index("iDatei", {"Datei"})})));
    for (TableDef& t : tables)
        if (t.name == QLatin1String("PERSON")) {
            // Both PERSON fields carry since(generation); Versand is required, so rows already
            // there need a value, and startingWith takes an SQL literal, hence the quotes in 'p'.
            t.fields.push_back(money("Guthaben") | since(generation));
            t.fields.push_back(text("Versand", 1) | required | since(generation) | startingWith(QStringLiteral("'p'")));
        }
    return tables;
}

// Grows a fresh current database with two persons to the next generation with no data steps, then
// checks the new table, its index, the values existing rows got, and that the required field holds
// for new rows.
TEST(SchemaGrowth, WhatTheCatalogueGainedIsAddedWithItsDefaults) {
    auto db = freshSchema();
    db->exec(QStringLiteral("INSERT INTO PERSON (PNr, Name) VALUES (1, 'Adam'), (2, 'Bär')"));
    const int next = kSchemaVersion + 1;
    growSchema(*db, grownCatalogue(next), next, {});
    EXPECT_EQ(storedGeneration(*db), next);
    EXPECT_TRUE(db->tableExists(QStringLiteral("KASSENBUCH")));
    // The index is stored under the table name, an underscore and the index name, as PERSON_iName
    // is elsewhere.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'KASSENBUCH_iDatei'")).toInt(), 1);
    // Each person reads Guthaben 0 and Versand p, concatenated to "0p": Guthaben got 0 though no
    // start value was given for it.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(Guthaben || Versand, ' ') FROM PERSON ORDER BY PNr")).toString(),
              QStringLiteral("0p 0p"));
    // The required field refuses a row without it, as one created whole would.
    EXPECT_THROW(db->exec(QStringLiteral("INSERT INTO PERSON (PNr, Name, Versand) VALUES (3, 'C', NULL)")), StorageError);
}

// The first data step writes Guthaben, which exists only after the growth; the second updates a
// table that does not exist and throws, and the whole growth, including the first step, must be
// undone.
TEST(SchemaGrowth, AFailingStepLeavesTheDatabaseAsItWas) {
    auto db = freshSchema();
    db->exec(QStringLiteral("INSERT INTO PERSON (PNr, Name) VALUES (1, 'Adam')"));
    const int next = kSchemaVersion + 1;
    const std::vector<DataStep> steps = {
        {next, QStringLiteral("Guthaben übernehmen"),
         [](Database& d) { d.exec(QStringLiteral("UPDATE PERSON SET Guthaben = 100")); }},
        {next, QStringLiteral("Versand setzen"), [](Database& d) { d.exec(QStringLiteral("UPDATE NICHTDA SET x = 1")); }},
    };
    try {
        growSchema(*db, grownCatalogue(next), next, steps);
        // Reached only when growSchema returns normally.
        FAIL() << "the failing step was not reported";
    } catch (const StorageError& e) {
        // The first message names the target generation and the caption of the step that failed.
        EXPECT_EQ(e.messages().front(),
                  QStringLiteral("Die Umstellung der Datenbank auf Stand %1 ist fehlgeschlagen (Versand setzen).").arg(next));
    }
    // Generation, new table and new column are all as before the call, and no transaction is left
    // open for the next caller.
    EXPECT_EQ(storedGeneration(*db), kSchemaVersion);
    EXPECT_FALSE(db->tableExists(QStringLiteral("KASSENBUCH")));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info('PERSON') WHERE name = 'Guthaben'")).toInt(), 0);
    EXPECT_FALSE(db->inTransaction());
}

// Umlauts, underscores and hyphens inside a name are accepted and wrapped in double quotes; empty
// names, semicolons, quotes, a leading digit or hyphen, spaces and line breaks throw
// std::invalid_argument.
TEST(SchemaGrowth, OnlyPlainNamesAreSplicedIntoSql) {
    EXPECT_EQ(quotedName(QStringLiteral("MITGLIED_UMLAGE")), QStringLiteral("\"MITGLIED_UMLAGE\""));
    EXPECT_EQ(quotedName(QStringLiteral("iZählernummer")), QStringLiteral("\"iZählernummer\""));
    EXPECT_EQ(quotedName(QStringLiteral("E-Mail")), QStringLiteral("\"E-Mail\""));
    // Each rejected input is printed when it does not throw.
    for (const char* bad : {"", "PERSON; DROP TABLE KONTO", "a\"b", "1abc", "a b", "-x", "a\nb"})
        EXPECT_THROW(quotedName(QString::fromUtf8(bad)), std::invalid_argument) << bad;
}

}  // namespace
