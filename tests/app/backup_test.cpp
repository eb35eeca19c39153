// Backups of the data directory and loading one back.
#include "storage/backup.h"
#include "storage/row_writer.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace plvx;
using namespace plvx::storage;

namespace {

// Every file below `dir` with its bytes, by relative path.
std::map<QString, QByteArray> tree(const QString& dir) {
    std::map<QString, QByteArray> out;
    // Hidden brings in dot files as well. A folder that holds no file leaves no key, so two trees
    // compare equal by their files' names and bytes only.
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isDir()) {
            // Keys of a subfolder get its name and a slash in front, so Briefe/Brief.txt is keyed
            // as "Briefe/Brief.txt".
            for (const auto& [name, bytes] : tree(e.filePath())) out[e.fileName() + u'/' + name] = bytes;
        } else {
            out[e.fileName()] = test::fileBytes(e.filePath());
        }
    }
    return out;
}

// Opens its own connection to the given file and reads the association name. The tests set a
// different name before each copy and use it to tell copies apart.
QString vereinName(const QString& databaseFile) {
    auto db = Database::open(databaseFile);
    return db->scalar(QStringLiteral("SELECT Name FROM VEREIN")).toString();
}

// The clock is fixed at 02.10.2022 15:33, so every folder name a backup gets can be predicted.
// folder() asks backupFolder for the name a given reason gets at that moment.
class BackupTest : public ::testing::Test {
protected:
    BackupTest() { a.clock.set(QDateTime(QDate(2022, 10, 2), QTime(15, 33))); }
    void setName(const QString& name) { a.db().exec(QStringLiteral("UPDATE VEREIN SET Name = ?"), {name}); }
    QString protocol() { return test::readTextFile(a.paths().protocolLogFile()); }
    QString folder(const char* reason) { return backupFolder(a.paths(), a.clock, QString::fromUtf8(reason)); }
    // A load that was refused, or that finished, must leave neither the staging folder nor the
    // set-aside old data inside the association directory.
    void expectNoStaging() {
        for (const char* d : {kLoadStagingDir, kLoadOldDataDir})
            EXPECT_FALSE(QFileInfo::exists(QDir(a.paths().associationDir()).filePath(QString::fromLatin1(d)))) << d;
    }

    test::TestAssociation a{QDate(2022, 10, 2)};
};

TEST_F(BackupTest, FolderNamesCarryVersionStampAndReason) {
    // A name is a leading space, the version, the date, the hour and minute, and an underscore,
    // followed by the reason as given. So reason "DB Defekt" at 15:33 gives " 8.0_20221002_1533_DB
    // Defekt".
    const std::pair<const char*, const char*> cases[] = {
        {"", " 8.0_20221002_1533_"},
        {" - vorm Laden", " 8.0_20221002_1533_ - vorm Laden"},
        {" - vor WaRg", " 8.0_20221002_1533_ - vor WaRg"},
        {"DB Defekt", " 8.0_20221002_1533_DB Defekt"},
    };
    for (const auto& [reason, name] : cases)
        EXPECT_EQ(folder(reason), a.paths().associationDir() + QStringLiteral("/DaSi/") + QString::fromUtf8(name));
}

TEST_F(BackupTest, BackupHoldsWhatIsCommittedAndNoJournal) {
    setName(QStringLiteral("Gartenfreunde"));
    test::writeTextFile(QDir(a.paths().dataDir()).filePath(QStringLiteral("Anhang.txt")), QStringLiteral("Notiz"));
    // A write still open on the program's connection is not part of the copy.
    a.db().Tarns_Start();
    setName(QStringLiteral("halb geschrieben"));

    // The backup runs while the write is still open on the connection, and it must copy the
    // committed name.
    ASSERT_TRUE(automaticBackup(a.app(), QStringLiteral(" - vor WaRg")));
    // The rollback comes only after the copy, so the uncommitted name existed for the whole
    // backup.
    a.db().rollback();
    const QString target = folder(" - vor WaRg");
    EXPECT_EQ(vereinName(QDir(target).filePath(QStringLiteral("plvx.db"))), QStringLiteral("Gartenfreunde"));
    EXPECT_EQ(test::fileBytes(QDir(target).filePath(QStringLiteral("Anhang.txt"))), QByteArray("Notiz"));
    EXPECT_FALSE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("plvx.db-journal"))));
    // Exactly the two files are copied; no journal or other side file appears.
    EXPECT_EQ(QDir(target).entryList(QDir::Files), (QStringList{QStringLiteral("Anhang.txt"), QStringLiteral("plvx.db")}));
    // The protocol line is the reason and the target folder, each after a tab.
    EXPECT_TRUE(protocol().contains(QStringLiteral("\tBackup\t") + target + u'\n'));
}

