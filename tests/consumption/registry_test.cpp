// The meter registry: designations and keys, creating, deleting and replacing meters with the
// garden flag and the counts in step, main meters and the settings of a kind.
#include "consumption/designation.h"
#include "consumption_fixture.h"

namespace plvx::test {
namespace {

using consumption::NewMeter;

// Each typed designation is shown with the text and key it gives. Blanks are dropped, at most one
// letter follows the digits (a blank stands in when there is none), and the digits are zero-padded
// to eleven, so a key is always twelve characters.
TEST(Designation, NormalizedAndKeyed) {
    struct Case {
        const char* typed;
        const char* text;  // "" = refused
        const char* key;
    };
    const std::vector<Case> cases{
        {"7", "7 ", "00000000007 "},
        {"7a", "7a", "00000000007a"},
        {"7ab", "7a", "00000000007a"},
        {" 1 2", "12 ", "00000000012 "},
        {"12AB", "12A", "00000000012A"},
        {"12345678901", "12345678901 ", "12345678901 "},
        {"1234567890AB", "1234567890A", "01234567890A"},
        {"123456789012", "", ""},  // with its blank 13 characters: does not fit
        {"   ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto d = consumption::normalizeDesignation(c.typed);
        // An empty expected text marks an input that must be refused.
        if (QString(c.text).isEmpty()) {
            EXPECT_FALSE(d.has_value());
            continue;
        }
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->text, c.text);
        EXPECT_EQ(d->key, c.key);
    }
    // The search key is the key's first eleven characters, with no letter or blank after them.
    EXPECT_EQ(consumption::searchKey("12"), "00000000012");
}

// At least two decimals and at most four are shown: 14525 units give "1,4525 €", and 14000 give
// "1,40 €" rather than "1,4000 €".
TEST(PriceClassText, ShortestWithTwoDecimals) {
    EXPECT_EQ(consumption::priceClassText(eur("1,45")), "1,45 €");
    EXPECT_EQ(consumption::priceClassText(eur("2")), "2,00 €");
    EXPECT_EQ(consumption::priceClassText(Money::fromUnits(14525)), "1,4525 €");
    EXPECT_EQ(consumption::priceClassText(Money::fromUnits(14000)), "1,40 €");
}

// Helpers for the registry tests: a refused creation with its messages, the garden's water meter
// flag, and a main meter's meter count.
class Registry : public ConsumptionTest {
protected:
    // Asserts that the creation was refused and joins every message shown, of any kind, with " |
    // ", so a second message would make the comparison fail.
    QString shownAfter(const NewMeter& m) {
        ui.clearRecord();
        const auto izn = consumption::createMeter(app, MeterKind::Water, m);
        EXPECT_FALSE(izn.has_value());
        QStringList all;
        for (const auto& s : ui.shown()) all << s.text;
        return all.join(" | ");
    }
    bool gardenFlag(const QString& gnr) {
        // Reads the flag directly from GARTEN, independent of the meter row.
        return db.scalar("SELECT Wasserzaehler FROM GARTEN WHERE GNr = ?", {gnr}).toBool();
    }
    int mainCount(int ihznr) {
        // Gives 0 for a main meter that cannot be loaded.
        return consumption::loadMainMeter(db, MeterKind::Water, ihznr).value_or(consumption::MainMeterData{}).Anzahl_Zaehler;
    }
};

// Each refusal case spoils one field of a valid meter and expects that field's message alone. Then
// the valid meter must write the meter, its annual initial reading, the garden flag and the main
// meter count together.
TEST_F(Registry, NewMeterChecksInOrderAndWritesMeterReadingAndFlagTogether) {
    const QString gnr = garden("5");
    const NewMeter good{"12", gnr, "31.12.2025", 3.5, eur("4"), 2, 0};
    // Copies the valid meter and applies one change, so every case differs from good in a single
    // field.
    auto with = [&](auto change) {
        NewMeter m = good;
        change(m);
        return m;
    };
    EXPECT_EQ(shownAfter(with([](auto& m) { m.designation = " "; })), "Bitte eine Zählernummer eingeben!");
    EXPECT_EQ(shownAfter(with([](auto& m) { m.designation = "123456789012"; })), consumption::designationTooLongText());
    EXPECT_EQ(shownAfter(with([](auto& m) { m.readingDate = ""; })), "Bitte ein Ablesedatum eingeben!");
    EXPECT_EQ(shownAfter(with([](auto& m) { m.readingDate = "02.03.2026"; })),
              "Ablesedatum darf nicht in der Zukunft liegen!");
    EXPECT_EQ(shownAfter(with([](auto& m) { m.reading.reset(); })), "Bitte einen Anfangszählerstand eingeben!");
    EXPECT_EQ(shownAfter(with([](auto& m) { m.reading = -1; })), "Zählerstand muß größer oder gleich Null sein!");
    EXPECT_EQ(shownAfter(with([](auto& m) { m.GNr.clear(); })), "Zähler muß einem Garten zugeordnet werden!");
    // No refused case wrote a meter or a reading.
    EXPECT_EQ(count("WASSERZAEHLER") + count("WZAEHLERSTAND"), 0);

    const auto izn = consumption::createMeter(app, MeterKind::Water, good);
    ASSERT_TRUE(izn);
    const auto m = consumption::loadMeter(db, MeterKind::Water, *izn);
    EXPECT_EQ(m->ZBez, "12 ");
    // Designation "12" is stored as "12 " with the key "00000000012 ".
    EXPECT_EQ(m->ZNr, "00000000012 ");
    EXPECT_EQ(m->HZNr, 1);
    EXPECT_EQ(m->VPreis, 2);
    EXPECT_EQ(m->Guthaben, eur("4"));
    const auto initial = consumption::lastReading(db, MeterKind::Water, *izn);
    // The initial reading is annual and belongs to the year of its reading date, 2025.
    EXPECT_EQ(initial->Art, "j");
    EXPECT_EQ(initial->Jahr, 2025);
    EXPECT_TRUE(gardenFlag(gnr));
    EXPECT_EQ(mainCount(1), 1);

    const QString other = garden("6");
    // The designation "12" is already taken, so it is refused even on another garden; a new
    // designation on garden 5 is refused because that garden already has a meter.
    EXPECT_EQ(shownAfter(with([&](auto& m) { m.GNr = other; })), "Zählernummer bereits vorhanden!");
    EXPECT_EQ(shownAfter(with([](auto& m) { m.designation = "13"; })), "Dem Garten ist bereits ein Zähler zugeordnet!");
}

// A settlement of the current year blocks deleting a meter, while older ones do not. Deletion only
// marks the meter: its garden and main meter are released, and its readings and settlements stay.
TEST_F(Registry, DeleteKeepsHistoryAndFreesGardenAndNumber) {
    settings("o", "1", 0);
    const int izn = gardenWithMeter(12);
    const QString gnr = consumption::loadMeter(db, MeterKind::Water, izn)->GNr;
    reading(izn, "31.12.2025", 3);
    // The standard settlement is created for 2026, the year named in the refusal below.
    const auto rnr = settle(izn, consumption::SettlementType::Std);
    ASSERT_TRUE(rnr);
    ui.clearRecord();
    EXPECT_FALSE(consumption::deleteMeter(app, MeterKind::Water, izn));
    EXPECT_EQ(ui.texts("error"), QStringList{"Es sind bereits Abrechnungen für 2026 vorhanden, löschen nicht möglich!"});

    // Settlements of earlier years do not hold the meter.
    db.exec("UPDATE WABRECHNUNG SET Jahr = 2025");
    ui.answerYesNo(true);
    // The confirmation is answered yes, so the deletion goes through.
    ASSERT_TRUE(consumption::deleteMeter(app, MeterKind::Water, izn));
    const auto gone = consumption::loadMeter(db, MeterKind::Water, izn);
    EXPECT_TRUE(gone->Geloescht);
    EXPECT_EQ(gone->GNr, "");
    EXPECT_EQ(gone->HZNr, 0);
    EXPECT_FALSE(gardenFlag(gnr));
    EXPECT_EQ(mainCount(1), 0);
    // Two readings remain, the initial one and 31.12.2025.
    EXPECT_EQ(count("WZAEHLERSTAND"), 2);
    EXPECT_EQ(count("WABRECHNUNG"), 1);

    // The same designation again, on the freed garden.
    const auto again = consumption::createMeter(app, MeterKind::Water, {"12", gnr, "31.12.2025", 0.0, Money(), 1, 0});
    ASSERT_TRUE(again);
    // The deleted row keeps its number, so the new meter gets the next one instead of reusing it,
    // even with the same designation and garden.
    EXPECT_EQ(*again, izn + 1);
}

TEST_F(Registry, ReplaceCarriesCreditAndTermsToTheSuccessor) {
    // The last argument, 2, returns as the successor's VPreis below.
    const int izn = gardenWithMeter(3, 0, MeterKind::Water, 2);
    const QString gnr = consumption::loadMeter(db, MeterKind::Water, izn)->GNr;
    ASSERT_TRUE(consumption::setCredit(app, MeterKind::Water, izn, eur("12,50")));
    ASSERT_TRUE(consumption::setFreeItems(app, MeterKind::Water, izn, "Plombe", eur("5"), "", Money()));
    // The successor takes the new designation, date and initial reading, and carries over credit,
    // price class, free items and garden.
    const auto successor = consumption::replaceMeter(app, MeterKind::Water, izn, "3a", "01.02.2026", 0.0);
    ASSERT_TRUE(successor);
    const auto m = consumption::loadMeter(db, MeterKind::Water, *successor);
    EXPECT_EQ(m->ZBez, "3a");
    EXPECT_EQ(m->Guthaben, eur("12,50"));
    EXPECT_EQ(m->VPreis, 2);
    EXPECT_EQ(m->TextInd1, "Plombe");
    EXPECT_EQ(m->GNr, gnr);
    EXPECT_TRUE(consumption::loadMeter(db, MeterKind::Water, izn)->Geloescht);
    // The old meter leaves main meter 1 and the successor joins it, so the count stays 1.
    EXPECT_EQ(mainCount(1), 1);

    // A refused successor leaves the old meter as it was.
    ui.clearRecord();
    // The empty designation is refused before the old meter is touched, so the successor is not
    // marked deleted.
    EXPECT_FALSE(consumption::replaceMeter(app, MeterKind::Water, *successor, "", "01.02.2026", 0.0));
    EXPECT_FALSE(consumption::loadMeter(db, MeterKind::Water, *successor)->Geloescht);
}

TEST_F(Registry, FreeItemsNeedTheirTexts) {
    const int izn = gardenWithMeter(1);
    ui.clearRecord();
    // Each amount needs its own text: item 1 has none in the first call, and item 2 has none in
    // the second, giving the two messages in that order.
    EXPECT_FALSE(consumption::setFreeItems(app, MeterKind::Water, izn, "", eur("1"), "", Money()));
    EXPECT_FALSE(consumption::setFreeItems(app, MeterKind::Water, izn, "a", eur("1"), "", eur("2")));
    EXPECT_EQ(ui.texts("information"), (QStringList{"Bitte Rechnungstext 1 pflegen!", "Bitte Rechnungstext 2 pflegen!"}));
}

TEST_F(Registry, MainMetersOfAKind) {
    const auto a = consumption::createMainMeter(app, MeterKind::Water, "12A", eur("50"));
    const auto b = consumption::createMainMeter(app, MeterKind::Water, "12B", eur("60"));
    ASSERT_TRUE(a && b);
    // Two new main meters of one kind get distinct numbers.
    EXPECT_NE(consumption::loadMainMeter(db, MeterKind::Water, *a)->HZNr,
              consumption::loadMainMeter(db, MeterKind::Water, *b)->HZNr);
    ui.clearRecord();
    // "12 A" normalizes to "12A", so it collides with the first main meter.
    EXPECT_FALSE(consumption::createMainMeter(app, MeterKind::Water, "12 A", Money()));
    EXPECT_EQ(ui.texts("error"), QStringList{"Zählernummer bereits vorhanden!"});

    // A meter moved to another main meter takes its count along; a main meter in use stays.
    const int izn = gardenWithMeter(1);
    ASSERT_TRUE(consumption::assignMainMeter(app, MeterKind::Water, izn, *a));
    EXPECT_EQ(mainCount(1), 0);
    EXPECT_EQ(mainCount(*a), 1);
    ui.clearRecord();
    // The moved meter now uses main meter a, so a cannot go while b, unused, can once confirmed.
    EXPECT_FALSE(consumption::deleteMainMeter(app, MeterKind::Water, *a));
    EXPECT_EQ(ui.texts("error"), QStringList{"Löschen nicht möglich: Es sind noch Wasserzaehler zugeordnet."});
    ui.answerOkCancel(true);
    EXPECT_TRUE(consumption::deleteMainMeter(app, MeterKind::Water, *b));

    // The last electricity main meter stays, although a water one exists and no meter uses it.
    ui.clearRecord();
    // Main meter 2 is the only electricity main meter; the minimum of one is counted per kind.
    EXPECT_FALSE(consumption::deleteMainMeter(app, MeterKind::Electricity, 2));
    EXPECT_EQ(ui.texts("error"), QStringList{"Löschen nicht möglich: Es muss mindestens ein Hauptzähler existieren."});
    const auto second = consumption::createMainMeter(app, MeterKind::Electricity, "2", Money());
    ASSERT_TRUE(second);
    ui.answerOkCancel(true);
    // With a second electricity main meter in place, 2 can be deleted.
    EXPECT_TRUE(consumption::deleteMainMeter(app, MeterKind::Electricity, 2));
}

TEST_F(Registry, AdvanceTermsAreExclusive) {
    consumption::MainMeterTerms t;
    t.advance = consumption::AdvanceRule::Percent;
    t.VorausPauschale = eur("20");
    ui.clearRecord();
    // The percent rule without a percentage is refused, even though a flat amount is given.
    EXPECT_FALSE(consumption::setMainMeterTerms(app, MeterKind::Water, 1, t));
    EXPECT_EQ(ui.texts("information"), QStringList{"Bitte Prozentzahl erfassen!"});
    t.VorausProzent = 40;
    // With 40 % set, the flat amount is cleared to zero, so only one advance rule is ever stored
    // and termsOf derives the percent rule back from it.
    ASSERT_TRUE(consumption::setMainMeterTerms(app, MeterKind::Water, 1, t));
    const auto m = consumption::loadMainMeter(db, MeterKind::Water, 1);
    EXPECT_EQ(m->VorausPauschale, Money());
    EXPECT_EQ(m->VorausProzent, 40);
    EXPECT_EQ(consumption::termsOf(*m).advance, consumption::AdvanceRule::Percent);
    t.Grundpreis = eur("-1");
    // A negative basic fee is refused.
    EXPECT_FALSE(consumption::setMainMeterTerms(app, MeterKind::Water, 1, t));
}

TEST_F(Registry, MethodAndPeriodChangeOnlyWithoutSettlements) {
    settings("o", "1", 0);
    // The default period of 2026 counts from the readings of 2024 and 2025; CurrentYear moves both
    // a year on, so Zaehler1 becomes 2025.
    const auto period = consumption::loadPeriod(db, MeterKind::Water, 2026);
    ASSERT_TRUE(period);
    EXPECT_EQ(period->Zaehler1, 2024);
    EXPECT_EQ(period->Zaehler2, 2025);
    ASSERT_TRUE(consumption::setMethodAndPeriod(app, MeterKind::Water, "p", consumption::PeriodChoice::CurrentYear));
    EXPECT_EQ(consumption::loadPeriod(db, MeterKind::Water, 2026)->Zaehler1, 2025);

    ASSERT_TRUE(consumption::setMethodAndPeriod(app, MeterKind::Water, "o", consumption::PeriodChoice::PreviousYear));
    const int izn = gardenWithMeter(1);
    reading(izn, "31.12.2025", 1);
    ASSERT_TRUE(settle(izn, consumption::SettlementType::Std));
    ui.clearRecord();
    // Once a settlement exists, the change is refused and the information names the method in use.
    EXPECT_FALSE(consumption::setMethodAndPeriod(app, MeterKind::Water, "s", consumption::PeriodChoice::PreviousYear));
    EXPECT_EQ(ui.texts("information"), QStringList{"Abrechnungsverfahren: Zählerabrechnung"});
}

}  // namespace
}  // namespace plvx::test
