// The start-up sequence without a window: scripted answers, a fixed clock, a front end that
// records whether the load window and the login were asked for.
#include "app/instance.h"
#include "app/startup.h"
#include "storage/backup.h"
#include "storage/program_status.h"
#include "storage/row_writer.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace plvx;
using namespace plvx::app;
using plvx::storage::Database;

namespace {

// Counts how often runStartup asks for the load window and the login, and lets each test choose
// what those calls return, so a test can tell which branch of the start-up ran without any window.
struct RecordingFrontEnd : StartupFrontEnd {
    int loadRequests = 0;
    // What loadBackup reports back. Set to true, the missing-database and failed-backup tests end
    // in Restart. Left false, the damaged-database test ends in Stopped.
    bool loadResult = false;
    int loginCalls = 0;
    // Set to false, this makes runStartup return Close, as the given-up-login test checks.
    bool loginResult = true;
    bool loadBackup(const AssociationPaths&) override {
        ++loadRequests;
        return loadResult;
    }
    bool loginAndInfo() override {
        ++loginCalls;
        return loginResult;
    }
    QStringList reportFolders;             // the start directories the report files were asked for
    std::optional<QString> reportFailure;  // thrown as a FileError when set
    // The folder is recorded before the optional throw, so reportFolders also lists a call that
    // failed.
    void ensureReportFiles(const QString& startDir) override {
        reportFolders << startDir;
        if (reportFailure) throw FileError(*reportFailure, startDir);
    }
};

// The exact error runStartup shows for a damaged database, shared by two tests. The carriage
// returns are part of the expected text and must match character for character.
const QString kDamaged = QStringLiteral(
    "Die Datenbank hat Fehler\r\r Es wird korrigiert\r\r- DB wird gesichert\r\r- Sie können ein neue DB einspielen");

// A start of the program on an existing test association, on its own connection.
class StartupTest : public ::testing::Test {
protected:
    // The fixed date and 15:33 reappear as "20221002_1533" in the protocol's start line and in
    // backup folder names below. Changing either means changing those expectations.
    StartupTest() : a(QDate(2022, 10, 2)) { a.clock.set(QDateTime(QDate(2022, 10, 2), QTime(15, 33))); }

    // Each call builds a fresh TdmMain. Assigning to dm constructs the new one before the previous
    // one is destroyed, so tests that need the old one gone call dm.reset() first.
    StartupResult start() {
        dm = std::make_unique<TdmMain>(a.paths().startDir, a.clock, ui);
        return runStartup(*dm, frontEnd);
    }
    // Reopens the test association's own connection so it sees what the program committed. With no
    // status row, the defaults are returned.
    storage::ProgramStatus status() {
        a.reopen();
        return storage::readProgramStatus(a.db()).value_or(storage::ProgramStatus{});
    }
    // Writes through the test's connection, before start() opens the program's connection on the
    // same file.
    void setStatus(const storage::Values& values) {
        storage::updateRows(a.db(), QStringLiteral("PROGRAMMSTATUS"), values, QString(), {});
    }
    QString protocol() { return test::readTextFile(a.paths().protocolLogFile()); }

