// Gardens: the number rule, creating and changing a garden, the delete refusals, display mode,
// the tenant search and the overviews.
#include "garden_fixture.h"

#include "masterdata/garden_number.h"
#include "storage/program_status.h"

using namespace plvx;
using namespace plvx::masterdata;
using Shown = ScriptedInteraction::Shown;

namespace {

using GardenTest = test::GardenTest;

struct NumberCase {
    const char* typed;
    const char* GBez;
    const char* GNr;
};

// Each case pairs typed text with the designation GBez and the ten-character key GNr that
// gardenNumberFor must derive. Trailing blanks are dropped, and a suffix past the first letter is
// cut: "12ab" gives "12a". A number without a letter gets a blank in the suffix place: "7" gives
// designation "7 " and key "000000007 ". An inner blank stays in the key, so "7 b" is padded with
// only seven zeros.
TEST(GardenNumber, DesignationAndKeyFromTheTypedText) {
    for (const NumberCase& c : {
             NumberCase{"7", "7 ", "000000007 "},
             NumberCase{"7a", "7a", "000000007a"},
             NumberCase{"7 b", "7 b", "00000007 b"},  // the inner blank costs the key one zero
             NumberCase{"12ab", "12a", "000000012a"},
             NumberCase{"12AB  ", "12A", "000000012A"},
             NumberCase{"abc", "a", "000000000a"},
             NumberCase{"12-", "12- ", "00000012- "},
             NumberCase{"123456789", "123456789 ", "123456789 "},
             // ten characters ending in a digit: the field's width takes the blank again
             NumberCase{"1234567890", "1234567890", "1234567890"},
         }) {
        // The typed text is streamed into every failure message so a failing row of the table
        // names itself.
        const auto n = gardenNumberFor(QString::fromUtf8(c.typed));
        ASSERT_TRUE(n.has_value()) << c.typed;
        EXPECT_EQ(n->GBez, QString::fromUtf8(c.GBez)) << c.typed;
        EXPECT_EQ(n->GNr, QString::fromUtf8(c.GNr)) << c.typed;
    }
    // Text that is null or only blanks gives no number at all, so callers must check the optional.
    EXPECT_FALSE(gardenNumberFor(QString()).has_value());
    EXPECT_FALSE(gardenNumberFor(QStringLiteral("   ")).has_value());
}

// The expected order is the plain string order of the keys. "000000007 " comes before "000000007a"
// because a blank sorts before a letter, and both come before "000000012a". "00000007 b" comes
// last because its eighth character is '7', while the others have '0' there.
TEST_F(GardenTest, GardensSortByNumberThenSuffix) {
    for (const char* typed : {"7 b", "12ab", "7", "7a"}) garden(QString::fromUtf8(typed));
    QStringList order;
    for (const auto& e : listGardens(db)) order << e.garden.GBez;
    EXPECT_EQ(order, (QStringList{"7 ", "7a", "12a", "7 b"}));
}

// Every case starts from a garden that would pass (colony 1, area 300), changes one thing and
// expects no key and exactly one message. "7  " is refused as taken because the trailing blanks
// are dropped before the key is formed, so it clashes with the "7" made above. "12345678901" has
// eleven characters against the limit of ten.
TEST_F(GardenTest, CreateRefusesBadInputAndWritesNothing) {
    garden(QStringLiteral("7"));
    struct Case {
        QString typed;
        std::function<void(GardenData&)> change;
        QString message;
        QString kind = QStringLiteral("information");  // a taken number is refused as an error
    };
    const auto keep = [](GardenData&) {};
    const std::vector<Case> cases{
        {"", keep, "Bitte die Gartennummer eingeben!"},
        {"   ", keep, "Bitte die Gartennummer eingeben!"},
        {"12345678901", keep, "Die Gartennummer darf höchstens 10 Zeichen lang sein."},
        {"7  ", keep, "Die Garten Nr. 7 ist bereits vorhanden.", "error"},
        {"8", [](GardenData& g) { g.Kolonie = 0; }, "Kolonienummer eingeben!"},
        {"8", [](GardenData& g) { g.Kolonie = 40000; }, "Die Kolonienummer muss zwischen 1 und 32767 liegen."},
        {"8", [](GardenData& g) { g.Pachtpreis = 5; }, "Bitte Pachtpreis 1 bis 4 wählen."},
        {"8", [](GardenData& g) { g.WGBerechnung = "x"; }, "Wohnentgelt: bitte pauschal (p) oder qm-abhängig (q) wählen."},
        {"8", [](GardenData& g) { g.Grundflaeche = -1; }, "Eine Fläche darf nicht negativ sein."},
        {"8", [](GardenData& g) { g.GrundPauschal = Money::fromCents(-1); }, "Ein Pauschalbetrag darf nicht negativ sein."},
    };
    for (const Case& c : cases) {
        // The record is cleared so each case is checked against its own message only.
        ui.clearRecord();
        GardenData g;
        g.Kolonie = 1;
        g.Flaeche = 300;
        c.change(g);
        EXPECT_FALSE(createGarden(app, c.typed, g).has_value()) << c.message.toStdString();
        EXPECT_EQ(ui.shown(), (std::vector<Shown>{{c.kind, c.message}})) << c.message.toStdString();
    }
    // Only the garden from the first line remains, so none of the refused calls left a row behind.
    EXPECT_EQ(count("GARTEN"), 1);
}

// The charges are created through createGarden, read back as raw columns, then changed through
// updateGarden and loadGarden. Untouched amounts must survive the change exactly.
TEST_F(GardenTest, StoresAndChangesTheChargesExactly) {
    GardenData g;
    g.Kolonie = 3;
    g.Flaeche = 412.5;
    g.Pachtpreis = 2;
    g.WGBerechnung = kLumpSum;
    g.Wohnpauschal = *Money::parse(QStringLiteral("1.234,56"));
    g.GBerechnung = kPerArea;
    g.Grundflaeche = 250.25;
    const auto gnr = createGarden(app, QStringLiteral("15"), g);
    ASSERT_EQ(gnr, QStringLiteral("000000015 "));
    // Money in ten-thousandths, flags false until a tenancy or a meter sets them.
    const auto row = db.selectOne("SELECT * FROM GARTEN WHERE GNr = ?", {*gnr});
    // "1.234,56" is read with a decimal comma as 1234.56. In ten-thousandths that is 1234.56 ×
    // 10000 = 12345600.
    EXPECT_EQ(row->integer("Wohnpauschal"), 12345600);
    EXPECT_EQ(row->integer("GrundPauschal"), 0);
    EXPECT_EQ(row->real("Grundflaeche"), 250.25);
    // A fresh garden has neither a tenancy nor a meter, so both flags start at 0.
    EXPECT_EQ(row->integer("Paechter"), 0);
    EXPECT_EQ(row->integer("Wasserzaehler"), 0);
    EXPECT_EQ(row->text("GBez"), QStringLiteral("15 "));

    GardenData changed = *loadGarden(db, *gnr);
    changed.Pachtpreis = 4;
    changed.GBez = QStringLiteral("99");  // never written: a number does not change
    changed.GBerechnung = kLumpSum;
    changed.GrundPauschal = Money::fromCents(4711);
    // updateGarden writes the charges but keeps the stored designation, as the check on GBez below
    // shows.
    ASSERT_TRUE(updateGarden(app, changed));
    const GardenData stored = *loadGarden(db, *gnr);
    EXPECT_EQ(stored.Pachtpreis, 4);
    EXPECT_EQ(stored.GBez, QStringLiteral("15 "));
    EXPECT_EQ(stored.GrundPauschal, Money::fromCents(4711));
    // The lump sum given at creation is unchanged: 123456 cents, the same amount as 12345600
    // ten-thousandths.
    EXPECT_EQ(stored.Wohnpauschal, Money::fromCents(123456));
}

// gardenFromTexts fills a GardenData from field texts and picks each billing kind from what was
// given. A lump sum alone gives "p", an area gives "q", an explicit "Q" wins over a given lump sum
// and is stored lower-case, and nothing given leaves the kind empty. Pachtpreis is 1 when no text
// is given for it.
TEST_F(GardenTest, ValuesFromTextsFollowWhatWasGiven) {
    using Texts = QMap<QString, QString>;
    const Texts base{{"Kolonie", "2"}, {"Flaeche", "400,5"}};
    // The base texts are copied, then overridden or extended by extra, because QMap::insert
    // replaces the value of a key that already exists.
    auto with = [&base](Texts extra) {
        Texts t = base;
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) t.insert(it.key(), it.value());
        return t;
    };
    struct Case {
        Texts texts;
        const char* wg;
        const char* g;
    };
    for (const Case& c : {Case{base, "", ""},
                          Case{with({{"Wohnpauschal", "25,00"}}), "p", ""},
                          Case{with({{"Wohnflaeche", "24.5"}, {"Grundflaeche", "400"}}), "q", "q"},
                          Case{with({{"Wohnpauschal", "10"}, {"WGBerechnung", "Q"}}), "q", ""}}) {
        const auto g = gardenFromTexts(c.texts, ui);
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->WGBerechnung, QString::fromUtf8(c.wg));
        EXPECT_EQ(g->GBerechnung, QString::fromUtf8(c.g));
        EXPECT_EQ(g->Flaeche, 400.5);
        EXPECT_EQ(g->Pachtpreis, 1);
    }
    struct Refusal {
        Texts texts;
        const char* message;
    };
    // Each refusal must give exactly one information message and no value. Both a missing and a
    // non-numeric colony are refused, and "1.234,5" is not taken as an area even though "24.5" is
    // accepted above. With both Grundflaeche and GrundPauschal given, the kind is ambiguous and is
    // asked for.
    for (const Refusal& r : {Refusal{{{"Flaeche", "400"}}, "Kolonienummer eingeben!"},
                             Refusal{{{"Kolonie", "2a"}, {"Flaeche", "400"}}, "Die Kolonienummer '2a' ist keine ganze Zahl."},
                             Refusal{{{"Kolonie", "2"}}, "Bitte die Fläche des Gartens eingeben."},
                             Refusal{with({{"Flaeche", "1.234,5"}}), "Fläche: '1.234,5' ist keine gültige Fläche."},
                             Refusal{with({{"Wohnpauschal", "12,5x"}}), "'12,5x' ist kein gültiger Betrag!"},
                             Refusal{with({{"Pachtpreis", "fünf"}}), "Bitte Pachtpreis 1 bis 4 wählen."},
                             Refusal{with({{"Grundflaeche", "24"}, {"GrundPauschal", "10"}}),
                                     "öffentl. rechtl. Lasten: bitte pauschal (p) oder qm-abhängig (q) wählen."}}) {
        ui.clearRecord();
        EXPECT_FALSE(gardenFromTexts(r.texts, ui).has_value()) << r.message;
        EXPECT_EQ(ui.texts("information"), QStringList{QString::fromUtf8(r.message)});
    }
}

