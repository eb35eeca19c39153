// The consumption prints: selection and order of the reading list and the bills in their work
// fields, the refusals, and the PDFs read back with pdftotext.
#include "consumption/consumption_prints.h"
#include "prints_fixture.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"
#include "support/pdf_support.h"

using namespace plvx;
using namespace plvx::consumption;

namespace {

// Each test gets a fresh water association, so marks written by one test do not reach another.
class ReadingListTest : public ::testing::Test {
protected:
    test::ConsumptionFixture f{kindInfo(MeterKind::Water)};
};

TEST_F(ReadingListTest, SelectionsAndOrdersNumberTheMeters) {
    // key is a colony number for Kolonie, a main meter IZNr for Hauptzaehler, and unused
    // otherwise.
    struct Case {
        ReadingSelection selection;
        ReadingOrder order;
        int key;
        const char* expected;  // IZNr:ResInt in list order
    };
    const Case cases[] = {
        {ReadingSelection::Gesamt, ReadingOrder::Zaehlernummer, 0, "1:1,2:2,3:3,4:4"},
        // Colony 1 holds gardens 2 and 3, colony 2 gardens 1 and 4.
        {ReadingSelection::Gesamt, ReadingOrder::KolonieGarten, 0, "2:1,3:2,1:3,4:4"},
        {ReadingSelection::Gesamt, ReadingOrder::Garten, 0, "1:1,2:2,3:3,4:4"},
        // Adam, then both gardens of Weiß; garden 4 has no tenant and is not listed.
        {ReadingSelection::Gesamt, ReadingOrder::KolonieNameGarten, 0, "2:1,1:2,3:3"},
        // Colony 2: garden 4 without tenant keeps its mark and is listed at position 1.
        {ReadingSelection::Kolonie, ReadingOrder::KolonieNameGarten, 2, "1:1,4:1"},
        {ReadingSelection::Hauptzaehler, ReadingOrder::Zaehlernummer, 11, "3:1,4:2"},
        {ReadingSelection::Kolonie, ReadingOrder::Garten, 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.selection) << '/' << int(c.order));
        // The key reaches only the argument its selection uses; the other argument is 0.
        const int listed = numberReadingList(f.a.db(), f.kind, c.selection, c.order,
                                             c.selection == ReadingSelection::Kolonie ? c.key : 0,
                                             c.selection == ReadingSelection::Hauptzaehler ? c.key : 0);
        // The cases share one database, so an exact match also shows that numbering a list clears
        // the marks of the case before: meter 2, marked in the fourth case, is unmarked in the
        // fifth.
        EXPECT_EQ(f.readingListOrder(), QString::fromLatin1(c.expected));
        // The returned count must equal the listed entries: commas plus one, or 0 for an empty
        // list.
        EXPECT_EQ(listed, f.readingListOrder().isEmpty() ? 0 : int(f.readingListOrder().count(u',')) + 1);
    }
    // Electricity meters are never touched by the water list.
    EXPECT_EQ(f.a.db().scalar(QStringLiteral("SELECT count(*) FROM STROMZAEHLER")).toInt(), 0);
}