    test::TestAssociation a;
    ScriptedInteraction ui;
    RecordingFrontEnd frontEnd;
    // Kept as a member so the started program stays alive after start() returns. The
    // single-instance and locked-database tests rely on that until dm.reset().
    std::unique_ptr<TdmMain> dm;
};

// A sound database starts with no dialog: report files are ensured once for the start directory,
// the login is asked once, and the load window is never asked for.
TEST_F(StartupTest, WholeDatabaseStartsAndLogsTheStart) {
    EXPECT_EQ(start(), StartupResult::Ready);
    EXPECT_EQ(ui.shown(), std::vector<ScriptedInteraction::Shown>{});
    EXPECT_EQ(frontEnd.reportFolders, QStringList{a.paths().startDir});
    EXPECT_EQ(frontEnd.loginCalls, 1);
    EXPECT_EQ(frontEnd.loadRequests, 0);
    // The stamp after the version is built from the fixed clock, 2 Oct 2022 at 15:33.
    EXPECT_TRUE(protocol().contains(
        QStringLiteral("\tStart     \t____________ \\ 8.0_20221002_1533_ ____________\n")));
    for (const char* f : {"Verein/Notiz.html", "Memo.txt", "Zeit.csv", "Vereine.csv"})
        EXPECT_TRUE(QFileInfo::exists(QDir(a.paths().startDir).filePath(QString::fromLatin1(f)))) << f;
    // After a plain start Zeit.csv holds only its header. closeSession appends one line per
    // session, as the closing test shows.
    EXPECT_EQ(test::readTextLines(QDir(a.paths().startDir).filePath(QStringLiteral("Zeit.csv"))),
              QStringList{QStringLiteral("Verein; Datum; Start; Ende; Zeit")});
}

// The first run answers No to the year question and must stop before any database exists. The
// second run, answered Yes, creates it with the clock's year as Kalenderjahr.
TEST(StartupFresh, FreshStartDirectoryGetsItsFilesAndOffersTheFirstDatabase) {
    // The test expects this start directory to hold no association yet: no Verein.csv and no
    // database exist before the first run.
    test::TempStartDir dir{QString()};
    FixedClock clock(QDateTime(QDate(2022, 10, 2), QTime(15, 33)));
    ScriptedInteraction ui;
    RecordingFrontEnd frontEnd;

    // Queued before the TdmMain is built, because the question is asked during runStartup.
    ui.answerYesNo(false);  // "Jahr 2022 korrekt?"
    TdmMain dm(dir.startDir(), clock, ui);
    EXPECT_EQ(runStartup(dm, frontEnd), StartupResult::Stopped);
    EXPECT_EQ(test::readTextLines(dir.path(QStringLiteral("Verein.csv"))),
              (QStringList{QStringLiteral("plv-dienst"), QStringLiteral("Verein")}));
    EXPECT_EQ(dm.paths().associationDir(), dir.path(QStringLiteral("Verein")));
    EXPECT_EQ(ui.texts(QStringLiteral("confirmYesNo")), QStringList{QStringLiteral("Jahr 2022 korrekt?")});
    EXPECT_FALSE(QFileInfo::exists(dm.paths().databaseFile()));
    // The load window is offered only when backups exist, as the missing-database test shows with
    // a backup folder present.
    EXPECT_EQ(frontEnd.loadRequests, 0);  // no backups there to offer

    ui.answerYesNo(true);
    TdmMain again(dir.startDir(), clock, ui);
    EXPECT_EQ(runStartup(again, frontEnd), StartupResult::Ready);
    EXPECT_EQ(storage::readProgramStatus(again.db())->Kalenderjahr, 2022);
}

// --today fixes the date the command line works with, and --yes / --no answer its questions. A
// question answered No ends with exit code 1 and is echoed to stderr as "Frage:".
TEST(StartupCli, StartAnswersFromTheCommandLine) {
    test::TempStartDir dir{QString()};
    test::CliResult r = test::runCli(dir.startDir(), {"--today", "02.10.2022", "--no", "start"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Frage: Jahr 2022 korrekt?"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("Verein/Daten/plvx.db"))));

    // The same year answered Yes creates the association, and stdout lists its status lines.
    r = test::runCli(dir.startDir(), {"--today", "02.10.2022", "--yes", "start"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Jahresrechnung: 2022\n"))) << r.out.toStdString();
    // The report layouts are in place for the first print.
    for (const char* f : {"RvP_Standard.rav", "RvP_Protokoll.rav"})
        EXPECT_TRUE(QFileInfo::exists(dir.path(QStringLiteral("Bin/Reports/") + QLatin1String(f)))) << f;

    // Two years later: one step to 2024, the bookkeeping and the billing year raised to 2023.
    r = test::runCli(dir.startDir(), {"--today", "15.01.2024", "--yes", "--json", "start"});
    // From Kalenderjahr 2022 to a 2024 date, the change goes in one step. Jahresabschluss and
    // Jahresrechnung are raised to 2023, the year before today, matching the cases of the
    // calendar-year test below.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // With --json stdout holds the JSON alone; what the start-up told goes to stderr.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Information: Für 2022 wurden keine Jahresrechnungen erstellt!")));
    // Checked with endsWith, so anything printed before the JSON on stdout does not fail the test.
    // The keys come out in alphabetical order.
    EXPECT_TRUE(r.out.endsWith(
        QStringLiteral("{\"Jahresabschluss\":2023,\"Jahresrechnung\":2023,\"Kalenderjahr\":2024,\"Verein\":\"Verein\"}\n")))
        << r.out.toStdString();

    // Without an answer the year change is not made.
    r = test::runCli(dir.startDir(), {"--today", "15.01.2025", "start"});
    // With neither --yes nor --no, the year change counts as not allowed, and the command line
    // fails with the request to make a backup first.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Fehler: Bitte führen sie eine Datensicherung durch")));
}

// A FileError from ensureReportFiles is caught and shown as a single error carrying its message,
// and the start still reaches Ready.
TEST_F(StartupTest, UnwritableReportFolderIsReportedAndTheStartGoesOn) {
    frontEnd.reportFailure = QStringLiteral("Der Ordner Bin/Reports kann nicht angelegt werden.");
    EXPECT_EQ(start(), StartupResult::Ready);
    EXPECT_EQ(ui.texts(QStringLiteral("error")), QStringList{*frontEnd.reportFailure});
}

TEST_F(StartupTest, MissingDatabaseOffersTheAssociationsBackupsFirst) {
    // Creating one backup folder is enough for the start-up to find a backup and offer the load
    // window once the data folder is gone.
    ASSERT_TRUE(QDir().mkpath(storage::backupFolder(a.paths(), a.clock, QStringLiteral("x"))));
    QDir(a.paths().dataDir()).removeRecursively();
    frontEnd.loadResult = true;
    // Restart because the front end reports a loaded backup, and no message is shown on the way.
    EXPECT_EQ(start(), StartupResult::Restart);
    EXPECT_EQ(frontEnd.loadRequests, 1);
    EXPECT_EQ(ui.shown(), std::vector<ScriptedInteraction::Shown>{});
}

// A damaged database is backed up, removed only after the backup, and the load window follows.
TEST_F(StartupTest, DamagedDatabaseIsBackedUpThenRemoved) {
    // The name the start-up gives the safety copy of a damaged database: a leading blank, the
    // version, the clock's date and time, then "DB Defekt".
    const QString backup = QDir(a.paths().backupDir()).filePath(QStringLiteral(" 8.0_20221002_1533_DB Defekt"));
    // readable tells whether SQLite still opens the damaged file, which decides how the copy is
    // checked.
    struct Case {
        const char* name;
        std::function<void(test::TestAssociation&)> damage;
        bool readable;
    };
    // One damage SQLite can still read (a table dropped), and one it cannot (the file overwritten
    // with 8192 'x' characters).
    const Case cases[] = {
        {"missing table", [](test::TestAssociation& t) { t.db().exec(QStringLiteral("DROP TABLE FEIER")); }, true},
        {"not a database",
         [](test::TestAssociation& t) { test::writeTextFile(t.paths().databaseFile(), QString(8192, u'x')); }, false},
    };
    // A copy is taken once, before any damage, and restored at the start of each case so the cases
    // do not affect one another.
    const QString pristine = QDir(a.paths().startDir).filePath(QStringLiteral("heil.db"));
    a.db().exec(QStringLiteral("VACUUM INTO ?"), {pristine});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's start removed the data folder (asserted below), so it is created
        // again.
        QDir().mkpath(a.paths().dataDir());
        QFile::remove(a.paths().databaseFile());
        ASSERT_TRUE(QFile::copy(pristine, a.paths().databaseFile()));
        // The previous case's copy is removed so the checks below see only this case's copy.
        QDir(backup).removeRecursively();
        a.reopen();
        c.damage(a);
        // Bytes taken after the damage. An unreadable file must be copied unchanged, so its copy
        // is compared with these bytes.
        const QByteArray damaged = test::fileBytes(a.paths().databaseFile());
        ui.clearRecord();
        // The front end lives across iterations, so its counter is reset. loginCalls is expected
        // to stay 0 in every case.
        frontEnd.loadRequests = 0;

        // Stopped, because the load window is asked for but loadResult is false.
        EXPECT_EQ(start(), StartupResult::Stopped);
        EXPECT_EQ(ui.texts(QStringLiteral("error")), QStringList{kDamaged});
        // A copy that SQLite could not read says so.
        EXPECT_EQ(ui.texts(QStringLiteral("warning")).join(u'|').contains(QStringLiteral("ist beschädigt; sie wurde unverändert")),
                  !c.readable);
        EXPECT_EQ(frontEnd.loadRequests, 1);
        EXPECT_EQ(frontEnd.loginCalls, 0);
        EXPECT_FALSE(QFileInfo::exists(a.paths().dataDir()));
        // The copy is the damaged database: as it is, or (while SQLite still reads it) page for page.
        const QString copy = QDir(backup).filePath(QStringLiteral("plvx.db"));
        // A copy SQLite can read is written page by page, so its bytes may differ; it is checked
        // by its tables instead.
        if (c.readable) {
            auto db = Database::open(copy);
            EXPECT_FALSE(db->tableExists(QStringLiteral("FEIER")));
            EXPECT_TRUE(db->tableExists(QStringLiteral("KONTO")));
        } else {
            EXPECT_EQ(test::fileBytes(copy), damaged);
        }
        // The backup is logged as a "Save" entry naming the folder.
        EXPECT_TRUE(protocol().contains(QStringLiteral("\tSave\t") + backup + u'\n'));
    }
}

// When the safety copy fails, four errors appear in order, the damaged database stays where it is,
// and the load window is still offered.
TEST_F(StartupTest, DamagedDatabaseStaysWhenItsBackupFails) {
    a.db().exec(QStringLiteral("DROP TABLE FEIER"));
    // A file where the backup folder should be: nothing can be written there.
    QDir(a.paths().backupDir()).removeRecursively();
    // A plain file at the backup folder's path makes creating the backup folder fail.
    test::writeTextFile(a.paths().backupDir(), QStringLiteral("im Weg"));
    frontEnd.loadResult = true;
    EXPECT_EQ(start(), StartupResult::Restart);
    const QStringList errors = ui.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 4);
    EXPECT_EQ(errors[0], kDamaged);
    EXPECT_EQ(errors[1], QStringLiteral("Fehler beim sicherern "));
    // Only checked to be non-empty, since its wording is not fixed here.
    EXPECT_FALSE(errors[2].isEmpty());  // the reason
    EXPECT_EQ(errors[3], QStringLiteral("Das Datenverzeichnis wird nicht gelöscht, weil die Sicherung fehlgeschlagen ist."));
    EXPECT_TRUE(QFileInfo::exists(a.paths().databaseFile()));
    EXPECT_EQ(frontEnd.loadRequests, 1);
}

// A database that cannot be opened at all is reported once. It is neither backed up nor removed,
// and no load is offered.
TEST_F(StartupTest, UnreadableDatabaseIsNeverTreatedAsDamaged) {
    // Something SQLite cannot open at all (here a folder in its place): not ours to remove.
    QFile::remove(a.paths().databaseFile());
    QDir().mkpath(a.paths().databaseFile());
    EXPECT_EQ(start(), StartupResult::Stopped);
    EXPECT_EQ(ui.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(ui.texts(QStringLiteral("error")).front().startsWith(QStringLiteral("Die Datenbank kann nicht geöffnet werden:")));
    EXPECT_TRUE(QFileInfo(a.paths().databaseFile()).isDir());
    EXPECT_FALSE(QFileInfo::exists(a.paths().backupDir() + QStringLiteral("/ 8.0_20221002_1533_DB Defekt")));
    EXPECT_EQ(frontEnd.loadRequests, 0);
}

// Every file below `dir` with its bytes: what "left exactly as it was" means.
QMap<QString, QByteArray> snapshot(const QString& dir) {
    QMap<QString, QByteArray> files;
    // Hidden files are included so that SQLite side files or leftovers starting with a dot also
    // count as changes.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        files.insert(QDir(dir).relativeFilePath(f), test::fileBytes(f));
    }
    return files;
}

// Shared by the locked-database test and the single-instance test, for both the desktop start and
// the command line.
const QString kBusy = QStringLiteral(
    "Die Datenbank wird gerade von einem anderen Programm benutzt. Bitte später noch einmal versuchen.");

// Another connection holds the database, so the start must stop with the busy message. It must
// make no backup and leave the files untouched byte for byte.
TEST_F(StartupTest, DatabaseLockedByAnotherProgramIsNeitherRepairedNorRemoved) {
    const auto before = snapshot(a.paths().dataDir());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(a.paths().databaseFile().toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN EXCLUSIVE makes the other connection take its lock immediately, before the program
    // starts.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_EQ(start(), StartupResult::Stopped);
    EXPECT_EQ(ui.texts(QStringLiteral("error")), QStringList{kBusy});
    EXPECT_EQ(frontEnd.loadRequests, 0);
    EXPECT_EQ(storage::countFiles(a.paths().backupDir(), QStringLiteral("*")), 0);
    // (The files are compared only at the end: reading the database file here with a descriptor of
    // its own would drop this process's lock on it.)

    // The command line says the same, for the start and for the check.
    dm.reset();
    for (const QStringList& args : {QStringList{"--yes", "start"}, QStringList{"check"}}) {
        const test::CliResult r = test::runCli(a.paths().startDir, args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(kBusy)) << r.err.toStdString();
        // The busy text must not come under a bare "Fehler:" heading line.
        EXPECT_FALSE(r.err.contains(QStringLiteral("Fehler:\n"))) << r.err.toStdString();
    }
    // The lock is dropped only now, after every attempt. Then the snapshot may safely read the
    // files.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(snapshot(a.paths().dataDir()), before);
    EXPECT_EQ(storage::countFiles(a.paths().backupDir(), QStringLiteral("*")), 0);
}

// While the desktop program is alive, command-line start and backup both fail with the busy
// message. Once it is gone, a start succeeds.
TEST_F(StartupTest, OnlyOneProgramWorksOnAnAssociationAtATime) {
    // The desktop holds its association for the session; the command line waits, then refuses.
    EXPECT_EQ(start(), StartupResult::Ready);
    for (const QStringList& args : {QStringList{"--yes", "start"}, QStringList{"backup"}}) {
        const test::CliResult r = test::runCli(a.paths().startDir, args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(kBusy)) << r.err.toStdString();
    }
    dm.reset();  // the program closed
    EXPECT_EQ(test::runCli(a.paths().startDir, {"--yes", "start"}).exitCode, 0);
}

// A leftover ".neu" file beside the database is counted, reported, removed and saved in a "DB
// defekt" copy. The SQLite journal next to it must not be counted, hence the "0".
TEST_F(StartupTest, LeftoverScratchFilesAreReportedRemovedAndBackedUp) {
    const QString scratch = QDir(a.paths().dataDir()).filePath(QStringLiteral("plvx.db.neu"));
    test::writeTextFile(scratch, QStringLiteral("halb"));
    // SQLite's journal is its recovery data, not a leftover of ours.
    test::writeTextFile(QDir(a.paths().dataDir()).filePath(QStringLiteral("plvx.db-journal")), QString());

    // The start reaches Ready even though it asks for the load window once, because loadResult is
    // false.
    EXPECT_EQ(start(), StartupResult::Ready);
    EXPECT_EQ(ui.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("Es sind 1 QSQ Datein vorhanden\r\rEs sind 0 TRA Datein vorhanden\r\r Die DB ist "
                                         "Fehlerhaft es wird korrigiert\r\r- DB wird gesichert\r\r- Sie können ein neue "
                                         "DB einspielen")});
    EXPECT_FALSE(QFileInfo::exists(scratch));
    EXPECT_TRUE(QFileInfo::exists(QDir(a.paths().backupDir())
                                      .filePath(QStringLiteral(" 8.0_20221002_1533_DB defekt QSQ-Tra-Dateien/plvx.db"))));
    EXPECT_EQ(frontEnd.loadRequests, 1);
    const QString log = protocol();
    EXPECT_TRUE(log.contains(QStringLiteral("\tDB\t1 QSQ-Dateien vorhanden\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("\tDB\t0 TRA-Datein vorhanden\n")));
}

// A load cut off while copying leaves "Daten.neu". A backup cut off leaves a ".neu" folder. Both
// are cleared with warnings only, and the intact data are used without a load.
TEST_F(StartupTest, KilledLoadSaysTheDataAreIntactAndKilledBackupIsSetAside) {
    // What a load killed while copying leaves: its staging folder beside whole data.
    const QString staging = QDir(a.paths().associationDir()).filePath(QStringLiteral("Daten.neu"));
    ASSERT_TRUE(QDir().mkpath(staging));
    test::writeTextFile(QDir(staging).filePath(QStringLiteral("plvx.db")), QStringLiteral("halb"));
    // Stamped 15:30, earlier than the clock's 15:33, as a backup left from before this start.
    const QString killed = a.paths().backupDir() + QStringLiteral("/ 8.0_20221002_1530_.neu");
    ASSERT_TRUE(QDir().mkpath(killed));

    EXPECT_EQ(start(), StartupResult::Ready);
    EXPECT_EQ(ui.texts(QStringLiteral("error")), QStringList());
    const QStringList warnings = ui.texts(QStringLiteral("warning"));
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Die Datensicherung \" 8.0_20221002_1530_.neu\" wurde nicht fertig")));
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("Die Daten des Vereins sind unversehrt und vollständig")));
    EXPECT_EQ(frontEnd.loadRequests, 0);
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_FALSE(QFileInfo::exists(killed));
    // The killed backup is moved beside the data into DaSi-unvollständig rather than deleted.
    EXPECT_TRUE(QFileInfo(a.paths().associationDir() + QStringLiteral("/DaSi-unvollständig/ 8.0_20221002_1530_.neu")).isDir());
    // The killed folder has left the backup folder, and the intact data get no safety copy.
    EXPECT_EQ(storage::countFiles(a.paths().backupDir(), QStringLiteral("*")), 0);  // no "DB defekt" copy
}

// With the data folder renamed to Daten.alt, the start renames it back before its checks, shows
// nothing, and reaches Ready.
TEST_F(StartupTest, UnfinishedLoadIsPutRightBeforeTheChecks) {
    // Cut off between the two renames of a swap: the old data wait as "Daten.alt".
    const QString old = QDir(a.paths().associationDir()).filePath(QStringLiteral("Daten.alt"));
    ASSERT_TRUE(QDir().rename(a.paths().dataDir(), old));
    EXPECT_EQ(start(), StartupResult::Ready);
    EXPECT_TRUE(QFileInfo::exists(a.paths().databaseFile()));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_EQ(ui.shown(), std::vector<ScriptedInteraction::Shown>{});
}

// Digits before and exactly two after the point give the value: "5.90" gives 5·100 + 90 = 590.
// "6.1" has one digit after the point, and empty or non-digit text has no value.
TEST(CatalogueVersion, ReadsTheDigitsAroundThePoint) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"6.00", 600}, {"5.90", 590}, {"8.00", 800}, {"6.1", std::nullopt}, {"", std::nullopt}, {"x.00", std::nullopt}};
    for (const auto& [text, value] : cases) EXPECT_EQ(catalogueVersionValue(QString::fromLatin1(text)), value) << text;
}

