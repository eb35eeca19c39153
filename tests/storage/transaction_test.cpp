// The transaction model: the guard, nesting as savepoints, the dialog's transaction, block
// commits, and the pattern of a long run (RunScope).
#include "fresh_schema.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"
#include "storage/run_scope.h"
#include "storage/schema.h"
#include "storage/transaction.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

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
