// The transaction model: the guard, nesting as savepoints, the dialog's transaction, block
// commits, and the pattern of a long run (RunScope).
#include "common/clock.h"
#include "common/protocol_log.h"
#include "common/scripted_interaction.h"
#include "common/storage_error_report.h"
#include "fresh_schema.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"
#include "storage/run_scope.h"
#include "storage/schema.h"
#include "storage/transaction.h"
#include "support/faulty_disk.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace plvx;
using namespace plvx::storage;

namespace {

void line(Database& db, const QString& text) { insertRow(db, QStringLiteral("PROTOKOLL"), {{"Text", text}}); }

QStringList lines(Database& db) { return RunProtocol(db).lines(); }

}  // namespace

TEST(Transaction, RollsBackUnlessCommitted) {
    auto db = freshSchema();
    try {
        Transaction tx(*db);
        EXPECT_FALSE(tx.nested());
        line(*db, "weg");
        throw std::runtime_error("Abbruch");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(db->inTransaction());
    {
        Transaction tx(*db);
        line(*db, "weg");  // an early return
    }
    {
        Transaction tx(*db);
        line(*db, "bleibt");
        tx.commit();
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(lines(*db), QStringList{"bleibt"});
}

TEST(Transaction, NestedOneIsASavepointThatNeverEndsTheCallersTransaction) {
    auto db = freshSchema();
    {
        Transaction outer(*db);
        line(*db, "außen");
        {
            Transaction inner(*db);
            EXPECT_TRUE(inner.nested());
            line(*db, "innen");
            {
                Transaction innermost(*db);
                line(*db, "ganz innen");
                innermost.rollback();  // undoes its own row only
            }
            inner.commit();
        }
        EXPECT_TRUE(db->inTransaction()) << "the inner commit must leave the caller's transaction open";
        EXPECT_EQ(lines(*db), (QStringList{"außen", "innen"}));
        outer.rollback();  // the caller can still undo everything
    }
    EXPECT_EQ(lines(*db), QStringList());

    {
        Transaction outer(*db);
        {
            Transaction inner(*db);
            line(*db, "verworfen");
        }  // unfinished: its savepoint is undone, the caller's transaction stays
        EXPECT_TRUE(db->inTransaction());
        line(*db, "behalten");
        outer.commit();
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(lines(*db), QStringList{"behalten"});
}

TEST(Transaction, CommitAfterTheTransactionWasEndedElsewhereIsAnError) {
    auto db = freshSchema();
    Transaction tx(*db);
    line(*db, "verloren");
    db->rollback();  // somebody else ended it
    EXPECT_THROW(tx.commit(), StorageError);
    EXPECT_EQ(lines(*db), QStringList());

    Transaction outer(*db);
    Transaction inner(*db);
    outer.rollback();  // the savepoint went with it
    EXPECT_THROW(inner.commit(), StorageError);
}

TEST(Transaction, DialogTransactionKeepsTheEditUntilConfirmedOrCancelled) {
    auto db = freshSchema();
    {
        DialogTransaction edit(*db);
        EXPECT_FALSE(edit.active());
        edit.begin();
        line(*db, "abgebrochen");
        {
            Transaction step(*db);  // a logic routine called by the dialog
            line(*db, "Schritt");
            step.commit();
        }
        EXPECT_TRUE(edit.active());
        edit.cancel();
        EXPECT_FALSE(db->inTransaction());
        edit.begin();
        line(*db, "bestätigt");
        edit.confirm();
        edit.begin();
        line(*db, "beim Schließen verworfen");
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(lines(*db), QStringList{"bestätigt"});
}

TEST(Transaction, BlockCommitCommitsOnlyWhenItOwnsTheTransaction) {
    auto db = freshSchema();
    // Owner: blocks of 2; the failure in the third block loses that block only.
    {
        BlockCommit block(*db, 2);
        EXPECT_TRUE(block.owner());
        for (int i = 1; i <= 5; ++i) {
            line(*db, QString::number(i));
            block.rowDone();
        }
    }  // not finished: row 5 goes
    EXPECT_EQ(lines(*db), (QStringList{"1", "2", "3", "4"}));

    // Inside a caller's transaction: no block is committed, the caller can undo the whole run.
    db->exec(QStringLiteral("DELETE FROM PROTOKOLL"));
    {
        Transaction outer(*db);
        BlockCommit block(*db, 2);
        EXPECT_FALSE(block.owner());
        for (int i = 1; i <= 5; ++i) {
            line(*db, QString::number(i));
            EXPECT_EQ(block.rowDone(), i % 2 == 0);
        }
        block.finish();
        EXPECT_TRUE(db->inTransaction());
        outer.rollback();
    }
    EXPECT_EQ(lines(*db), QStringList());
}

namespace {

class RunScopeTest : public ::testing::Test {
protected:
    RunScopeTest() { db.exec(QStringLiteral("CREATE TABLE TESTZEILE (Text TEXT)")); }
    void row(const char* text) { db.exec(QStringLiteral("INSERT INTO TESTZEILE VALUES (?)"), {QString::fromUtf8(text)}); }
    int rows(const char* text) {
        return db.scalar(QStringLiteral("SELECT count(*) FROM TESTZEILE WHERE Text = ?"), {QString::fromUtf8(text)})
            .toInt();
    }
    int protocolLines() { return int(lines(db).count(QStringLiteral("gelaufen"))); }
    // A run writing `n` rows "Zeile", blocks of `block`, protocol line "gelaufen".
    bool run(int n, int block, RunSettings settings = {}) {
        settings.caption = QStringLiteral("Testlauf");
        settings.commitBlock = block;
        settings.errorContext = QStringLiteral("PROTOKOLL");
        RunScope run(app, settings);
        if (!run.started()) return false;
        run.progress(QStringLiteral("Zeilen"), n);
        run.protocol(QStringLiteral("gelaufen"));
        try {
            for (int i = 1; i <= n; ++i) {
                if (i == failAt) db.exec(QStringLiteral("INSERT INTO KEINE_TABELLE VALUES (1)"));
                row("Zeile");
                if (!run.step()) return run.cancel(QStringLiteral("Abgebrochen."));
            }
        } catch (const StorageError& e) {
            return run.fail(e, QStringLiteral("Der Lauf wurde mit einem Fehler beendet!"));
        }
        return run.finish(QStringLiteral("Fertig."));
    }

    test::TestAssociation assoc;
    Database& db = assoc.db();
    ScriptedInteraction& ui = assoc.ui;
    AppContext app = assoc.app();
    int failAt = 0;
};

}  // namespace

TEST_F(RunScopeTest, FinishedRunCommitsWritesItsProtocolAndShowsOneMessage) {
    ASSERT_TRUE(run(250, 0, {.clearProtocol = true}));
    EXPECT_FALSE(db.inTransaction());
    EXPECT_FALSE(ui.busy());
    EXPECT_EQ(rows("Zeile"), 250);
    EXPECT_EQ(protocolLines(), 1);
    EXPECT_EQ(ui.shown(), (std::vector<ScriptedInteraction::Shown>{{"information", "Fertig."}}));
    // 250 items: the bar moves every 25.
    std::vector<int> updates;
    for (const auto& p : ui.progress())
        if (p.kind == QLatin1String("update")) updates.push_back(p.value);
    EXPECT_EQ(updates, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200, 225, 250}));
    EXPECT_EQ(ui.progress().front().caption, QStringLiteral("Testlauf"));
    EXPECT_EQ(ui.progress().back().kind, QStringLiteral("end"));

    // The next run that clears the protocol starts it afresh; one that does not appends.
    ASSERT_TRUE(run(1, 0));
    EXPECT_EQ(lines(db), (QStringList{"gelaufen", "gelaufen"}));
    ASSERT_TRUE(run(1, 0, {.clearProtocol = true}));
    EXPECT_EQ(lines(db), QStringList{"gelaufen"});
}

TEST_F(RunScopeTest, CancelRollsBackTheOpenBlockAndStillWritesTheProtocol) {
    ui.cancelProgressAfter(3);  // "Abbrechen" after the third update of the bar
    EXPECT_FALSE(run(40, 0));
    EXPECT_EQ(rows("Zeile"), 0);
    EXPECT_EQ(protocolLines(), 1);
    EXPECT_EQ(ui.texts("information"), QStringList{"Abgebrochen."});
    EXPECT_FALSE(db.inTransaction());
    EXPECT_FALSE(ui.busy());

    // With blocks of 10 the blocks before the cancel stay (12 rows written when it came).
    ui.clearRecord();
    ui.cancelProgressAfter(12);
    EXPECT_FALSE(run(40, 10));
    EXPECT_EQ(rows("Zeile"), 10);
}

TEST_F(RunScopeTest, FailureRollsBackAndIsReported) {
    failAt = 4;
    EXPECT_FALSE(run(5, 0));
    EXPECT_EQ(rows("Zeile"), 0);
    EXPECT_EQ(protocolLines(), 1);
    const QStringList errors = ui.texts("error");
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("BDEFehler: PROTOKOLL "))) << errors[0].toStdString();
    EXPECT_EQ(errors[1], QStringLiteral("Der Lauf wurde mit einem Fehler beendet!"));
    EXPECT_TRUE(ui.texts("information").size() == 1);  // the storage-error report's information, no "Fertig."
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(RunScopeTest, RunInsideAnOpenTransactionLeavesItOpenAndUndoable) {
    {
        Transaction outer(db);
        row("vorher");
        ASSERT_TRUE(run(30, 10));  // blocks of 10 would commit, were it the run's own transaction
        EXPECT_TRUE(db.inTransaction());
        EXPECT_EQ(rows("Zeile"), 30);
        outer.rollback();
    }
    EXPECT_EQ(rows("Zeile"), 0);
    EXPECT_EQ(rows("vorher"), 0);
    EXPECT_EQ(protocolLines(), 0);  // the protocol was part of the caller's transaction, too

    // A failing run inside it undoes its own rows only.
    Transaction outer(db);
    row("vorher");
    failAt = 25;
    EXPECT_FALSE(run(30, 10));
    EXPECT_TRUE(db.inTransaction());
    EXPECT_EQ(rows("Zeile"), 0);
    EXPECT_EQ(rows("vorher"), 1);
    outer.commit();
}

TEST_F(RunScopeTest, AutomaticBackupComesFirstAndItsFailureStopsTheRun) {
    ASSERT_TRUE(run(3, 0, {.backupReason = QStringLiteral("Testlauf")}));
    const QStringList backups = QDir(assoc.paths().backupDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups[0].endsWith(QStringLiteral("Testlauf"))) << backups[0].toStdString();

    // A file where the backup folder must go: the backup fails, nothing is written.
    ASSERT_TRUE(QDir(assoc.paths().backupDir()).removeRecursively());
    test::writeTextFile(assoc.paths().backupDir(), QStringLiteral("kein Ordner"));
    ui.clearRecord();
    EXPECT_FALSE(run(3, 0, {.backupReason = QStringLiteral("Testlauf")}));
    EXPECT_EQ(rows("Zeile"), 3);  // the three of the first run only
    EXPECT_TRUE(ui.texts("error").contains(QStringLiteral("Fehler beim sicherern "))) << ui.texts("error").join(u'|').toStdString();
    EXPECT_TRUE(ui.progress().empty());
    EXPECT_FALSE(ui.busy());
    EXPECT_FALSE(db.inTransaction());
}

// --- A disk that fails in the middle of a transaction ------------------------------------------

namespace {

const QString kDiskFull = QStringLiteral(
    "Der Datenträger ist voll. Der Lauf wurde nicht gespeichert; bitte Platz schaffen und den Lauf wiederholen.");
const QString kWriteError =
    QStringLiteral("Beim Schreiben auf den Datenträger ist ein Fehler aufgetreten. Der Lauf wurde nicht gespeichert.");
const QString kInterrupted = QStringLiteral("Der Lauf wurde unterbrochen und nicht gespeichert.");

// A database file of ten pages' worth of rows, through the faulty disk. Changing a row changes a
// page that holds data already, so the journal is written as a real run writes it.
class FailingDiskTest : public ::testing::Test {
protected:
    FailingDiskTest() { create(); }
    ~FailingDiskTest() override { db.reset(); }

    void create() {
        db.reset();
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-journal"));
        db = Database::open(file, Database::Mode::CreateNew);
        Transaction tx(*db);
        db->exec(QStringLiteral("CREATE TABLE SEITE (Nr INTEGER PRIMARY KEY, Inhalt TEXT)"));
        db->exec(QStringLiteral("CREATE TABLE POSTEN (Nr INTEGER PRIMARY KEY, Seite INTEGER, Text TEXT)"));
        for (int i = 1; i <= 10; ++i)
            db->exec(QStringLiteral("INSERT INTO SEITE VALUES (?, ?)"), {i, QString(3000, QChar(u'a' + i))});
        tx.commit();
    }
    // Item i of a run: rewrites page i and books two lines for it.
    void item(int i) {
        db->exec(QStringLiteral("UPDATE SEITE SET Inhalt = ? WHERE Nr = ?"), {QString(3000, QChar(u'A' + i)), i});
        db->exec(QStringLiteral("INSERT INTO POSTEN (Seite, Text) VALUES (?, 'Soll')"), {i});
        db->exec(QStringLiteral("INSERT INTO POSTEN (Seite, Text) VALUES (?, 'Haben')"), {i});
    }
    // What is in the file, read afresh after the connection is closed (a hot journal is played back).
    QStringList dumpAfresh() {
        disk.off();
        db.reset();
        db = Database::open(file);
        QStringList out;
        for (const char* table : {"SEITE", "POSTEN"})
            // The pages' text is one letter repeated: its first letter and its length say it all.
            for (const Row& r : db->select(QStringLiteral("SELECT Nr, %1 FROM %2 ORDER BY Nr")
                                               .arg(QLatin1String(table) == QLatin1String("SEITE")
                                                        ? QStringLiteral("substr(Inhalt, 1, 1), length(Inhalt)")
                                                        : QStringLiteral("Seite, Text"),
                                                    QLatin1String(table)))) {
                QStringList cells;
                for (int c = 0; c < r.columnCount(); ++c) cells << r.value(c).toString();
                out << QLatin1String(table) + u':' + cells.join(u'|');
            }
        return out;
    }

    test::FaultyDisk disk;
    test::TempStartDir dir{QString()};
    QString file = dir.path(QStringLiteral("platte.db"));
    std::unique_ptr<Database> db;
};

// The shape of the billing runs: one transaction, every item in a savepoint of its own; a failed
// item is undone alone and counted, and the run keeps its work only when no item failed.
bool itemRun(Database& db, const std::function<void(int)>& item, int items) {
    try {
        Transaction run(db);
        int failed = 0;
        for (int i = 1; i <= items; ++i) {
            try {
                Transaction one(db);
                item(i);
                one.commit();
            } catch (const StorageError&) {
                ++failed;
            }
        }
        if (failed > 0) return false;
        run.commit();
        return true;
    } catch (const StorageError&) {
        return false;
    }
}

}  // namespace

// A full disk at the commit reaches the user in German only: SQLite's English text and the
// statement go to the protocol log, where whoever helps the treasurer can read them.
TEST_F(FailingDiskTest, AFullDiskIsReportedInGermanAndTheTechnicalTextOnlyLogged) {
    ScriptedInteraction ui;
    FixedClock clock{QDateTime(QDate(2024, 3, 1), QTime(10, 0))};
    test::TempStartDir logDir;
    QDir().mkpath(logDir.associationDir());
    const ProtocolLog log(logDir.associationDir(), clock);
    try {
        Transaction tx(*db);
        item(1);
        item(2);
        disk.failAt(1, test::FaultyDisk::Full);
        tx.commit();
        FAIL() << "the commit went through";
    } catch (const StorageError& e) {
        reportStorageError(ui, log, QStringLiteral("Zahlung"), e.messages(), e.technical());
    }
    disk.off();
    const QString shown = QStringLiteral("BDEFehler: Zahlung ") + kDiskFull;
    EXPECT_EQ(ui.shown(), (std::vector<ScriptedInteraction::Shown>{{"error", shown}, {"information", shown}}));
    const QStringList logged = test::readTextLines(log.filePath());
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged.at(0).endsWith(QStringLiteral("\tBDE      Zahlung ") + kDiskFull));
    EXPECT_TRUE(logged.at(1).contains(QStringLiteral("BDE      Zahlung database or disk is full")))
        << logged.at(1).toStdString();
}

