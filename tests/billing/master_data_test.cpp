// Prices, contributions, invoice texts and individual amounts of the billing year.
#include "billing/billing_year.h"
#include "billing/contributions.h"
#include "billing/individual_amounts.h"
#include "billing/invoice_texts.h"
#include "billing/prices.h"
#include "billing_fixture.h"
#include "storage/program_status.h"

using namespace plvx;
using namespace plvx::billing;

namespace {

using test::eur;

// Worked cases: 12.34567 keeps four significant digits as 12.35; 0.0123456 gives 0.0123 because
// the four-decimal limit comes first; 9.99996 carries to 10.0; 0.00005 rounds up to 0.0001 and
// 0.00004 down to 0.
TEST(PriceRounding, FourSignificantDigitsAtMostFourDecimals) {
    const std::pair<double, double> cases[] = {
        {12.34567, 12.35}, {0.123456, 0.1235}, {0.33333, 0.3333}, {123.456, 123.5}, {0.0123456, 0.0123},
        {1.23456, 1.235},  {9.99996, 10.0},    {0.00004, 0.0},    {0.00005, 0.0001}, {2.5, 2.5},
        {1234.56, 1235.0}, {0.0, 0.0},         {1.00005, 1.0},    {0.12345, 0.1235},
    };
    for (const auto& [in, out] : cases) EXPECT_DOUBLE_EQ(roundPrice(in), out) << in;
}

TEST(PriceRounding, TypedPricesAndTheirText) {
    // Prices are typed with a decimal comma; empty text reads as 0, and a second comma gives no
    // value at all.
    EXPECT_EQ(parsePrice(QStringLiteral("0,3333")), 0.3333);
    EXPECT_EQ(parsePrice(QStringLiteral("")), 0.0);
    EXPECT_FALSE(parsePrice(QStringLiteral("1,2,3")).has_value());
    // The price text always has four decimals, so 0.125 shows as 0,1250.
    EXPECT_EQ(priceText(0.125), QStringLiteral("0,1250"));
}

class MasterDataTest : public test::BillingTest {};

TEST_F(MasterDataTest, PricesAreRoundedWhenPostedAndRefusedInDisplayMode) {
    // Rounding happens on saving: 12.34567 is stored as 12.35 and 123.456 as 123.5, while 0.125
    // already fits and stays.
    LeasePrices p;
    p.Pachtpreis = {0.33333, 12.34567, 0.123456, 1.0};
    p.Wohnpreis = 123.456;
    p.Grundsteuerpreis = 0.125;
    ASSERT_TRUE(savePrices(app, p));
    const LeasePrices stored = loadPrices(db);
    EXPECT_EQ(stored.Pachtpreis[0], 0.3333);
    EXPECT_EQ(stored.Pachtpreis[1], 12.35);
    EXPECT_EQ(stored.Pachtpreis[2], 0.1235);
    EXPECT_EQ(stored.Wohnpreis, 123.5);
    EXPECT_EQ(stored.Grundsteuerpreis, 0.125);
    // The save leaves no transaction open.
    EXPECT_FALSE(db.inTransaction());

    enterDisplayMode();
    p.Pachtpreis[0] = 9;
    // In display mode the save is refused with the display-mode text, and the stored price keeps
    // its old value.
    EXPECT_FALSE(savePrices(app, p));
    EXPECT_EQ(ui.texts("information"), QStringList{storage::displayModeText()});
    EXPECT_EQ(loadPrices(db).Pachtpreis[0], 0.3333);
}

TEST_F(MasterDataTest, ContributionsPerFeeKeyWithoutTheKeyFreeOfFees) {
    QStringList keys;
    for (const auto& c : listContributions(db)) keys << c.Kennzeichen;
    EXPECT_EQ(keys, (QStringList{"a", "f", "e", "b"}));  // by Nummer, "-" hidden

    Contribution a = *contributionOf(db, "a");
    a.BeitragLand = eur("12,50");
    a.BeitragVerein = eur("40");
    a.Beitrag1 = eur("3");
    ASSERT_TRUE(saveContribution(app, a));
    const auto stored = contributionOf(db, "a");
    EXPECT_EQ(stored->BeitragLand, eur("12,50"));
    EXPECT_EQ(stored->BeitragVerein, eur("40"));
    EXPECT_EQ(stored->Beitrag1, eur("3"));
    // A contribution left unset is stored as an empty Money.
    EXPECT_EQ(stored->Beitrag2, Money());

    Contribution none;
    none.Kennzeichen = "-";
    // The key "-" is not in the list, and saving it is refused with the unknown-key message.
    EXPECT_FALSE(saveContribution(app, none));
    EXPECT_EQ(ui.texts("information"), QStringList{"Unbekannter Beitragsschlüssel: -"});

    ui.clearRecord();
    enterDisplayMode();
    a.BeitragVerein = eur("99");
    EXPECT_FALSE(saveContribution(app, a));
    EXPECT_EQ(ui.texts("information"), QStringList{storage::displayModeText()});
    EXPECT_EQ(contributionOf(db, "a")->BeitragVerein, eur("40"));
}

TEST_F(MasterDataTest, ContributionNamesGetTheirDefaults) {
    // Opening stores "Beitr.1", the names dialog "Beitr. 1": both as the association knows them.
    ContributionNames n = ensureContributionNames(app);
    // On opening, missing names are filled with "Beitrag 1" and "Beitr.1".
    EXPECT_EQ(n.TextBeitrag1, QStringLiteral("Beitrag 1"));
    EXPECT_EQ(n.KurztextBeitrag1, QStringLiteral("Beitr.1"));
    EXPECT_EQ(loadContributionNames(db).KurztextBeitrag2, QStringLiteral("Beitr.2"));

    // The second and third fields are left empty, so they take the dialog's defaults: "Beitr. 1"
    // with a space and "Beitrag 2".
    ASSERT_TRUE(saveContributionNames(app, {QStringLiteral("Wasserumlage"), QString(), QString(), QStringLiteral("Str.")}));
    n = loadContributionNames(db);
    EXPECT_EQ(n.TextBeitrag1, QStringLiteral("Wasserumlage"));
    EXPECT_EQ(n.KurztextBeitrag1, QStringLiteral("Beitr. 1"));
    EXPECT_EQ(n.TextBeitrag2, QStringLiteral("Beitrag 2"));
    EXPECT_EQ(n.KurztextBeitrag2, QStringLiteral("Str."));
    // A name present on opening stays.
    EXPECT_EQ(ensureContributionNames(app).TextBeitrag1, QStringLiteral("Wasserumlage"));
}

TEST_F(MasterDataTest, TextBlocksAreCreatedInTheirOrderWithThePaymentWordingAndBlankLinesStoredEmpty) {
    db.exec("DELETE FROM RECHNUNGSTEXT");
    // Starting from an empty table, five blocks are made in the order a, u, l, b, z, each with
    // kTextBlockLines lines.
    const auto blocks = ensureTextBlocks(app);
    QStringList codes, names;
    for (const auto& b : blocks) {
        codes << b.Kennzeichen;
        names << b.Bezeichnung;
        EXPECT_EQ(b.lines.size(), kTextBlockLines);
        // the payment texts come with their wording, the others empty
        EXPECT_EQ(b.lines[0].isEmpty(), !isPaymentBlock(b.Kennzeichen)) << b.Kennzeichen.toStdString();
    }
    EXPECT_EQ(codes, (QStringList{"a", "u", "l", "b", "z"}));
    EXPECT_EQ(names, (QStringList{"Anlagen", "Überweisung", "Lastschrift", "Barzahlung", "Unterzeichner"}));
    EXPECT_EQ(blocks[1].lines[0], QStringLiteral("Bitte überweisen Sie {Betrag} bis zum {Fälligkeit}"));
    EXPECT_FALSE(db.inTransaction());
    // A second call finds the blocks and adds none.
    EXPECT_EQ(ensureTextBlocks(app).size(), 5u);  // not twice
    EXPECT_EQ(count("RECHNUNGSTEXT"), 5);

    // A line of spaces is stored empty, as the raw Zeile2 field shows, and the date 1.4.26 is
    // stored as 01.04.2026.
    ASSERT_TRUE(saveTextBlock(app, "u", {"Bitte überweisen Sie bis 31.03.", "   ", "Danke"}, "1.4.26"));
    const auto u = textBlocks(db, year)[1];
    EXPECT_EQ(u.lines[0], QStringLiteral("Bitte überweisen Sie bis 31.03."));
    EXPECT_TRUE(field("RECHNUNGSTEXT", "Zeile2", "Kennzeichen = 'u'", {}).toString().isEmpty());
    EXPECT_EQ(u.lines[2], QStringLiteral("Danke"));
    EXPECT_EQ(u.Termin, QStringLiteral("01.04.2026"));

    // a date that is none is refused and nothing of the block is posted
    EXPECT_FALSE(saveTextBlock(app, "u", {"anders"}, "31.02.2026"));
    // Exactly one message is shown for the invalid date, and both the lines and the Termin keep
    // their earlier values.
    EXPECT_EQ(ui.texts("error").size() + ui.texts("information").size(), 1);
    EXPECT_EQ(textBlocks(db, year)[1].lines[0], QStringLiteral("Bitte überweisen Sie bis 31.03."));
    EXPECT_EQ(textBlocks(db, year)[1].Termin, QStringLiteral("01.04.2026"));

    enterDisplayMode();
    EXPECT_FALSE(saveTextBlock(app, "u", {"anders"}));
    EXPECT_EQ(textBlocks(db, year)[1].lines[0], QStringLiteral("Bitte überweisen Sie bis 31.03."));
}

// An association of before has four blocks a year: the cash text is added when the window opens,
// and an empty payment text shows the wording the letter prints in its place.
TEST_F(MasterDataTest, AYearOfFourBlocksGainsTheCashTextAndEmptyPaymentTextsShowTheShippedWording) {
    db.exec("DELETE FROM RECHNUNGSTEXT");
    for (const char* code : {"a", "u", "l", "z"})
        storage::insertRow(db, "RECHNUNGSTEXT", {{"Kennzeichen", code}, {"Bezeichnung", code}, {"Jahr", year}});
    db.exec("UPDATE RECHNUNGSTEXT SET Zeile1 = 'Bitte zahlen Sie bis zum 31.03.' WHERE Kennzeichen = 'u'");
    // The block b is added at the fourth place, between l and z, with its cash wording.
    const auto blocks = ensureTextBlocks(app);
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[3].Kennzeichen, QStringLiteral("b"));
    EXPECT_EQ(blocks[3].lines[0], QStringLiteral("Bitte zahlen Sie {Betrag} bis zum {Fälligkeit} bar beim"));
    EXPECT_EQ(shownLines(blocks[1]), blocks[1].lines);  // the association's own text stays
    EXPECT_TRUE(blocks[2].lines[0].isEmpty());           // stored empty …
    // The stored line stays empty, but shownLines fills in the direct-debit wording and keeps the
    // full number of lines.
    EXPECT_EQ(shownLines(blocks[2])[0], QStringLiteral("SEPA-Lastschrift: Wir ziehen {Betrag} am {Fälligkeit} ein."));
    EXPECT_EQ(shownLines(blocks[2]).size(), kTextBlockLines);
    EXPECT_TRUE(shownLines(blocks[0])[0].isEmpty());  // enclosures have no wording of their own
}

