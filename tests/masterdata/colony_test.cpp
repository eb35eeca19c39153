// Colonies: rows for the colony numbers in use, names and targets inside the dialog's edit, and the
// recalculation of areas and counts, each colony in a transaction of its own.
#include "garden_fixture.h"

#include "masterdata/colonies.h"
#include "storage/transaction.h"

using namespace plvx;
using namespace plvx::masterdata;

namespace {

using ColonyTest = test::GardenTest;

// The colony numbers in the order the list gives them.
std::vector<int> numbers(const std::vector<ColonyData>& colonies) {
    std::vector<int> n;
    for (const auto& c : colonies) n.push_back(c.KolonieNr);
    return n;
}

// Gardens in colonies 1, 2, 4 and 4 give one new row each for 1, 2 and 4, and the repeated 4 only
// once.
TEST_F(ColonyTest, OpeningCreatesARowForEveryColonyNumberInUse) {
    garden("1", 1);
    garden("2", 2);
    garden("3", 4);
    garden("4", 4);
    EXPECT_EQ(createMissingColonies(app), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(numbers(allColonies(db)), (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(createMissingColonies(app).empty());  // a second opening adds nothing
    EXPECT_EQ(count("KOLONIE"), 3);
}

// Colony 1 sums to 1200 + 1300 + 2400 = 4900 against a target of 5000, a difference of 100; colony
// 2 has only the lone garden.
TEST_F(ColonyTest, RecalculationSumsAreasAndCountsAndDropsEmptyColonies) {
    garden("1", 1, 1200);
    garden("2", 1, 1300);
    garden("3", 1, 2400);
    const QString lone = garden("9", 2, 500);
    createMissingColonies(app);
    ASSERT_TRUE(saveColony(app, 1, QStringLiteral("Am Wasserturm"), 5000));

    ASSERT_TRUE(recalculateColonies(app));
    const ColonyData c = *loadColony(db, 1);
    EXPECT_EQ(c.QMSumme, 4900);
    EXPECT_EQ(c.Differenz, 100);
    EXPECT_EQ(c.Gaerten, 3);
    // The recalculation date comes from the fixture's clock, in German form.
    EXPECT_EQ(c.BerDatum, QStringLiteral("01.03.2026"));
    EXPECT_EQ(c.Text, QStringLiteral("Am Wasserturm"));

    // The last garden of colony 2 goes: at the next recalculation the colony goes with it.
    ui.answerOkCancel(true);
    ASSERT_TRUE(deleteGarden(app, lone));
    // Deleting the garden leaves its colony's row until the next recalculation.
    EXPECT_EQ(numbers(allColonies(db)), (std::vector<int>{1, 2}));
    ASSERT_TRUE(recalculateColonies(app));
    EXPECT_EQ(numbers(allColonies(db)), (std::vector<int>{1}));
}

// Added as doubles, 0.1 + 0.2 is 0.30000000000000004; the sum keeps only the areas' decimals, so
// it equals 0.3 and the difference is exactly 0.0.
TEST_F(ColonyTest, AreaSumsKeepTheAreasDecimalsOnly) {
    garden("1", 1, 0.1);
    garden("2", 1, 0.2);
    createMissingColonies(app);
    ASSERT_TRUE(saveColony(app, 1, QString(), 0.3));
    ASSERT_TRUE(recalculateColonies(app));
    EXPECT_EQ(loadColony(db, 1)->QMSumme, 0.3);
    EXPECT_EQ(loadColony(db, 1)->Differenz, 0.0);
}

TEST_F(ColonyTest, AFailingColonyIsReportedAndTheOthersAreStillWritten) {
    garden("1", 1, 100);
    garden("2", 2, 200);
    garden("3", 3, 300);
    createMissingColonies(app);
    // The temporary trigger makes every update of colony 2 fail; it is gone after the reopen
    // below.
    db.exec("CREATE TEMP TRIGGER refuse2 BEFORE UPDATE ON KOLONIE WHEN NEW.KolonieNr = 2 "
            "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
    // The recalculation reports failure with one error and leaves no transaction open.
    EXPECT_FALSE(recalculateColonies(app));
    EXPECT_EQ(ui.texts("error"), QStringList{"Fehler beim Schreiben der Koloniedaten."});
    EXPECT_FALSE(db.inTransaction());
    // After a reopen, colonies 1 and 3 still hold their sums, so their own transactions were
    // committed, while colony 2 keeps the 0 gardens it was created with.
    assoc.reopen();
    storage::Database& fresh = assoc.db();
    EXPECT_EQ(loadColony(fresh, 1)->QMSumme, 100);
    EXPECT_EQ(loadColony(fresh, 2)->Gaerten, 0);
    EXPECT_EQ(loadColony(fresh, 3)->QMSumme, 300);
}

TEST_F(ColonyTest, EditsLiveInTheDialogsTransactionUntilOk) {
    garden("1", 1, 100);
    garden("2", 2, 200);
    createMissingColonies(app);
    {
        // begin opens the dialog's edit transaction; cancel rolls it back and confirm commits it.
        storage::DialogTransaction edit(db);
        edit.begin();  // "Bearbeiten"
        ASSERT_TRUE(saveColony(app, 1, QStringLiteral("Nord"), 1000));
        // A refused name leaves the earlier change of the edit alone.
        EXPECT_FALSE(saveColony(app, 2, QStringLiteral("Ein Name mit 21 Zeich"), 50));
        EXPECT_EQ(ui.texts("information"), QStringList{"Der Koloniename darf höchstens 20 Zeichen lang sein."});
        EXPECT_EQ(loadColony(db, 1)->Text, QStringLiteral("Nord"));
        edit.cancel();  // "Abbrechen"
    }
    EXPECT_EQ(loadColony(db, 1)->Text, QString());

    {
        // The recalculation called inside the open edit leaves it open and undoable.
        storage::DialogTransaction edit(db);
        edit.begin();
        ASSERT_TRUE(saveColony(app, 2, QStringLiteral("Süd"), 250));
        // Inside the open edit the recalculation commits nothing; the difference is 250 - 200 =
        // 50.
        ASSERT_TRUE(recalculateColonies(app));
        EXPECT_TRUE(db.inTransaction());
        EXPECT_EQ(loadColony(db, 2)->Differenz, 50);
        edit.cancel();
    }
    // The cancel also undid the recalculation, so the garden count is back to 0.
    EXPECT_EQ(loadColony(db, 2)->Text, QString());
    EXPECT_EQ(loadColony(db, 2)->Gaerten, 0);

    {
        storage::DialogTransaction edit(db);
        edit.begin();
        ASSERT_TRUE(saveColony(app, 2, QStringLiteral("Süd"), 250));
        // After confirm, the recalculation runs outside the edit and is written for good, as the
        // reopen shows.
        edit.confirm();  // the dialog keeps the targets before it recalculates
        ASSERT_TRUE(recalculateColonies(app));
    }
    assoc.reopen();
    const ColonyData south = *loadColony(assoc.db(), 2);
    EXPECT_EQ(south.Text, QStringLiteral("Süd"));
    EXPECT_EQ(south.Differenz, 50);
}

TEST_F(ColonyTest, StewardAndColoniesInUse) {
    garden("1", 5, 100);
    person(7, QStringLiteral("Krause"), QStringLiteral("Herbert"));
    // coloniesInUse lists colony 5 from its garden before its KOLONIE row exists.
    EXPECT_EQ(coloniesInUse(db).front().KolonieNr, 5);  // listed before its row exists
    createMissingColonies(app);
    EXPECT_EQ(loadColony(db, 5)->Obmann, QString());
    db.exec("UPDATE KOLONIE SET MNr = 7 WHERE KolonieNr = 5");
    // Once the colony points at person 7 through MNr, the steward reads as "Name, Vorname".
    EXPECT_EQ(coloniesInUse(db).front().Obmann, QStringLiteral("Krause, Herbert"));
}

}  // namespace