TEST_F(BackupTest, ABackupNeverReplacesAnEarlierOne) {
    const QString first = folder("");
    // All three saves ask for the same folder. The first one keeps that name, and later ones get "
    // (2)", " (3)" appended, so none overwrites another.
    for (const char* name : {"erst", "dann", "zuletzt"}) {
        setName(QString::fromLatin1(name));
        ASSERT_TRUE(DatenSichern(a.paths(), a.log(), a.ui, QStringLiteral("save"), first));
    }
    EXPECT_EQ(vereinName(QDir(first).filePath(QStringLiteral("plvx.db"))), QStringLiteral("erst"));
    EXPECT_EQ(vereinName(first + QStringLiteral(" (2)/plvx.db")), QStringLiteral("dann"));
    QString written;
    // This fourth save into the same name reports, through the out parameter, the folder it really
    // wrote: " (4)".
    ASSERT_TRUE(DatenSichern(a.paths(), a.log(), a.ui, QStringLiteral("save"), first, &written));
    EXPECT_EQ(written, first + QStringLiteral(" (4)"));
    EXPECT_TRUE(protocol().contains(QStringLiteral("\tsave\t") + written + u'\n'));
    // No staging folder, the name with ".neu", may remain after a save.
    EXPECT_FALSE(QFileInfo::exists(first + QStringLiteral(".neu")));
}

// The clock does not move between the two loads. Both safety copies would therefore get the same
// name, so the second one must go to " (2)" instead of replacing the first.
TEST_F(BackupTest, TwoLoadsInOneMinuteKeepBothSafetyCopies) {
    setName(QStringLiteral("gesichert"));
    const QString chosen = folder("");
    ASSERT_TRUE(DatenSichern(a.paths(), a.log(), a.ui, QStringLiteral("save"), chosen));
    setName(QStringLiteral("vor dem ersten Laden"));
    ASSERT_TRUE(loadBackup(a.paths(), chosen, a.clock, a.ui, a.log()));
    a.reopen();
    setName(QStringLiteral("vor dem zweiten Laden"));
    ASSERT_TRUE(loadBackup(a.paths(), chosen, a.clock, a.ui, a.log()));
    const QString before = folder(kBeforeLoad);
    EXPECT_EQ(vereinName(QDir(before).filePath(QStringLiteral("plvx.db"))), QStringLiteral("vor dem ersten Laden"));
    EXPECT_EQ(vereinName(before + QStringLiteral(" (2)/plvx.db")), QStringLiteral("vor dem zweiten Laden"));
}