TEST_F(ReadingListTest, RefusalsAndHeading) {
    AppContext app = f.a.app();
    // The two callbacks supply the chosen colony and the chosen main meter; an empty optional
    // means nothing was chosen.
    const auto none = [] { return std::optional<int>(); };
    EXPECT_FALSE(readingList(app, f.kind, ReadingSelection::Kolonie, ReadingOrder::Garten, {none, none}));
    EXPECT_FALSE(readingList(app, f.kind, ReadingSelection::Hauptzaehler, ReadingOrder::Garten, {none, none}));
    // Colony 5 has no gardens, so this call is refused for lack of data rather than for lack of a
    // choice.
    EXPECT_FALSE(readingList(app, f.kind, ReadingSelection::Kolonie, ReadingOrder::Garten, {[] { return std::optional<int>(5); }, none}));
    // The three refusals are recorded in call order as information messages.
    EXPECT_EQ(f.a.ui.texts(QStringLiteral("information")),
              (QStringList{"Keine Kolonie ausgewählt.", "Kein Hauptzähler ausgewählt.", "Es sind keine Daten vorhanden!"}));

    // The heading names the colony by number and text, the year 2026 and the creation date
    // 01.03.2026.
    const auto colony = readingList(app, f.kind, ReadingSelection::Kolonie, ReadingOrder::Garten, {[] { return std::optional<int>(1); }, none});
    ASSERT_TRUE(colony);
    EXPECT_EQ(colony->parameter(QStringLiteral("P_Ueberschrift")),
              QStringLiteral("Wasser: Ableseliste Zählerstände   --  Kol.: 1 ( Am Bach ) --  für 2026   erstellt am 01.03.2026"));
    // Main meter 10 appears in the heading under its designation H1.
    const auto main = readingList(app, kindInfo(MeterKind::Water), ReadingSelection::Hauptzaehler, ReadingOrder::Garten,
                                  {none, [] { return std::optional<int>(10); }});
    ASSERT_TRUE(main);
    EXPECT_EQ(main->parameter(QStringLiteral("P_Ueberschrift")),
              QStringLiteral("Wasser: Ableseliste Zählerstände   --  Hauptzähler H1  --   für 2026   erstellt am 01.03.2026"));
    EXPECT_EQ(main->parameter(QStringLiteral("P_Vereinsname")), QStringLiteral("KGV Am Bach e.V."));
}

class BillsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Weiß has two settlements (gardens 1 and 3), Adam one; the interim one is not a bill.
        weiss1 = f.settlement({.znr = 1, .pnr = 1, .rbetrag = "78,54"});
        adam = f.settlement({.znr = 2, .pnr = 2});
        weiss3 = f.settlement({.znr = 3, .pnr = 1});
        interim = f.settlement({.znr = 4, .pnr = 2, .typ = "ZwV"});
    }
    // Runs bills() for 2025 and returns the marks it left. The chooser records the candidates it
    // is offered and picks weiss3; these are checked only after the single-print order.
    QString orderOf(BillOrder order) {
        AppContext app = f.a.app();
        const auto r = bills(app, f.kind, 2025, order, [this](const QList<BillCandidate>& c) {
            offered = c;
            return std::optional<int>(weiss3);
        });
        EXPECT_TRUE(r);
        return f.billOrder();
    }
    test::ConsumptionFixture f{kindInfo(MeterKind::Water)};
    int weiss1 = 0, adam = 0, weiss3 = 0, interim = 0;
    QList<BillCandidate> offered;
};

TEST_F(BillsTest, EverySettlementOfAPersonIsNumberedOnce) {
    // Builds the expected "RNr:position" list, numbering the given ids from 1, so {5, 2} gives
    // "5:1,2:2".
    const auto expect = [&](std::initializer_list<int> rnrs) {
        QStringList out;
        int pos = 0;
        for (int r : rnrs) out << QStringLiteral("%1:%2").arg(r).arg(++pos);
        return out.join(u',');
    };
    // By name, Adam precedes Weiß; by postcode, 12345 precedes 99999, so Weiß's two settlements
    // come first.
    EXPECT_EQ(orderOf(BillOrder::NameVorname), expect({adam, weiss1, weiss3}));
    EXPECT_EQ(orderOf(BillOrder::Postleitzahl), expect({weiss1, weiss3, adam}));
    // Colony 1: garden 2 (Adam), garden 3 (Weiß, with her other settlement next to it).
    EXPECT_EQ(orderOf(BillOrder::KolonieGarten), expect({adam, weiss1, weiss3}));
    // A single print marks only the chosen settlement, at position 1.
    EXPECT_EQ(orderOf(BillOrder::Einzeldruck), expect({weiss3}));
    ASSERT_EQ(offered.size(), 3);  // meter order, interim settlement left out
    EXPECT_EQ(offered[0].rnr, weiss1);
    // Candidates carry the meter designation with its trailing blank.
    EXPECT_EQ(offered[0].meter, QStringLiteral("1 "));
    EXPECT_EQ(offered[2].rnr, weiss3);
}