// A catalogue at 5.90 stops the start before the login with a request to update first. At 6.00 the
// start goes through.
TEST_F(StartupTest, TooOldCatalogueStopsBeforeTheLogin) {
    a.db().exec(QStringLiteral("UPDATE VERSION SET Stand = '5.90'"));
    EXPECT_EQ(start(), StartupResult::Stopped);
    EXPECT_EQ(ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Bitte führen Sie zuerst die Updateprozedur durch! ")});
    EXPECT_EQ(frontEnd.loginCalls, 0);

    a.db().exec(QStringLiteral("UPDATE VERSION SET Stand = '6.00'"));
    ui.clearRecord();
    EXPECT_EQ(start(), StartupResult::Ready);
}

// A refused login closes the program, and no start line is logged, since that line is written only
// after the login.
TEST_F(StartupTest, LoginGivenUpClosesTheProgram) {
    frontEnd.loginResult = false;
    EXPECT_EQ(start(), StartupResult::Close);
    EXPECT_FALSE(protocol().contains(QStringLiteral("\tStart     \t")));
}

// An empty status and closing table count as a first start. Answered No, the file must stay byte
// for byte as it was. Answered Yes, the status gets 2022 and a closing type "b" row for 2022.
TEST_F(StartupTest, FirstStartAnsweredNoWritesNothing) {
    a.db().exec(QStringLiteral("DELETE FROM PROGRAMMSTATUS"));
    a.db().exec(QStringLiteral("DELETE FROM ABSCHLUSSSTEUERUNG"));
    const QByteArray before = test::fileBytes(a.paths().databaseFile());

    ui.answerYesNo(false);
    EXPECT_EQ(start(), StartupResult::Stopped);
    EXPECT_EQ(ui.shown(),
              (std::vector<ScriptedInteraction::Shown>{
                  {QStringLiteral("information"), QStringLiteral("Programminitialisierung")},
                  {QStringLiteral("confirmYesNo"), QStringLiteral("Jahr 2022 korrekt?")},
                  {QStringLiteral("information"),
                   QStringLiteral("Bitte stellen Sie das Rechnerdatum korrekt ein  und starten anschließend den Rechner "
                                  "und das Programm neu!")}}));
    // The program's connection is closed before the file's bytes are read, for the lock reason
    // noted in the locked-database test.
    dm.reset();
    EXPECT_EQ(test::fileBytes(a.paths().databaseFile()), before);

    ui.answerYesNo(true);
    EXPECT_EQ(start(), StartupResult::Ready);
    const storage::ProgramStatus s = status();
    EXPECT_EQ(s.Jahresrechnung, 2022);
    EXPECT_EQ(s.Kalenderjahr, 2022);
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT Abschlusstyp FROM ABSCHLUSSSTEUERUNG WHERE Jahr = 2022")).toString(),
              QStringLiteral("b"));
}

