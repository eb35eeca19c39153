// Persons of a run in blocks of savepoints: a failing person leaves nothing and the others stay,
// wherever in a block the failure falls.
#include "billing/item_blocks.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace plvx;

namespace {

TEST(ItemBlocks, AFailingItemIsUndoneAloneAndEveryOtherStaysOnce) {
    auto db = storage::Database::open(QStringLiteral(":memory:"), storage::Database::Mode::CreateNew);
    db->exec(QStringLiteral("CREATE TABLE t (i INTEGER)"));
    storage::Transaction run(*db);
    const int n = 2 * billing::kItemsPerBlock + 5;
    // One failure in the first block after a write of its own, one throwing at the end of the
    // second, one in the short last block.
    const std::set<int> failing{3, 2 * billing::kItemsPerBlock - 1, n - 2};
    std::vector<int> ticks(size_t(n), 0), failed;
    int pending = 0, kept = 0;
    const billing::ItemOutcome out = billing::runInBlocks(
        *db, n,
        [&](int i) {
            db->exec(QStringLiteral("INSERT INTO t VALUES (?)"), {i});
            pending += i;
            if (i == 2 * billing::kItemsPerBlock - 1) throw storage::StorageError(QStringLiteral("voll"));
            return !failing.count(i);
        },
        [&](bool stays) {
            if (stays) kept += pending;
            pending = 0;
        },
        [&](int i) { failed.push_back(i); },
        [&](int i) {
            ++ticks[size_t(i)];
            return true;
        });
    run.commit();

    EXPECT_EQ(out.done, n - 3);
    EXPECT_EQ(out.errors, 3);
    EXPECT_FALSE(out.cancelled);
    EXPECT_EQ(failed, (std::vector<int>(failing.begin(), failing.end())));
    EXPECT_EQ(ticks, std::vector<int>(size_t(n), 1));
    int expected = 0;
    QStringList rows;
    for (int i = 0; i < n; ++i)
        if (!failing.count(i)) {
            expected += i;
            rows << QString::number(i);
        }
    EXPECT_EQ(kept, expected);
    QStringList stored;
    for (const auto& r : db->select(QStringLiteral("SELECT i FROM t ORDER BY rowid"))) stored << r.text("i");
    EXPECT_EQ(stored, rows);
}

TEST(ItemBlocks, AbbrechenKeepsWhatIsDoneAndStops) {
    auto db = storage::Database::open(QStringLiteral(":memory:"), storage::Database::Mode::CreateNew);
    db->exec(QStringLiteral("CREATE TABLE t (i INTEGER)"));
    int tried = 0;
    const billing::ItemOutcome out = billing::runInBlocks(
        *db, 200,
        [&](int i) {
            ++tried;
            db->exec(QStringLiteral("INSERT INTO t VALUES (?)"), {i});
            return i != 5;
        },
        [](bool) {}, [](int) {}, [](int i) { return i < 9; });
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(out.done, 9);
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 9);
    // The block up to the failure ran twice, nothing after the stop ran at all.
    EXPECT_EQ(tried, 6 + 10);
}

}  // namespace