TEST_F(BillsTest, ParametersAndRefusals) {
    AppContext app = f.a.app();
    const auto r = bills(app, f.kind, 2025, BillOrder::NameVorname);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->report, kBillReport);
    // P_Zahljahr is the year after the settlement year: 2025 gives 2026.
    EXPECT_EQ(r->parameter(QStringLiteral("P_Zahljahr")), QStringLiteral("2026"));
    EXPECT_EQ(r->parameter(QStringLiteral("P_Absender")), QStringLiteral("KGV Am Bach, Weg 1, 12345 Bachdorf"));

    // A year with nothing but an interim settlement has no bills, and the marks stay as they were.
    f.settlement({.znr = 1, .pnr = 1, .typ = "ZwN", .year = 2023});
    // 2023 holds only the ZwN settlement and 2024 holds nothing, so both calls are refused.
    EXPECT_FALSE(bills(app, f.kind, 2023, BillOrder::NameVorname));
    EXPECT_FALSE(bills(app, f.kind, 2024, BillOrder::NameVorname));
    EXPECT_EQ(f.a.ui.texts(QStringLiteral("information")),
              (QStringList{"Es sind keine Abrechnungsdaten vorhanden!", "Es sind keine Abrechnungsdaten vorhanden!"}));
    // The refusals leave the marks of the first run in place.
    EXPECT_EQ(f.billOrder(), QStringLiteral("%1:1,%2:2,%3:3").arg(adam).arg(weiss1).arg(weiss3));

    EXPECT_FALSE(settlementOverview(app, f.kind, 2024));
    EXPECT_FALSE(consumptionOverview(app, f.kind, 2025));
    // The recorded messages accumulate over the test; mid(2) skips the two bill refusals above.
    EXPECT_EQ(f.a.ui.texts(QStringLiteral("information")).mid(2),
              (QStringList{"Keine Abrechnungsdaten vorhanden.", "2 Keine Vergleichsdaten vorhanden."}));
    // Five years run down from 2026; 2026, 2024 and 2022 are listed although they hold no
    // settlements here.
    EXPECT_EQ(settlementOverviewYears(app), (QList<int>{2026, 2025, 2024, 2023, 2022}));
}

// Both layout files, read back from the PDFs.
class PrintPdfTest : public ::testing::TestWithParam<QChar> {
protected:
    // ensureReportFiles places the layout files under startDir before any PDF is written from
    // them.
    void SetUp() override {
        test::guiApp();
        reports::ensureReportFiles(f.a.paths().startDir);
    }
    // Writes r to out.pdf in the association directory and returns the path. A failed write fails
    // the test with the recorded errors, and pages receives the page count when it is given.
    QString write(const reports::ReportRequest& r, int* pages = nullptr) {
        reports::ReportEngine engine(f.a.paths().reportsDir(), f.a.ui, f.a.clock);
        const QString file = f.a.paths().associationDir() + QStringLiteral("/out.pdf");
        EXPECT_TRUE(engine.writePdf(r, file, pages)) << f.a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
        return file;
    }
    // The parameter letter selects the kind: 'w' for water and 's' for electricity, as the
    // instance names show.
    test::ConsumptionFixture f{*kindInfoOf(QString(GetParam()))};
};