// Asked with OK/Cancel before a calendar-year change. Its line breaks are "\r\n", unlike the "\r"
// in the damage message.
const QString kYearChangeQuestion = QStringLiteral(
    "Jahreswechsel auf 2022 durchführen?\r\n Falls die letzte Datensicherung nicht mehr aktuell ist,\r\n bitte "
    "abbrechen und zuerst Datensicherung durchführen!");

TEST_F(StartupTest, CalendarYearChangeMovesStraightToThisYear) {
    // Jahresabschluss before → after, with Kalenderjahr 2020 and today in 2022.
    const std::pair<int, int> cases[] = {{2019, 2021}, {2021, 2021}, {2022, 2022}};
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before);
        setStatus({{"Kalenderjahr", 2020}, {"Jahresrechnung", 2020}, {"JErstellung", 2019}, {"Jahresabschluss", before}});
        ui.clearRecord();
        // Queued again in every case because the record was cleared, and the question is asked
        // once per start.
        ui.answerOkCancel(true);
        EXPECT_EQ(start(), StartupResult::Ready);
        EXPECT_EQ(ui.texts(QStringLiteral("confirmOkCancel")), QStringList{kYearChangeQuestion});
        EXPECT_EQ(ui.texts(QStringLiteral("information")),
                  QStringList{QStringLiteral("Für 2020 wurden keine Jahresrechnungen erstellt!")});
        const storage::ProgramStatus s = status();
        EXPECT_EQ(s.Kalenderjahr, 2022);
        EXPECT_EQ(s.Jahresabschluss, after);
        // Jahresrechnung 2020 is raised to 2021, the year before today, in all three cases.
        EXPECT_EQ(s.Jahresrechnung, 2021);  // the billing year lagged behind: carried to the year before
    }
}