TEST_F(BackupTest, UnfinishedBackupsAreSetAsideAndNeverLoaded) {
    const QString whole = folder("");
    ASSERT_TRUE(DatenSichern(a.paths(), a.log(), a.ui, QStringLiteral("save"), whole));
    // What a killed backup leaves: its staging folder, or (older program) a copy still in scratch.
    const QString staged = folder(" - vor WaRg") + QStringLiteral(".neu");
    const QString scratch = folder(" - vor StRg");
    // Each folder gets a database that looks complete. Only the ".neu" name, or the ".neu" file
    // inside the scratch folder, marks it as unfinished.
    for (const QString& f : {staged, scratch}) {
        ASSERT_TRUE(QDir().mkpath(f));
        ASSERT_TRUE(QFile::copy(a.paths().databaseFile(), QDir(f).filePath(QStringLiteral("plvx.db"))));
    }
    test::writeTextFile(QDir(scratch).filePath(QStringLiteral("Anhang.txt.neu")), QStringLiteral("halb"));

    for (const QString& f : {staged, scratch}) {
        EXPECT_FALSE(loadBackup(a.paths(), f, a.clock, a.ui, a.log()));
        EXPECT_TRUE(a.ui.texts(QStringLiteral("error")).last().contains(QStringLiteral("nicht fertig geschrieben")));
    }
    // Returns the names of the folders it moved; they are sorted because directory order is not
    // fixed. Afterwards only the whole backup is left in the backup folder, and a moved folder
    // keeps its content under the folder for unfinished backups.
    QStringList moved = setAsideUnfinishedBackups(a.paths(), a.log());
    moved.sort();
    EXPECT_EQ(moved, (QStringList{QFileInfo(scratch).fileName(), QFileInfo(staged).fileName()}));
    EXPECT_EQ(QDir(a.paths().backupDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QFileInfo(whole).fileName()});
    const QString aside = QDir(a.paths().associationDir()).filePath(QString::fromUtf8(kUnfinishedBackupsDir));
    EXPECT_TRUE(QFileInfo::exists(QDir(aside).filePath(QFileInfo(scratch).fileName() + QStringLiteral("/Anhang.txt.neu"))));
}

TEST_F(BackupTest, ASourceHoldingTheAssociationIsRefused) {
    // Copying the start directory into its own association would never end.
    test::writeTextFile(QDir(a.paths().startDir).filePath(QStringLiteral("plvx.db")), QStringLiteral("x"));
    // The start directory holds the association, and the data directory is the load target itself.
    // Both are refused, even though the start directory now holds a plvx.db.
    for (const QString& source : {a.paths().startDir, a.paths().dataDir()}) {
        EXPECT_FALSE(loadBackup(a.paths(), source, a.clock, a.ui, a.log())) << source.toStdString();
        EXPECT_TRUE(a.ui.texts(QStringLiteral("error")).last().contains(QStringLiteral("kann nicht geladen werden")));
    }
    expectNoStaging();
}

TEST_F(BackupTest, ABackupCarryingForeignCodeOrANewerSchemaIsNeverLoaded) {
    const struct {
        const char* sql;
        const char* problem;
    } cases[] = {
        {"CREATE TRIGGER wipe AFTER INSERT ON UMLAGE BEGIN DELETE FROM PERSON; END",
         "Die Datenbank enthält einen fremden Trigger wipe."},
        {"CREATE VIEW alle AS SELECT * FROM PERSON", "Die Datenbank enthält eine fremde Sicht alle."},
        {"CREATE TABLE beiwerk (x)", "Die Datenbank enthält eine unbekannte Tabelle beiwerk."},
        {"PRAGMA user_version = 99", "Die Datenbank stammt von einer neueren Programmversion (Stand 99"},
    };
    setName(QStringLiteral("aktuell"));
    // A counter appended to the folder name gives each case its own fresh backup, so no change
    // from one case carries into the next.
    int n = 0;
    for (const auto& c : cases) {
        const QString chosen = folder("") + QString::number(++n);
        ASSERT_TRUE(DatenSichern(a.paths(), a.log(), a.ui, QStringLiteral("save"), chosen));
        // The change goes only into the backup's copy; the live database must still say "aktuell"
        // at the end.
        Database::open(QDir(chosen).filePath(QStringLiteral("plvx.db")))->exec(QString::fromLatin1(c.sql));
        a.ui.clearRecord();
        EXPECT_FALSE(loadBackup(a.paths(), chosen, a.clock, a.ui, a.log())) << c.sql;
        // value(0) gives an empty string when no error was recorded, so a missing error fails the
        // check instead of reading past the list.
        EXPECT_TRUE(a.ui.texts(QStringLiteral("error")).value(0).contains(QString::fromUtf8(c.problem)))
            << a.ui.texts(QStringLiteral("error")).join(u'|').toStdString();
        expectNoStaging();
    }
    EXPECT_EQ(vereinName(a.paths().databaseFile()), QStringLiteral("aktuell"));
}