// One garden gets all three obstacles, and they are removed one by one to prove the order in which
// they are reported. Only when none is left does deleteGarden ask, and it deletes only on OK.
TEST_F(GardenTest, DeleteRefusalsComeInOrderTenantWaterElectricity) {
    const QString gnr = garden(QStringLiteral("7"));
    tenancy(1, gnr);
    meter("WASSERZAEHLER", 1, gnr);
    meter("STROMZAEHLER", 1, gnr);
    // Each attempt clears the record, expects a refusal with exactly one message and returns its
    // text. It returns an empty string when nothing was shown, so the comparison fails instead of
    // crashing.
    auto refusal = [&] {
        ui.clearRecord();
        EXPECT_FALSE(deleteGarden(app, gnr));
        EXPECT_EQ(ui.shown().size(), 1u);
        return ui.shown().empty() ? QString() : ui.shown().front().text;
    };
    EXPECT_EQ(refusal(), QStringLiteral("Garten ist Pächter zugeordnet, löschen nicht möglich!"));
    db.exec("DELETE FROM PAECHTER");
    // The tenancy row and the garden's flag are both cleared, so neither can block the next
    // attempt.
    db.exec("UPDATE GARTEN SET Paechter = 0");
    EXPECT_EQ(refusal(), QStringLiteral("Garten ist Wasserzähler zugeordnet, löschen nicht möglich!"));
    // As the meter registry deletes a meter: flag off, the meter kept as deleted.
    db.exec("UPDATE GARTEN SET Wasserzaehler = 0");
    db.exec("UPDATE WASSERZAEHLER SET Geloescht = 1");
    EXPECT_EQ(refusal(), QStringLiteral("Garten ist Stromzähler zugeordnet, löschen nicht möglich!"));
    db.exec("UPDATE GARTEN SET Stromzaehler = 0");
    db.exec("UPDATE STROMZAEHLER SET Geloescht = 1");

    ui.clearRecord();
    ui.answerOkCancel(false);
    EXPECT_FALSE(deleteGarden(app, gnr));
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"confirmOkCancel", "Garten wirklich löschen?\nGarten 7"}}));
    EXPECT_EQ(count("GARTEN"), 1);
    ui.answerOkCancel(true);
    EXPECT_TRUE(deleteGarden(app, gnr));
    // Counting through the reopened association checks that the delete outlasts the current
    // connection, not only that it is visible inside it.
    assoc.reopen();
    EXPECT_EQ(assoc.db().scalar("SELECT COUNT(*) FROM GARTEN").toInt(), 0);
}