// Cancelling the year change stops the start, asks for a backup, and leaves Kalenderjahr and
// Jahresabschluss as they were.
TEST_F(StartupTest, CalendarYearChangeCancelledLeavesTheStatus) {
    setStatus({{"Kalenderjahr", 2021}, {"Jahresrechnung", 2021}, {"JErstellung", 2021}, {"Jahresabschluss", 2020}});
    ui.answerOkCancel(false);
    EXPECT_EQ(start(), StartupResult::Stopped);
    EXPECT_EQ(ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral(
                  "Bitte führen sie eine Datensicherung durch \r\nund erlauben den Jahreswechsel beim nächsten Start!")});
    const storage::ProgramStatus s = status();
    EXPECT_EQ(s.Kalenderjahr, 2021);
    EXPECT_EQ(s.Jahresabschluss, 2020);
}

// An empty long text gets its default while a set short text is kept. With no VEREIN row at all,
// one row is inserted with both defaults.
TEST_F(StartupTest, CommunityWorkTextsGetTheirDefaults) {
    a.db().exec(QStringLiteral("UPDATE VEREIN SET TextGemArbeit = '', KurztextGemArbeit = 'Arb.'"));
    EXPECT_EQ(start(), StartupResult::Ready);
    a.reopen();
    auto row = a.db().selectOne(QStringLiteral("SELECT TextGemArbeit, KurztextGemArbeit FROM VEREIN"));
    EXPECT_EQ(row->text("TextGemArbeit"), QStringLiteral("Gemeinschaftsarbeit"));
    EXPECT_EQ(row->text("KurztextGemArbeit"), QStringLiteral("Arb."));

    a.db().exec(QStringLiteral("DELETE FROM VEREIN"));
    EXPECT_EQ(start(), StartupResult::Ready);
    a.reopen();
    row = a.db().selectOne(QStringLiteral("SELECT count(*) AS n, TextGemArbeit, KurztextGemArbeit FROM VEREIN"));
    EXPECT_EQ(row->toInt("n"), 1);
    EXPECT_EQ(row->text("KurztextGemArbeit"), QStringLiteral("GemArb."));
}