TEST_F(BackupTest, ABackupBuiltOtherwiseOrHoldingLinksOrSpecialFilesIsNeverLoaded) {
    // Opens the backup's database and runs the statements in order.
    auto change = [](const QString& chosen, const QStringList& statements) {
        auto db = Database::open(QDir(chosen).filePath(QStringLiteral("plvx.db")));
        for (const QString& sql : statements) db->exec(sql);
    };
    const QString notMatching = QStringLiteral("Die Sicherung %1 passt nicht zu dieser Programmversion und wird nicht geladen:\n");
    const struct {
        const char* name;
        std::function<void(const QString& chosen)> craft;
        QString message;  // %1: the backup folder
    } cases[] = {
        {"an extra unique index",
         [&](const QString& chosen) { change(chosen, {"CREATE UNIQUE INDEX eindeutig ON PERSON (Name)"}); },
         notMatching + QStringLiteral("Index eindeutig der Tabelle PERSON ist zusätzlich vorhanden.")},
        {"a column with a CHECK",
         [&](const QString& chosen) {
             // With writable_schema on, the stored CREATE TABLE text can be rewritten, so the
             // column declaration changes without rebuilding the table. The load then reports the
             // declaration that differs next to the expected one.
             change(chosen, {"PRAGMA writable_schema = ON",
                             "UPDATE sqlite_master SET sql = replace(sql, '\"Name\" TEXT', "
                             "'\"Name\" TEXT CHECK (\"Name\" <> ''x'')') WHERE name = 'PERSON'"});
         },
         notMatching + QStringLiteral("Feld PERSON.Name ist anders festgelegt: \"Name\" TEXT CHECK (\"Name\" <> 'x') statt "
                                      "\"Name\" TEXT")},
        {"a column of another type",
         [&](const QString& chosen) {
             change(chosen, {"PRAGMA writable_schema = ON",
                             "UPDATE sqlite_master SET sql = replace(sql, '\"Saldo\" INTEGER', '\"Saldo\" REAL') "
                             "WHERE name = 'KONTO'"});
         },
         notMatching + QStringLiteral("Feld KONTO.Saldo ist anders festgelegt: \"Saldo\" REAL NOT NULL DEFAULT 0 statt "
                                      "\"Saldo\" INTEGER NOT NULL DEFAULT 0")},
        {"a link to a file of the system",
         [](const QString& chosen) { ASSERT_TRUE(QFile::link("/etc/passwd", QDir(chosen).filePath("passwd"))); },
         QStringLiteral("Die Sicherung %1 enthält eine Verknüpfung passwd und wird nicht geladen.")},
        {"the database as a link",
         [&](const QString& chosen) {
             // The real database moves outside the backup, and a link with its name points to it,
             // so the folder still seems to hold plvx.db.
             const QString elsewhere = QDir(a.paths().startDir).filePath("anderswo.db");
             ASSERT_TRUE(QFile::rename(QDir(chosen).filePath("plvx.db"), elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, QDir(chosen).filePath("plvx.db")));
         },
         QStringLiteral("Die Sicherung %1 enthält eine Verknüpfung plvx.db und wird nicht geladen.")},
        {"a pipe in a subfolder",
         [](const QString& chosen) {
             ASSERT_TRUE(QDir(chosen).mkdir("Briefe"));
             ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(chosen).filePath("Briefe/rohr")).constData(), 0600), 0);
         },
         QStringLiteral("Die Sicherung %1 enthält eine Sonderdatei Briefe/rohr und wird nicht geladen.")},
    };
    setName(QStringLiteral("aktuell"));
    // A snapshot of the live data. Every refused load must leave these files byte for byte, and it
    // must make no safety copy.
    const auto current = tree(a.paths().dataDir());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString chosen = folder("") + QString::number(++n);
        ASSERT_TRUE(DatenSichern(a.paths(), a.log(), a.ui, QStringLiteral("save"), chosen));
        c.craft(chosen);
        a.ui.clearRecord();
        EXPECT_FALSE(loadBackup(a.paths(), chosen, a.clock, a.ui, a.log()));
        // Exactly one error is expected, with %1 replaced by the backup folder.
        EXPECT_EQ(a.ui.texts(QStringLiteral("error")), QStringList{c.message.arg(chosen)});
        EXPECT_EQ(tree(a.paths().dataDir()), current);
        EXPECT_FALSE(QFileInfo::exists(folder(kBeforeLoad)));
        expectNoStaging();
    }
    EXPECT_EQ(vereinName(a.paths().databaseFile()), QStringLiteral("aktuell"));
}