TEST_F(FailingDiskTest, AfterTheStorageEndedTheTransactionEveryScopeRefusesUntilTheOutermostEnds) {
    struct Case {
        const char* name;
        std::function<void()> arm;
        QString message;
    };
    const std::vector<Case> cases = {
        {"full disk", [&] { disk.failAt(1, test::FaultyDisk::Full); }, kDiskFull},
        {"write error", [&] { disk.failAt(1, test::FaultyDisk::IoError); }, kWriteError},
        {"interrupt", [&] { sqlite3_progress_handler(db->sqliteHandle(), 1, [](void*) { return 1; }, nullptr); }, kInterrupted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        create();
        const QStringList before = dumpAfresh();
        {
            Transaction outer(*db);
            item(1);
            Transaction inner(*db);
            item(2);
            c.arm();
            try {
                item(3);
                ADD_FAILURE() << "the write went through";
            } catch (const StorageError& e) {
                // The German cause only; SQLite's own text is kept for the protocol log.
                EXPECT_EQ(e.messages(), QStringList{c.message});
                EXPECT_FALSE(e.technical().isEmpty());
            }
            sqlite3_progress_handler(db->sqliteHandle(), 0, nullptr, nullptr);
            disk.off();
            ASSERT_FALSE(db->inTransaction()) << "SQLite kept the transaction: no case for this test";

            // Nothing runs on: no savepoint, no write, no commit, no transaction of its own.
            auto refuses = [&](const char* what, const std::function<void()>& f) {
                try {
                    f();
                    ADD_FAILURE() << what << " ran on after the transaction was lost";
                } catch (const StorageError& e) {
                    EXPECT_EQ(e.messages().front(), c.message) << what;
                }
            };
            refuses("a nested transaction", [&] { Transaction again(*db); });
            refuses("a write", [&] { item(4); });
            refuses("a session transaction", [&] { db->Tarns_Start(); });
            refuses("the inner commit", [&] { inner.commit(); });
            refuses("the outer commit", [&] { outer.commit(); });
            EXPECT_FALSE(db->inTransaction());
        }
        // The outermost scope has ended: the next one works.
        EXPECT_EQ(dumpAfresh(), before);
        {
            Transaction next(*db);
            item(5);
            next.commit();
        }
        EXPECT_EQ(dumpAfresh().size(), before.size() + 2);
    }
}

TEST_F(FailingDiskTest, ARunOfSavepointsIsWholeOrNothingWhereverTheDiskFails) {
    auto run = [&] { return itemRun(*db, [&](int i) { item(i); }, 6); };
    const QStringList before = dumpAfresh();
    disk.count();
    ASSERT_TRUE(run());
    const int operations = disk.operations();
    const QStringList after = dumpAfresh();
    ASSERT_GT(operations, 6);
    for (test::FaultyDisk::Fault fault : {test::FaultyDisk::Full, test::FaultyDisk::IoError}) {
        for (int n = 1; n <= operations; ++n) {
            SCOPED_TRACE(QStringLiteral("fault %1 at operation %2 of %3").arg(int(fault)).arg(n).arg(operations).toStdString());
            create();
            ASSERT_EQ(dumpAfresh(), before);
            disk.failAt(n, fault);
            const bool kept = run();
            ASSERT_TRUE(disk.fired());
            const QStringList now = dumpAfresh();
            EXPECT_EQ(now, kept ? after : before) << "the run " << (kept ? "succeeded" : "failed") << " and left "
                                                   << now.join(u'\n').toStdString();
        }
    }
}

TEST(RunScopeOnAFailingDisk, LeavesTheCommittedBlocksAndNothingOfTheOpenOne) {
    test::FaultyDisk disk;
    test::TestAssociation assoc;  // through the faulty disk
    // One row a page: every row the run changes makes the journal take a page in mid-block.
    assoc.db().exec(QStringLiteral("CREATE TABLE TESTZEILE (Nr INTEGER PRIMARY KEY, Text TEXT)"));
    auto reset = [&] {
        Transaction tx(assoc.db());
        assoc.db().exec(QStringLiteral("DELETE FROM TESTZEILE"));
        for (int i = 1; i <= 20; ++i)
            assoc.db().exec(QStringLiteral("INSERT INTO TESTZEILE VALUES (?, ?)"), {i, QString(3000, u'a')});
        tx.commit();
    };
    auto blockRun = [&] {
        AppContext app = assoc.app();
        RunScope run(app, {.caption = QStringLiteral("Testlauf"), .commitBlock = 5, .errorContext = QStringLiteral("PROTOKOLL")});
        try {
            for (int i = 1; i <= 20; ++i) {
                app.db.exec(QStringLiteral("UPDATE TESTZEILE SET Text = ? WHERE Nr = ?"), {QString(3000, u'b'), i});
                if (!run.step()) return run.cancel();
            }
        } catch (const StorageError& e) {
            return run.fail(e);
        }
        return run.finish();
    };
    auto changed = [&] {
        return assoc.db().scalar(QStringLiteral("SELECT count(*) FROM TESTZEILE WHERE Text LIKE 'b%'")).toInt();
    };
    reset();
    disk.count();
    ASSERT_TRUE(blockRun());
    const int operations = disk.operations();
    for (int n = 1; n <= operations; ++n) {
        SCOPED_TRACE(n);
        reset();
        assoc.ui.clearRecord();
        disk.failAt(n, test::FaultyDisk::IoError);
        const bool ok = blockRun();
        disk.off();
        assoc.reopen();
        EXPECT_EQ(changed() % 5, 0) << "a block was committed in part: " << changed();
        EXPECT_EQ(ok, changed() == 20);
        if (!ok) {
            EXPECT_EQ(assoc.ui.texts("error").value(0), kWriteError);
        }
    }
}

// The run protocol is part of a kept run: wherever the disk fails, the run is kept with its
// protocol and reported as done, or it is gone with its protocol and reported as failed.
TEST(RunScopeOnAFailingDisk, KeepsTheRunOnlyTogetherWithItsProtocol) {
    test::FaultyDisk disk;
    test::TestAssociation assoc;  // through the faulty disk
    assoc.db().exec(QStringLiteral("CREATE TABLE TESTZEILE (Nr INTEGER PRIMARY KEY, Text TEXT)"));
    auto oneRun = [&] {
        AppContext app = assoc.app();
        RunScope run(app, {.caption = QStringLiteral("Testlauf"), .clearProtocol = true, .errorContext = QStringLiteral("TESTZEILE")});
        try {
            for (int i = 1; i <= 10; ++i) {
                app.db.exec(QStringLiteral("INSERT INTO TESTZEILE VALUES (?, ?)"), {i, QString(3000, u'a')});
                if (!run.step()) return run.cancel();
            }
        } catch (const StorageError& e) {
            return run.fail(e);
        }
        run.protocol(QStringLiteral("10 Zeilen geschrieben"));
        return run.finish(QStringLiteral("Fertig."));
    };
    auto reset = [&] {
        Transaction tx(assoc.db());
        assoc.db().exec(QStringLiteral("DELETE FROM TESTZEILE"));
        RunProtocol(assoc.db()).clear();
        tx.commit();
    };
    reset();
    disk.count();
    ASSERT_TRUE(oneRun());
    const int operations = disk.operations();
    for (test::FaultyDisk::Fault fault : {test::FaultyDisk::Full, test::FaultyDisk::IoError}) {
        for (int n = 1; n <= operations; ++n) {
            SCOPED_TRACE(QStringLiteral("fault %1 at operation %2 of %3").arg(int(fault)).arg(n).arg(operations).toStdString());
            reset();
            assoc.ui.clearRecord();
            disk.failAt(n, fault);
            const bool ok = oneRun();
            disk.off();
            assoc.reopen();
            const int rows = assoc.db().scalar(QStringLiteral("SELECT count(*) FROM TESTZEILE")).toInt();
            const QStringList protocol = lines(assoc.db());
            if (ok) {
                EXPECT_EQ(rows, 10);
                EXPECT_EQ(protocol, QStringList{"10 Zeilen geschrieben"});
                EXPECT_EQ(assoc.ui.texts("error"), QStringList{});
                EXPECT_EQ(assoc.ui.texts("information"), QStringList{"Fertig."});
            } else {
                EXPECT_EQ(rows, 0);
                EXPECT_EQ(protocol, QStringList{});
                EXPECT_EQ(assoc.ui.texts("error").value(0), fault == test::FaultyDisk::Full ? kDiskFull : kWriteError);
                EXPECT_FALSE(assoc.ui.texts("information").contains(QStringLiteral("Fertig.")));
            }
        }
    }
}