// Both gardens have their flag left false while a tenancy or meter row exists. Each delete is
// still refused, so the check reads the rows and not only the flags.
TEST_F(GardenTest, ATenancyOrMeterRowStopsTheDeleteEvenWithItsFlagOutOfStep) {
    const QString a = garden(QStringLiteral("1"));
    const QString b = garden(QStringLiteral("2"));
    tenancy(1, a, /*flag=*/false);
    meter("STROMZAEHLER", 1, b, /*flag=*/false);
    EXPECT_FALSE(deleteGarden(app, a));
    EXPECT_FALSE(deleteGarden(app, b));
    EXPECT_EQ(ui.texts("error"), (QStringList{"Garten ist Pächter zugeordnet, löschen nicht möglich!",
                                              "Garten ist Stromzähler zugeordnet, löschen nicht möglich!"}));
    EXPECT_EQ(count("GARTEN"), 2);
}

// After enterDisplayMode, create, update and delete each refuse with the display-mode text, and
// nothing is written. The area keeps the value the fixture stored, not the 999 set on the copy.
TEST_F(GardenTest, DisplayModeShowsOnly) {
    const QString gnr = garden(QStringLiteral("7"));
    EXPECT_FALSE(gardenDisplayMode(db));
    enterDisplayMode();
    EXPECT_TRUE(gardenDisplayMode(db));
    GardenData g = *loadGarden(db, gnr);
    g.Flaeche = 999;
    EXPECT_FALSE(createGarden(app, QStringLiteral("8"), g).has_value());
    EXPECT_FALSE(updateGarden(app, g));
    EXPECT_FALSE(deleteGarden(app, gnr));
    EXPECT_EQ(ui.texts("information"), QStringList(3, storage::displayModeText()));
    EXPECT_EQ(count("GARTEN"), 1);
    EXPECT_EQ(loadGarden(db, gnr)->Flaeche, 300);
}