TEST_P(PrintPdfTest, BillsOneLetterPerSettlement) {
    // The ids of these two readings become Stand_Alt and Stand_Neu below. The figures trace as
    // 110.4 − 100.0 = 10.4; 10.4 × 1.50 = 15.60; 15.60 + 33.33 = 48.93 net; 7 % of that is 3.43,
    // giving 52.36 gross; 26.18 is half of it, and 52.36 + 26.18 = 78.54.
    const int alt = f.reading(1, "01.10.2024", 100.0);
    const int neu = f.reading(1, "01.10.2025", 110.4);
    // 10.4 at 1.50 with a basic fee share of 33.33, 7 % tax and a 50 % advance.
    storage::insertRow(f.a.db(), f.kind.settlementTable,
                       {{"ZNr", 1}, {"ZNrSort", f.sortKey(1)}, {"PNr", 1}, {"RTyp", "Std"}, {"Jahr", 2025},
                        {"RDatum", "15.01.2026"}, {"Bezeichnung", "Abrechnung 2025"}, {"Anrede", "Frau"},
                        {"Stand_Alt", alt}, {"Stand_Neu", neu}, {"VerbrTage", 365}, {"Verbrauch", 10.4},
                        {"VerbrSumme", 10.4}, {f.kind.unitPriceField, storage::mv(test::eur("1,50"))},
                        {"NVerbrBetrag", storage::mv(test::eur("15,60"))}, {f.kind.basicFeeField, storage::mv(test::eur("33,33"))},
                        {"NettoBetrag", storage::mv(test::eur("48,93"))}, {"ProzentS", 7.0},
                        {"AnteilSteuer", storage::mv(test::eur("3,43"))}, {"BruttoBetrag", storage::mv(test::eur("52,36"))},
                        {"Voraus", storage::mv(test::eur("26,18"))}, {"RBetrag", storage::mv(test::eur("78,54"))}});
    // Two more bills, for Weiß's meter 3 and Adam's meter 2, make three letters in all, with
    // Adam's first by name.
    f.settlement({.znr = 3, .pnr = 1, .rbetrag = "12,00"});
    f.settlement({.znr = 2, .pnr = 2, .rbetrag = "5,00"});
    // a name as long as real ones are: the letterhead has the line's whole width for it
    const QString longName = QStringLiteral("Kleingärtnerverein \"Gartenfreunde Nord\" Bachdorf e.V.");
    // Replaces the fixture's name so that each page's first line can be checked against it.
    storage::updateRows(f.a.db(), QStringLiteral("VEREIN"), {{"Name", longName}}, QStringLiteral("1 = 1"), {});
    AppContext app = f.a.app();
    const auto r = bills(app, f.kind, 2025, BillOrder::NameVorname);
    ASSERT_TRUE(r);
    int pages = 0;
    const QStringList text = test::pdfPages(write(*r, &pages));
    ASSERT_EQ(pages, 3);
    ASSERT_EQ(text.size(), 3);
    EXPECT_TRUE(text[0].contains(QStringLiteral("Udo Adam"))) << text[0].toStdString();
    // The first squeezed line of every page must be the full association name.
    for (const QString& page : text) EXPECT_EQ(test::squeezedLines(page).value(0), longName) << page.toStdString();
    const QStringList weiss = test::squeezedLines(text[1]);
    // The consumption unit follows the kind: cbm for water, kWh for electricity.
    const QString unit = GetParam() == u'w' ? QStringLiteral("cbm") : QStringLiteral("kWh");
    for (const QString& line : QStringList{QStringLiteral("Eva Weiß"), QStringLiteral("KGV Am Bach, Weg 1, 12345 Bachdorf"),
                                QStringLiteral("Zählerstand am 01.10.2025 110,40"), QStringLiteral("Zählerstand am 01.10.2024 100,00"),
                                QStringLiteral("Verbrauch 10,40 ") + unit + QStringLiteral(" zu 1,5000 € 15,60 €"),
                                QStringLiteral("Anteil Grundpreis 33,33 €"), QStringLiteral("Umsatzsteuer 7,0 % 3,43 €"),
                                QStringLiteral("Bruttobetrag 52,36 €"), QStringLiteral("Vorauszahlung 2026 26,18 €"),
                                QStringLiteral("Rechnungsbetrag 78,54 €")})
        EXPECT_TRUE(weiss.join(u'\n').contains(line)) << line.toStdString() << "\n" << weiss.join(u'\n').toStdString();
    // The third letter is Weiß's second bill, for meter 3.
    EXPECT_TRUE(test::squeezedLines(text[2]).contains(QStringLiteral("Rechnungsbetrag 12,00 €"))) << text[2].toStdString();
}

