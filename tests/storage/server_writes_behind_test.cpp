// A run on the server sends its writes without waiting for each answer and draws its numbers in
// blocks. What must hold: a read sees every write sent before it, a failed write fails what next
// waits (and never commits), an item whose write fails behind is undone alone, and numbers stay
// unique with another program drawing in between. These run on the test cluster only.

#include "storage/number_allocation.h"
#include "storage/association_database.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"
#include "support/server_engine.h"
#include "support/test_support.h"

#include <set>

using namespace plvx;
using namespace plvx::storage;

namespace {

void colony(Database& db, int nr) { insertRow(db, QStringLiteral("KOLONIE"), {{"KolonieNr", nr}, {"Text", QStringLiteral("Anlage")}}); }

int colonies(Database& db) { return db.scalar(QStringLiteral("SELECT count(*) FROM KOLONIE")).toInt(); }

}  // namespace

TEST(ServerWritesBehind, AReadSeesTheWritesAndAFailedOneFailsTheCommitKeepingNothing) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::TestAssociation a;
    Database& db = a.db();
    db.sendWritesBehind(true);
    {
        Transaction tx(db);
        for (int nr = 1; nr <= 5; ++nr) colony(db, nr);
        EXPECT_EQ(colonies(db), 5);
        updateRows(db, QStringLiteral("KOLONIE"), {{"Text", QStringLiteral("Wiese")}}, QStringLiteral("KolonieNr > ?"), {3});
        EXPECT_EQ(db.changes(), 2);
        colony(db, 6);
        // The doubled key is not answered here: the write went behind.
        EXPECT_NO_THROW(colony(db, 3));
        colony(db, 7);
        try {
            tx.commit();
            ADD_FAILURE() << "a transaction with a failed write was committed";
        } catch (const StorageError& e) {
            const QString text = e.messages().join(u' ');
            EXPECT_TRUE(text.contains(QStringLiteral("kolonie_pkey"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("INSERT INTO"))) << text.toStdString();
        }
    }
    db.sendWritesBehind(false);
    EXPECT_EQ(colonies(db), 0);
    colony(db, 1);
    EXPECT_EQ(colonies(db), 1);
}

TEST(ServerWritesBehind, AnItemWhoseWriteFailsBehindIsUndoneAloneAndTheRunKeepsTheOthers) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::TestAssociation a;
    colony(a.db(), 100);
    auto app = a.app();
    std::vector<int> failed;
    {
        RunScope run(app, {.caption = QStringLiteral("Kolonien")});
        ASSERT_TRUE(run.started());
        // Item 6 writes a key that is there already; its failure is answered behind the item.
        const ItemOutcome out = run.eachItem(
            10, [&](int i) { colony(a.db(), i == 6 ? 100 : i + 1); return true; }, [](bool) {},
            [&](int i) { failed.push_back(i); });
        EXPECT_EQ(out.done, 9);
        EXPECT_EQ(out.errors, 1);
        EXPECT_TRUE(run.finish());
    }
    EXPECT_EQ(failed, std::vector<int>{6});
    EXPECT_EQ(colonies(a.db()), 10);
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT count(*) FROM KOLONIE WHERE KolonieNr = 7")).toInt(), 0);
}

TEST(ServerWritesBehind, ARunDrawsItsNumbersInBlocksAnotherProgramBetweenAndTheRestGoesBack) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::TestAssociation a;
    auto other = openAssociationDatabase(a.paths());
    auto app = a.app();
    const QString table = QStringLiteral("BUCHUNG"), field = QStringLiteral("BNr");
    std::vector<int> mine;
    int theirs = 0;
    {
        RunScope run(app, {.caption = QStringLiteral("Buchen")});
        ASSERT_TRUE(run.started());
        for (int i = 0; i < 3; ++i) mine.push_back(nextNumber(a.db(), table, field));
        // The run holds 2 … 17 (its second question reserved 16): the other program draws past them.
        theirs = nextNumber(*other, table, field);
        for (int i = 0; i < 20; ++i) mine.push_back(nextNumber(a.db(), table, field));
        EXPECT_TRUE(run.finish());
    }
    EXPECT_EQ(std::vector<int>(mine.begin(), mine.begin() + 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(theirs, 18);
    std::set<int> all(mine.begin(), mine.end());
    all.insert(theirs);
    EXPECT_EQ(all.size(), mine.size() + 1) << "a number was drawn twice";
    // The run's last block (19 … 50) was used up to 24; nobody drew since, so 25 is next again.
    EXPECT_EQ(mine.back(), 24);
    EXPECT_EQ(nextNumber(*other, table, field), 25);
    // No lock of the numbering is left with either program.
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = "
                                           "1347179609")).toInt(), 0);
}

TEST(ServerWritesBehind, AConnectionLostWithWritesOutIsToldAsSuchAndKeepsNothing) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::TestAssociation a;
    auto other = openAssociationDatabase(a.paths());
    const QVariant pid = other->scalar(QStringLiteral("SELECT pg_backend_pid()"));
    other->sendWritesBehind(true);
    try {
        Transaction tx(*other);
        for (int nr = 1; nr <= 300; ++nr) {
            colony(*other, nr);
            // The server ends the session while writes are out, as a network or a restart would.
            if (nr == 150) a.db().exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
        }
        tx.commit();
        ADD_FAILURE() << "the broken connection went unnoticed";
    } catch (const StorageError& e) {
        EXPECT_TRUE(e.connectionLost()) << e.messages().join(u' ').toStdString();
    }
    EXPECT_EQ(colonies(a.db()), 0);
}