// Commit hook for SQLite: each call adds one to the int it was given. Returning 0 lets the commit
// go ahead, since a non-zero return turns it into a rollback.
int countCommit(void* counter) {
    ++*static_cast<int*>(counter);
    return 0;
}

// 120 unmarked rows and one already marked "NEU". Marking commits every 51 rows: after 51, after
// 102, and once for the last 18. That makes 3 commits, and the "NEU" row keeps its marker.
TEST_F(StartupTest, OldPaymentsAreMarkedInBlocksOf51) {
    storage::RowInserter insert(a.db(), QStringLiteral("ZAHLUNG"), {"RNr", "ResString"});
    for (int i = 0; i < 120; ++i) insert.insert({i, QVariant()});
    insert.insert({999, QStringLiteral("NEU")});

    int commits = 0;
    // The hook is removed again so that later commits on this connection are not counted.
    sqlite3_commit_hook(a.db().sqliteHandle(), countCommit, &commits);
    EXPECT_EQ(markOldPayments(a.db(), ui, a.log()), 120);
    EXPECT_EQ(commits, 3);  // after 51, after 102, at the end
    sqlite3_commit_hook(a.db().sqliteHandle(), nullptr, nullptr);

    a.reopen();
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT count(*) FROM ZAHLUNG WHERE ResString = 'ALT'")).toInt(), 120);
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT ResString FROM ZAHLUNG WHERE RNr = 999")).toString(),
              QStringLiteral("NEU"));
    // Marked once, the first row has its marker: nothing left to do.
    EXPECT_EQ(markOldPayments(a.db(), ui, a.log()), 0);
}