TEST_P(PrintPdfTest, ListsAndOverviews) {
    AppContext app = f.a.app();
    f.reading(1, "01.10.2025", 100.5);  // last year's reading for the list of 2026
    // Meter 2 has only a 2024 reading, and Adam's line in the 2026 list below shows none.
    f.reading(2, "01.10.2024", 50.0);
    f.consumption(1, 2024, 8.0);
    f.consumption(1, 2025, 10.5);
    f.consumption(2, 2025, 3.25);

    // Gesamt needs no choice, so the callbacks are left empty.
    const auto list = readingList(app, f.kind, ReadingSelection::Gesamt, ReadingOrder::KolonieNameGarten, {});
    ASSERT_TRUE(list);
    QStringList lines = test::squeezedLines(test::pdfText(write(*list)));
    // Adam's line ends at the name without a reading, and Weiß's ends with meter 1's 100,50;
    // Adam's must come first.
    const int adam = int(lines.indexOf(QRegularExpression(QStringLiteral("^1 2 1 2 Adam, Udo$"))));
    const int weiss = int(lines.indexOf(QRegularExpression(QStringLiteral("^2 1 2 1 Weiß, Eva 100,50$"))));
    EXPECT_GE(adam, 0) << lines.join(u'\n').toStdString();
    EXPECT_GT(weiss, adam) << lines.join(u'\n').toStdString();
    // Three meters are listed, because garden 4 has no tenant.
    EXPECT_TRUE(lines.contains(QStringLiteral("3 Zähler")));

    const auto overview = consumptionOverview(app, f.kind, 2025);
    ASSERT_TRUE(overview);
    lines = test::squeezedLines(test::pdfText(write(*overview)));
    // For Weiß's meter 1 the line shows reading 100,50, consumption 8,00 in 2024 and 10,50 in
    // 2025, and the change 10.50 − 8.00 = 2,50.
    EXPECT_TRUE(lines.contains(QStringLiteral("1 1 Weiß, Eva 100,50 8,00 10,50 2,50"))) << lines.join(u'\n').toStdString();
    // The total counts four meters; 8,00 is the 2024 sum and 13,75 is 10.50 + 3.25 for 2025.
    EXPECT_TRUE(lines.contains(QStringLiteral("4 Zähler 8,00 13,75"))) << lines.join(u'\n').toStdString();

    // Unlike in the bills, the interim settlement counts here: two settlements, net 10.00 + 1.00 =
    // 11,00 and amounts 11.90 + 1.19 = 13,09.
    f.settlement({.znr = 2, .pnr = 2, .verbrauch = 3.25, .netto = "10,00", .rbetrag = "11,90"});
    f.settlement({.znr = 4, .pnr = 2, .typ = "ZwV", .netto = "1,00", .rbetrag = "1,19"});
    const auto settlements = settlementOverview(app, f.kind, 2025);
    ASSERT_TRUE(settlements);
    lines = test::squeezedLines(test::pdfText(write(*settlements)));
    EXPECT_TRUE(lines.contains(QStringLiteral("2 Abrechnungen 3,25 3,25 0,00 11,00 0,00 0,00 0,00 0,00 13,09"))) << lines.join(u'\n').toStdString();
}

// Runs each PDF test once per kind, naming the instances Wasser and Strom.
INSTANTIATE_TEST_SUITE_P(Kinds, PrintPdfTest, ::testing::Values(QChar(u'w'), QChar(u's')),
                         [](const auto& info) { return info.param == u'w' ? std::string("Wasser") : std::string("Strom"); });

}  // namespace