TEST_F(GardenTest, CurrencyFollowsTheBillingYear) {
    // The currency depends only on the billing year kept in PROGRAMMSTATUS: 2001 gives "DM" and
    // 2002 gives "€".
    db.exec("UPDATE PROGRAMMSTATUS SET Jahresrechnung = 2001");
    EXPECT_EQ(gardenCurrency(db), QStringLiteral("DM"));
    db.exec("UPDATE PROGRAMMSTATUS SET Jahresrechnung = 2002");
    EXPECT_EQ(gardenCurrency(db), QStringLiteral("€"));
}

// The tenant list keeps partners (key "e") but leaves out applicants ("b") and deleted persons.
// The typed search matches a name prefix without regard to case, and "o" finds the name starting
// with Ö. No match gives nullopt silently. A partner has no garden, and both the search and the
// click refuse it, each with its own message.
TEST_F(GardenTest, TenantListSearchAndClick) {
    const QString seven = garden(QStringLiteral("7"));
    const QString twelve = garden(QStringLiteral("12"));
    person(1, QStringLiteral("Özdemir"), QStringLiteral("Ali"));
    person(2, QStringLiteral("Bauer"), QStringLiteral("Eva"), QStringLiteral("e"));  // partner, no garden
    person(3, QStringLiteral("Arndt"), QStringLiteral("Jan"), QStringLiteral("b"));  // applicant: not listed
    person(4, QStringLiteral("Adler"), QStringLiteral("Udo"), QStringLiteral("a"), /*deleted=*/true);
    person(5, QStringLiteral("zander"), QStringLiteral("Kai"));
    tenancy(1, seven);
    tenancy(5, twelve);

    const auto list = tenantList(db);
    QStringList names;
    for (const auto& e : list) names << e.Name;
    EXPECT_EQ(names, (QStringList{"Bauer", "Özdemir", "zander"}));  // German order: Ö with O, case ignored

    EXPECT_EQ(gardenOfTypedName(list, QStringLiteral("o"), ui), seven);
    EXPECT_EQ(gardenOfTypedName(list, QStringLiteral("Z"), ui), twelve);
    EXPECT_EQ(gardenOfTypedName(list, QStringLiteral("zz"), ui), std::nullopt);
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(gardenOfTypedName(list, QStringLiteral("B"), ui), std::nullopt);
    EXPECT_EQ(gardenOfTenant(list.front(), ui), std::nullopt);
    EXPECT_EQ(ui.texts("information"),
              (QStringList{"keine Garten Nr. , weil Partner vom Pächter", "kein aktives Mitglied"}));

    const auto gardens = listGardens(db);
    // The first garden by key is "7", and the garden list carries its tenant's name.
    EXPECT_EQ(gardens.front().tenantName, QStringLiteral("Özdemir"));
}

// Each colony appears once, in ascending order, with the lowest key among its gardens. Colony 1
// holds "7" and "7a", and "000000007 " wins because a blank sorts before 'a'. gardensOfColony
// lists that colony's gardens in the same key order.
TEST_F(GardenTest, ColonyOverviewGivesEachColonyWithItsLowestGarden) {
    garden(QStringLiteral("12"), 2);
    garden(QStringLiteral("7a"), 1);
    garden(QStringLiteral("7"), 1);
    garden(QStringLiteral("3"), 4);
    std::vector<std::pair<int, QString>> overview;
    for (const auto& e : colonyOverview(db)) overview.emplace_back(e.Kolonie, e.firstGNr);
    EXPECT_EQ(overview, (std::vector<std::pair<int, QString>>{{1, "000000007 "}, {2, "000000012 "}, {4, "000000003 "}}));
    QStringList first;
    for (const auto& g : gardensOfColony(db, 1)) first << g.GBez;
    EXPECT_EQ(first, (QStringList{"7 ", "7a"}));
}

}  // namespace