// The check looks only at the first payment: it is already marked "ALT", so row 2 stays NULL and
// nothing is counted.
TEST_F(StartupTest, PaymentsAreLeftAloneWhenTheFirstHasItsMarker) {
    storage::RowInserter insert(a.db(), QStringLiteral("ZAHLUNG"), {"RNr", "ResString"});
    insert.insert({1, QStringLiteral("ALT")});
    insert.insert({2, QVariant()});
    EXPECT_EQ(markOldPayments(a.db(), ui, a.log()), 0);
    EXPECT_TRUE(a.db().scalar(QStringLiteral("SELECT ResString FROM ZAHLUNG WHERE RNr = 2")).isNull());
}

// Type "e" gives the EÜR captions and "b" the GuV/Bilanz ones. With no row for the year, the
// captions are the same as for "b".
TEST_F(StartupTest, ClosingButtonsFollowTheClosingType) {
    const std::pair<const char*, std::array<const char*, 4>> cases[] = {
        {"e", {"Kassenbericht - EÜR", "Vermögensübersicht", "Kassenbericht - EÜR", "Vermögensübersicht"}},
        {"b", {"GuV erstellen", "Bilanz erstellen", "GuV", "Bilanz"}},
        {nullptr, {"GuV erstellen", "Bilanz erstellen", "GuV", "Bilanz"}},  // no row for the year
    };
    // Jahresrechnung becomes the billing year and Jahresabschluss the bookkeeping year. The
    // closing-table row for 2022 picks the captions.
    setStatus({{"Jahresrechnung", 2023}, {"Jahresabschluss", 2022}});
    for (const auto& [type, captions] : cases) {
        a.db().exec(QStringLiteral("DELETE FROM ABSCHLUSSSTEUERUNG"));
        if (type)
            storage::insertRow(a.db(), QStringLiteral("ABSCHLUSSSTEUERUNG"),
                               {{"Jahr", 2022}, {"Abschlusstyp", QString::fromLatin1(type)}});
        const YearDisplay d = yearDisplay(a.db());
        EXPECT_EQ(d.billingYear, 2023);
        EXPECT_EQ(d.bookkeepingYear, 2022);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d.closingCaptions[i], QString::fromUtf8(captions[i])) << (type ? type : "-");
    }
}