TEST_F(MasterDataTest, WorkTextsMustNotBeEmpty) {
    // An empty text is refused first, then a heading made only of spaces, each with its own
    // message; the stored text keeps its default.
    EXPECT_FALSE(saveWorkTexts(app, {QString(), QStringLiteral("GA")}));
    EXPECT_FALSE(saveWorkTexts(app, {QStringLiteral("Gemeinschaftsstunden"), QStringLiteral("  ")}));
    EXPECT_EQ(ui.texts("information"), (QStringList{"Bitte geben Sie einen Rechnungstext für Gemeinschaftsarbeit ein!",
                                                    "Bitte geben Sie ein Überschrift für Gemeinschaftsarbeit ein!"}));
    EXPECT_EQ(loadWorkTexts(db).TextGemArbeit, QStringLiteral("Gemeinschaftsarbeit"));
    ASSERT_TRUE(saveWorkTexts(app, {QStringLiteral("Gemeinschaftsstunden"), QStringLiteral("GemStd")}));
    EXPECT_EQ(loadWorkTexts(db).KurztextGemArbeit, QStringLiteral("GemStd"));
}

TEST_F(MasterDataTest, IndividualAmountsOfMembersOnly) {
    const int m = person(1, "Adler", "Anna");
    // The second person is made with "b" as an extra argument; saving amounts for this person
    // fails below with an error.
    const int b = person(2, "Bewerber", "Bert", "b");
    IndividualAmounts a;
    a.TextInd[0] = QStringLiteral("Schlüssel");
    a.BetragInd[0] = eur("15");
    a.TextInd[4] = QStringLiteral("Gutschrift");
    // A negative amount is accepted and stored as it is.
    a.BetragInd[4] = eur("-5,50");
    ASSERT_TRUE(saveIndividualAmounts(app, m, a));
    const auto stored = loadIndividualAmounts(db, m);
    EXPECT_EQ(stored->TextInd[0], QStringLiteral("Schlüssel"));
    EXPECT_EQ(stored->BetragInd[4], eur("-5,50"));

    EXPECT_FALSE(saveIndividualAmounts(app, b, a));
    EXPECT_EQ(ui.texts("error"), QStringList{"Die Daten konnten nicht gesichert werden."});

    ui.clearRecord();
    enterDisplayMode();
    a.BetragInd[0] = eur("1");
    // In display mode the save is refused and the first amount stays at 15.
    EXPECT_FALSE(saveIndividualAmounts(app, m, a));
    EXPECT_EQ(ui.texts("information"), QStringList{storage::displayModeText()});
    EXPECT_EQ(loadIndividualAmounts(db, m)->BetragInd[0], eur("15"));
}

}  // namespace