TEST_F(BackupTest, ALoadedBackupIsOwnerOnlyWhateverItsModes) {
    const QString chosen = folder("");
    ASSERT_TRUE(DatenSichern(a.paths(), a.log(), a.ui, QStringLiteral("save"), chosen));
    ASSERT_TRUE(QDir(chosen).mkdir("Briefe"));
    test::writeTextFile(QDir(chosen).filePath("Briefe/Brief.txt"), QStringLiteral("Liebe Gartenfreunde"));
    // The empty name stands for the backup folder itself. Every entry is first opened wide to
    // group and others.
    const std::pair<const char*, mode_t> wide[] = {{"", 0777}, {"plvx.db", 0666}, {"Briefe", 0777}, {"Briefe/Brief.txt", 0644}};
    for (const auto& [name, mode] : wide)
        ASSERT_EQ(::chmod(QFile::encodeName(QDir(chosen).filePath(name)).constData(), mode), 0) << name;
    const auto backupFiles = tree(chosen);

    ASSERT_TRUE(loadBackup(a.paths(), chosen, a.clock, a.ui, a.log()));
    EXPECT_EQ(tree(a.paths().dataDir()), backupFiles);
    // After the load, folders are 0700 and files 0600 whatever the backup had. Masking with 07777
    // compares the permission and special bits only.
    const std::pair<const char*, mode_t> owner[] = {{"", 0700}, {"plvx.db", 0600}, {"Briefe", 0700}, {"Briefe/Brief.txt", 0600}};
    for (const auto& [name, mode] : owner) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(QDir(a.paths().dataDir()).filePath(name)).constData(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
    }
}