TEST_F(StartupTest, ClosingCommitsAndWritesTheSessionLine) {
    ASSERT_EQ(start(), StartupResult::Ready);
    dm->db().Tarns_Start();
    dm->db().exec(QStringLiteral("UPDATE VEREIN SET Name = 'Gartenfreunde'"));
    a.clock.advanceSeconds(12 * 60);
    closeSession(*dm, QDateTime(QDate(2022, 10, 2), QTime(15, 33)));
    EXPECT_FALSE(dm->connected());
    a.reopen();
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT Name FROM VEREIN")).toString(), QStringLiteral("Gartenfreunde"));
    EXPECT_EQ(test::readTextLines(QDir(a.paths().startDir).filePath(QStringLiteral("Zeit.csv"))).last(),
              QStringLiteral("Verein;02.10.2022;15:33;15:45:00;00:12:00"));
}

// While one lock on a start directory is held, a second on the same directory fails. After unlock
// it succeeds.
TEST(InstanceLock, OneProgramPerStartDirectory) {
    test::TempStartDir dir{QString()};
    const FixedClock clock(QDate(2026, 12, 13));
    InstanceLock first(dir.startDir(), clock);
    InstanceLock second(dir.startDir(), clock);
    EXPECT_TRUE(first.tryLock());
    EXPECT_FALSE(second.tryLock());
    first.unlock();  // as before a restart
    EXPECT_TRUE(second.tryLock());
}

// startArguments drops only argv[0], keeping Qt's options and the blank and umlaut in the
// association name. The restart releases the lock and starts the program in the start directory
// with those arguments.
TEST(InstanceLock, RestartHandsOnTheArgumentsTheProgramWasStartedWith) {
    test::TempStartDir dir{QString()};
    const FixedClock clock(QDate(2026, 12, 13));
    // A stand-in for the program that writes down what it was started with, and where.
    const QString program = QDir(dir.startDir()).filePath("program.sh");
    // The script writes to args.tmp and renames it, so the wait below never reads a half-written
    // file.
    test::writeTextFile(program, "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > args.tmp && mv args.tmp args.txt\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    // Qt's own arguments (which QApplication takes out of argv) and ours, a blank and an umlaut kept.
    const char* argv[] = {"plvx", "-platform", "xcb", "-display", ":1", "--Verein", "Gärten Nord"};
    const QStringList arguments = startArguments(7, argv);
    EXPECT_EQ(arguments, (QStringList{"-platform", "xcb", "-display", ":1", "--Verein", "Gärten Nord"}));

    InstanceLock lock(dir.startDir(), clock);
    ASSERT_TRUE(lock.tryLock());
    ASSERT_TRUE(neuStart(nullptr, lock, program, arguments, dir.startDir()));
    // Released by the restart so the newly started program can take the lock itself.
    EXPECT_FALSE(lock.isLocked());
    const QString written = QDir(dir.startDir()).filePath("args.txt");
    // Waits up to 500 × 10 ms, that is five seconds, for the started program to write its file.
    for (int i = 0; i < 500 && !QFile::exists(written); ++i) QThread::msleep(10);
    // The first line is the working directory, compared with the start directory's canonical path,
    // followed by the arguments in order.
    EXPECT_EQ(test::readTextLines(written), QStringList{QDir(dir.startDir()).canonicalPath()} + arguments);
}

}  // namespace
