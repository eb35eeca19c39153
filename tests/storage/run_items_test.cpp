// Items of a run each whole or not at all, in blocks of savepoints: a failing item leaves nothing
// and the others stay, wherever in a block the failure falls; "Abbrechen" keeps what is done.
#include "common/scripted_interaction.h"
#include "storage/run_scope.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace plvx;
using namespace plvx::storage;

namespace {

class RunItems : public ::testing::Test {
protected:
    void SetUp() override { db.exec(QStringLiteral("CREATE TABLE t (i INTEGER)")); }
    QStringList stored() {
        QStringList out;
        for (const auto& r : db.select(QStringLiteral("SELECT i FROM t ORDER BY rowid"))) out << r.text("i");
        return out;
    }

    test::TestAssociation assoc;
    Database& db = assoc.db();
    ScriptedInteraction& ui = assoc.ui;
    AppContext app = assoc.app();
};

TEST_F(RunItems, AFailingItemIsUndoneAloneAndEveryOtherStaysOnce) {
    const int n = 2 * kItemsPerBlock + 5;
    // One failure in the first block after a write of its own, one throwing at the end of the
    // second, one in the short last block.
    const std::set<int> failing{3, 2 * kItemsPerBlock - 1, n - 2};
    std::vector<int> failed;
    int pending = 0, kept = 0;
    ItemOutcome out;
    {
        RunScope run(app, {.caption = QStringLiteral("Posten")});
        run.progress(QStringLiteral("Buchen"), n, 1);
        out = run.eachItem(
            n,
            [&](int i) {
                db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {i});
                pending += i;
                if (i == 2 * kItemsPerBlock - 1) throw StorageError(QStringLiteral("voll"));
                return !failing.count(i);
            },
            [&](bool stays) {
                if (stays) kept += pending;
                pending = 0;
            },
            [&](int i) { failed.push_back(i); });
        ASSERT_TRUE(run.finish());
    }

    EXPECT_EQ(out.done, n - 3);
    EXPECT_EQ(out.errors, 3);
    EXPECT_FALSE(out.cancelled);
    EXPECT_EQ(failed, (std::vector<int>(failing.begin(), failing.end())));
    // Every item moved the bar once, in order.
    std::vector<int> updates, everyItem;
    for (const auto& p : ui.progress())
        if (p.kind == QLatin1String("update")) updates.push_back(p.value);
    for (int i = 1; i <= n; ++i) everyItem.push_back(i);
    EXPECT_EQ(updates, everyItem);
    int expected = 0;
    QStringList rows;
    for (int i = 0; i < n; ++i)
        if (!failing.count(i)) {
            expected += i;
            rows << QString::number(i);
        }
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(stored(), rows);
}

TEST_F(RunItems, AbbrechenKeepsWhatIsDoneAndStops) {
    ui.cancelProgressAfter(10);  // "Abbrechen" with the tenth item
    int tried = 0;
    ItemOutcome out;
    {
        RunScope run(app, {.caption = QStringLiteral("Posten")});
        run.progress(QStringLiteral("Buchen"), 200, 1);
        out = run.eachItem(
            200,
            [&](int i) {
                ++tried;
                db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {i});
                return i != 5;
            },
            [](bool) {}, [](int) {});
        ASSERT_TRUE(run.finish());
    }
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(out.done, 9);
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(stored().size(), 9);
    // The block up to the failure ran twice, nothing after the stop ran at all.
    EXPECT_EQ(tried, 6 + 10);
}

// A run inside another is a phase of its window: one window, closed once by the outer run.
TEST_F(RunItems, ANestedRunSharesTheWindowOfTheRunAroundIt) {
    {
        RunScope outer(app, {.caption = QStringLiteral("Außen")});
        outer.progress(QStringLiteral("Vorbereiten"), 0);
        {
            RunScope phase(app, {.transaction = false});
            phase.phase(QStringLiteral("Innen"), QStringLiteral("Posten"), 2, 1);
            ASSERT_TRUE(phase.stepItem());
            ASSERT_TRUE(phase.stepItem());
        }
        ASSERT_TRUE(outer.finish());
    }
    QStringList kinds;
    for (const auto& p : ui.progress()) kinds << p.kind + u':' + p.caption;
    EXPECT_EQ(kinds, (QStringList{"start:Außen", "start:Innen", "update:", "update:", "end:"}));
    EXPECT_FALSE(ui.busy());
}

}  // namespace