TEST_F(BackupTest, FailedBackupIsReportedToTheCaller) {
    // A file where the backup folder should be: nothing can be written there.
    QDir(a.paths().backupDir()).removeRecursively();
    // A plain file at the backup folder's path makes creating the folder fail.
    test::writeTextFile(a.paths().backupDir(), QStringLiteral("im Weg"));
    EXPECT_FALSE(automaticBackup(a.app(), QStringLiteral(" - vor StRg")));
    ASSERT_EQ(a.ui.texts(QStringLiteral("error")).size(), 2);
    // Two errors are shown: first the general message, then the detail naming the folder that
    // cannot be created.
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")).front(), QStringLiteral("Fehler beim sicherern "));
    EXPECT_TRUE(a.ui.texts(QStringLiteral("error")).back().contains(QStringLiteral("kann nicht angelegt werden")));
    const QString log = protocol();
    // The protocol has the save's header and source and target lines, but no Backup line, since
    // that line marks a finished backup.
    EXPECT_TRUE(log.contains(QStringLiteral("\tsave MR     \tFehler beim sicherern\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("\tLOAD MR     \t    von   ") + a.paths().dataDir() + u'\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("\tSAVE MR     \t    nach  ") + folder(" - vor StRg") + u'\n'));
    EXPECT_FALSE(log.contains(QStringLiteral("\tBackup\t")));
}

TEST_F(BackupTest, BackupIntoTheDataDirectoryIsRefused) {
    // The target lies inside the data directory. It is refused, and nothing is created there.
    const QString inside = QDir(a.paths().dataDir()).filePath(QStringLiteral("Kopie"));
    EXPECT_FALSE(DatenSichern(a.paths(), a.log(), a.ui, QStringLiteral("save"), inside));
    EXPECT_FALSE(QFileInfo::exists(inside));
}

TEST_F(BackupTest, LoadReplacesTheDataDirectoryWhole) {
    setName(QStringLiteral("gesichert"));
    test::writeTextFile(QDir(a.paths().dataDir()).filePath(QStringLiteral("Beilage.txt")), QStringLiteral("aus der Sicherung"));
    const QString chosen = folder("");
    ASSERT_TRUE(DatenSichern(a.paths(), a.log(), a.ui, QStringLiteral("save"), chosen));
    const auto backupFiles = tree(chosen);

    // Afterwards the data change and gain a file the backup does not have.
    setName(QStringLiteral("aktuell"));
    QFile::remove(QDir(a.paths().dataDir()).filePath(QStringLiteral("Beilage.txt")));
    test::writeTextFile(QDir(a.paths().dataDir()).filePath(QStringLiteral("neu.txt")), QStringLiteral("später"));
    // The clock moves on one minute before folder(kBeforeLoad) is built below. So the safety copy
    // carries the load's minute, 15:34, not the backup's 15:33.
    a.clock.advanceSeconds(60);

    ASSERT_TRUE(loadBackup(a.paths(), chosen, a.clock, a.ui, a.log()));
    // Beilage.txt is back and neu.txt is gone, so a load replaces the data directory instead of
    // merging into it.
    EXPECT_EQ(tree(a.paths().dataDir()), backupFiles);
    EXPECT_EQ(vereinName(a.paths().databaseFile()), QStringLiteral("gesichert"));
    // What was there before the load is kept.
    const QString before = folder(kBeforeLoad);
    EXPECT_EQ(vereinName(QDir(before).filePath(QStringLiteral("plvx.db"))), QStringLiteral("aktuell"));
    EXPECT_TRUE(QFileInfo::exists(QDir(before).filePath(QStringLiteral("neu.txt"))));
    expectNoStaging();
}

TEST_F(BackupTest, DamagedOrEmptyBackupIsRefusedAndTheDataStay) {
    const QString chosen = folder("");
    ASSERT_TRUE(DatenSichern(a.paths(), a.log(), a.ui, QStringLiteral("save"), chosen));
    const QString empty = QDir(a.paths().backupDir()).filePath(QStringLiteral("leer"));
    QDir().mkpath(empty);
    struct Case {
        const char* name;
        QString folder;
        std::function<void()> damage;
        QString message;
    };
    const Case cases[] = {
        {"not a database", chosen,
         [&] { test::writeTextFile(QDir(chosen).filePath(QStringLiteral("plvx.db")), QString(5000, u'x')); },
         QStringLiteral("Die Sicherung %1 ist beschädigt und wird nicht geladen:").arg(chosen)},
        {"table missing", chosen,
         [&] {
             QFile::remove(QDir(chosen).filePath(QStringLiteral("plvx.db")));
             // The previous case left garbage at this path, and VACUUM INTO refuses an existing
             // target, so the file is removed first. The fresh committed copy of the live database
             // then loses KONTO.
             a.db().exec(QStringLiteral("VACUUM INTO ?"), {QDir(chosen).filePath(QStringLiteral("plvx.db"))});
             auto copy = Database::open(QDir(chosen).filePath(QStringLiteral("plvx.db")));
             copy->exec(QStringLiteral("DROP TABLE KONTO"));
         },
         QStringLiteral("Die Sicherung %1 ist beschädigt und wird nicht geladen:\nTabelle KONTO fehlt.").arg(chosen)},
        {"no database", empty, [] {},
         QStringLiteral("Im Ordner %1 liegt keine Datenbank (plvx.db).").arg(empty)},
    };
    const auto current = tree(a.paths().dataDir());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        a.ui.clearRecord();
        EXPECT_FALSE(loadBackup(a.paths(), c.folder, a.clock, a.ui, a.log()));
        ASSERT_EQ(a.ui.texts(QStringLiteral("error")).size(), 1);
        // startsWith, because the message for a file that is not a database goes on with a detail
        // that depends on the database library.
        EXPECT_TRUE(a.ui.texts(QStringLiteral("error")).front().startsWith(c.message)) << a.ui.texts("error").front().toStdString();
        EXPECT_EQ(tree(a.paths().dataDir()), current);
        EXPECT_FALSE(QFileInfo::exists(folder(kBeforeLoad)));
        expectNoStaging();
    }
}

TEST_F(BackupTest, LoadIntoAnAssociationWithoutDataDirectory) {
    const QString chosen = folder("");
    ASSERT_TRUE(DatenSichern(a.paths(), a.log(), a.ui, QStringLiteral("save"), chosen));
    ASSERT_TRUE(QDir(a.paths().dataDir()).removeRecursively());
    // With no data directory present, the load creates it from the backup. There is nothing to
    // keep, so no safety copy appears.
    ASSERT_TRUE(loadBackup(a.paths(), chosen, a.clock, a.ui, a.log()));
    EXPECT_EQ(tree(a.paths().dataDir()), tree(chosen));
    EXPECT_FALSE(QFileInfo::exists(folder(kBeforeLoad)));  // nothing there to keep
}

TEST_F(BackupTest, DeletingInAMissingFolderIsNoSuccess) {
    const QString missing = QDir(a.paths().startDir).filePath(QStringLiteral("fehlt"));
    // The same error comes whether or not the folder itself was also to be removed.
    for (bool removeDir : {false, true}) {
        a.ui.clearRecord();
        EXPECT_FALSE(deleteFiles(missing, QStringLiteral("*"), removeDir, a.ui));
        EXPECT_EQ(a.ui.texts(QStringLiteral("error")),
                  QStringList{QStringLiteral("Verzeichnis\n\r") + missing + QStringLiteral("\n\rnicht vorhanden.")});
    }
}

TEST_F(BackupTest, DeleteAndCountByMask) {
    const QString dir = a.paths().associationDir();
    test::writeTextFile(QDir(dir).filePath(QStringLiteral("_QSQ1.tmp")), QString());
    // A file and a folder with content both match the mask, and both are counted. The test expects
    // both gone after the delete, while the database, outside the mask, stays.
    QDir().mkpath(QDir(dir).filePath(QStringLiteral("_QSQ2/innen")));
    EXPECT_EQ(countFiles(dir, QStringLiteral("_QSQ*")), 2);
    EXPECT_TRUE(deleteFiles(dir, QStringLiteral("_QSQ*"), false, a.ui));
    EXPECT_EQ(countFiles(dir, QStringLiteral("_QSQ*")), 0);
    EXPECT_TRUE(QFileInfo::exists(a.paths().databaseFile()));
}

TEST(BackupCli, BackupPrintsItsFolderAndRestoreLoadsIt) {
    test::TempStartDir dir{QString()};
    // Only a date is given, so the folder stamps below show 1200 as the time.
    ASSERT_EQ(test::runCli(dir.startDir(), {"--today", "02.10.2022", "--yes", "init"}).exitCode, 0);
    const QString database = dir.path(QStringLiteral("Verein/Daten/plvx.db"));
    Database::open(database)->exec(QStringLiteral("UPDATE VEREIN SET Name = 'gesichert'"));

    // On success the backup command prints exactly the folder it wrote, with a newline.
    test::CliResult r = test::runCli(dir.startDir(), {"--today", "02.10.2022", "backup", "--suffix", " - Test"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString folder = dir.path(QStringLiteral("Verein/DaSi/ 8.0_20221002_1200_ - Test"));
    EXPECT_EQ(r.out, folder + u'\n');
    // A suffix that climbs out of the backup folder is refused with exit code 2, before anything
    // is written.
    EXPECT_EQ(test::runCli(dir.startDir(), {"backup", "--suffix", "/../draussen"}).exitCode, 2);

    Database::open(database)->exec(QStringLiteral("UPDATE VEREIN SET Name = 'aktuell'"));
    r = test::runCli(dir.startDir(), {"--today", "02.10.2022", "restore", folder});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(vereinName(database), QStringLiteral("gesichert"));
    // Restoring first keeps the data it replaces under the " - vorm Laden" name of the same
    // minute.
    EXPECT_EQ(vereinName(dir.path(QStringLiteral("Verein/DaSi/ 8.0_20221002_1200_ - vorm Laden/plvx.db"))),
              QStringLiteral("aktuell"));

    // The backup folder itself holds no plvx.db, so restoring from it fails with exit code 1 and
    // names the missing database.
    r = test::runCli(dir.startDir(), {"restore", dir.path(QStringLiteral("Verein/DaSi"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("liegt keine Datenbank"))) << r.err.toStdString();
}

}  // namespace
