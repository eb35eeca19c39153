// The report engine against poppler's reading of the PDFs it writes: pages break with their
// headers repeated, page numbers and sums are right, German text survives, and every refusal
// names its cause and writes no file.
#include "common/clock.h"
#include "common/scripted_interaction.h"
#include "support/pdf_support.h"
#include "reports/report_engine.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

using namespace plvx;
using namespace plvx::reports;
using plvx::test::pdfPageCount;
using plvx::test::pdfPages;
using plvx::test::squeezedLines;

namespace {

// A4 portrait, top and bottom margin 10, page header 20, page footer 10, column header 7:
// 240 mm for rows of 5 mm, so exactly 48 rows fit on a page.
const char* kListLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<reports>
  <connection name="RvTC_Test" table="T"/>
  <report name="RepListe">
    <page size="A4" orientation="portrait" left="20" top="10" right="15" bottom="10"/>
    <font family="DejaVu Sans" size="9"/>
    <pageheader height="20">
      <text y="0" h="6">{P_Verein}</text>
      <text y="8" h="8" size="13" bold="true">{P_Ueberschrift}</text>
    </pageheader>
    <pagefooter height="10">
      <text y="4" h="5" align="right">Seite {page()} von {pages()}</text>
    </pagefooter>
    <data connection="RvTC_Test">
      <header height="7" bold="true">
        <text x="0" w="30">Spaltenkopf</text>
        <text x="100" w="40" align="right">Betrag</text>
      </header>
      <row height="5">
        <text x="0" w="60">{Name}</text>
        <text x="100" w="40" align="right">{Betrag|money}</text>
      </row>
      <footer height="8">
        <text x="0" w="60">Summe aus {count()} Zeilen</text>
        <text x="100" w="40" align="right">{sum(Betrag)|money}</text>
      </footer>
    </data>
  </report>
</reports>
)";

// Each test gets a fresh temporary start directory with Bin/Reports for the layouts, an in-memory
// database with table T, and a clock fixed at 1 March 2026. Members are built in declaration
// order, so dir, ui and clock exist before engine's initializer calls reportsDir() and takes ui
// and clock.
class ReportEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApp();
        // The engine reads layout files from this folder, and writeLayout writes into it.
        ASSERT_TRUE(QDir().mkpath(reportsDir()));
        // A new in-memory database per test means rows never carry over between tests.
        db = storage::Database::open(QStringLiteral(":memory:"), storage::Database::Mode::CreateNew);
        db->exec(QStringLiteral("CREATE TABLE T (Nr INTEGER, Name TEXT, Gruppe INTEGER, Betrag INTEGER, Flaeche REAL)"));
    }
    QString reportsDir() const { return dir.path(QStringLiteral("Bin/Reports")); }
    QString out(const QString& name = QStringLiteral("out.pdf")) const { return dir.path(name); }
    void writeLayout(const QString& file, const QString& xml) {
        test::writeTextFile(QDir(reportsDir()).filePath(file), xml);
    }
    // Betrag is stored as cents × 100, so 101 cents go in as 10100; Flaeche defaults to 0.
    void addRow(int nr, const QString& name, int gruppe, qint64 cents, double flaeche = 0) {
        db->exec(QStringLiteral("INSERT INTO T VALUES (?, ?, ?, ?, ?)"),
                 {nr, name, gruppe, QVariant::fromValue<qlonglong>(cents * 100), flaeche});
    }
    // Builds a request for RepListe in RvP_Test.rav, with RvTC_Test bound to all rows in Nr order
    // and both parameters the page header needs. Tests change the report or the binding on the
    // copy they get.
    ReportRequest listRequest() {
        ReportRequest r;
        r.file = QStringLiteral("RvP_Test.rav");
        r.report = QStringLiteral("RepListe");
        r.bindQuery(QStringLiteral("RvTC_Test"), *db, QStringLiteral("SELECT * FROM T ORDER BY Nr"));
        r.setParameter(QStringLiteral("P_Verein"), QStringLiteral("Gartenfreunde Süd e.V."));
        r.setParameter(QStringLiteral("P_Ueberschrift"), QStringLiteral("Testliste"));
        return r;
    }

    test::TempStartDir dir{QString()};
    ScriptedInteraction ui;
    FixedClock clock{QDate(2026, 3, 1)};
    ReportEngine engine{reportsDir(), ui, clock};
    std::unique_ptr<storage::Database> db;
};

TEST_F(ReportEngineTest, LongListBreaksAcrossPagesWithRepeatedHeadersAndPageCount) {
    writeLayout(QStringLiteral("RvP_Test.rav"), QString::fromUtf8(kListLayout));
    // Adds 120 rows named Zeile 001 to Zeile 120, where row i is worth 101 × i cents.
    for (int i = 1; i <= 120; ++i) addRow(i, QStringLiteral("Zeile %1").arg(i, 3, 10, QChar(u'0')), 0, 101 * i);

    // writePdf reports the page count through this pointer.
    int pages = 0;
    ASSERT_TRUE(engine.writePdf(listRequest(), out(), &pages)) << ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    EXPECT_EQ(pages, 3);
    // poppler reads the same count back from the file.
    ASSERT_EQ(pdfPageCount(out()), 3);
    const QStringList text = pdfPages(out());
    ASSERT_EQ(text.size(), 3);
    for (int p = 0; p < 3; ++p) {
        const QStringList lines = squeezedLines(text[p]);
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[0], QStringLiteral("Gartenfreunde Süd e.V.")) << "page " << p + 1;
        EXPECT_EQ(lines[1], QStringLiteral("Testliste"));
        // The column header repeats below the page header on every page.
        EXPECT_EQ(lines[2], QStringLiteral("Spaltenkopf Betrag"));
        // The footer shows the total page count already on page 1.
        EXPECT_EQ(lines.last(), QStringLiteral("Seite %1 von 3").arg(p + 1));
        // 48 rows per page, in order, the first of each page right below the header.
        const int first = p * 48 + 1;
        EXPECT_EQ(lines[3], QStringLiteral("Zeile %1 %2 €")
                                .arg(first, 3, 10, QChar(u'0'))
                                .arg(Money::fromCents(101 * first).toGerman()));
        // 120 rows minus 2 × 48 leaves 24 for page 3.
        const int rowsOnPage = p < 2 ? 48 : 24;
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Zeile \\d{3} "))).size(), rowsOnPage);
    }
    // 1,01 € × (1 + … + 120) = 1,01 € × 7260
    EXPECT_TRUE(squeezedLines(text[2]).contains(QStringLiteral("Summe aus 120 Zeilen 7.332,60 €")));
}

// Each value of Gruppe gets a header, its rows and a footer with its own sum, count and area; the
// data footer then adds up all rows.
TEST_F(ReportEngineTest, GroupsCarryTheirOwnSumsAndTheFooterTheTotal) {
    writeLayout(QStringLiteral("RvP_Test.rav"), QStringLiteral(R"(<reports>
  <report name="RepGruppen">
    <data connection="RvTC_Test">
      <group key="Gruppe">
        <header height="6"><text>Gruppe {Gruppe}</text></header>
        <footer height="6"><text>Summe Gruppe {Gruppe}: {sum(Betrag)|money} in {count()} Zeilen, Fläche {sum(Flaeche)|num:1} m²</text></footer>
      </group>
      <row height="5"><text>{rowno()}. {Name}</text></row>
      <footer height="6"><text>Gesamt: {sum(Betrag)|money}</text></footer>
    </data>
  </report>
</reports>)"));
    // Group 1: 1050 − 25 = 1025 cents, shown as 10,25, and an area of 100,5 + 20 = 120,5 m².
    addRow(1, QStringLiteral("Anna"), 1, 1050, 100.5);
    addRow(2, QStringLiteral("Bernd"), 1, -25, 20);
    // Group 2: 123456 cents give 1.234,56, and 0,25 m² shown with one decimal comes out as 0,3.
    addRow(3, QStringLiteral("Cäcilie"), 2, 123456, 0.25);
    // Group 3: 1 + 2 = 3 cents, shown as 0,03, and an area of 0 + 1 = 1,0. The total is 1025 +
    // 123456 + 3 = 124484 cents, shown as 1.244,84.
    addRow(4, QStringLiteral("Dörte"), 3, 1, 0);
    addRow(5, QStringLiteral("Emil"), 3, 2, 1);
    ReportRequest r = listRequest();
    r.report = QStringLiteral("RepGruppen");
    // This currency text replaces the euro sign after each money value.
    r.currency = QStringLiteral("DM");
    ASSERT_TRUE(engine.writePdf(r, out())) << ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    // rowno() keeps counting across groups, from 1 to 5, and does not restart in each group.
    EXPECT_EQ(squeezedLines(pdfPages(out()).value(0)),
              (QStringList{"Gruppe 1", "1. Anna", "2. Bernd", "Summe Gruppe 1: 10,25 DM in 2 Zeilen, Fläche 120,5 m²",
                           "Gruppe 2", "3. Cäcilie", "Summe Gruppe 2: 1.234,56 DM in 1 Zeilen, Fläche 0,3 m²",
                           "Gruppe 3", "4. Dörte", "5. Emil", "Summe Gruppe 3: 0,03 DM in 2 Zeilen, Fläche 1,0 m²",
                           "Gesamt: 1.244,84 DM"}));
}

// Builds a master block over P with a nested block over G linked by PNr, a lookup into K, a join
// over the linked gardens, and [ ] segments that drop out when their field is empty or NULL.
TEST_F(ReportEngineTest, NestedRowsLookUpsAndOptionalSegments) {
    // A person's gardens below the person; the colony's name looked up through the garden.
    db->exec(QStringLiteral("CREATE TABLE P (PNr INTEGER, Name TEXT, Vorname TEXT, Tel TEXT)"));
    db->exec(QStringLiteral("CREATE TABLE G (GNr TEXT, PNr INTEGER, Kol INTEGER)"));
    db->exec(QStringLiteral("CREATE TABLE K (KolNr INTEGER, Text TEXT)"));
    // PNr 2 has an empty first name, a NULL telephone and no garden; PNr 3 has an empty telephone.
    db->exec(QStringLiteral("INSERT INTO P VALUES (1, 'Özdemir', 'Ayşe', '030 123'), (2, 'Weiß', '', NULL), (3, 'Groß', 'Max', '')"));
    // PNr 1's gardens come out as 0007 then 0012 because RvTC_G is sorted by GNr.
    db->exec(QStringLiteral("INSERT INTO G VALUES ('0007', 1, 2), ('0012', 1, 1), ('0003', 3, 2)"));
    db->exec(QStringLiteral("INSERT INTO K VALUES (1, 'Am Wasser'), (2, 'Sonnenhang')"));
    writeLayout(QStringLiteral("RvP_Test.rav"), QStringLiteral(R"(<reports>
  <report name="RepPersonen">
    <data connection="RvTC_P">
      <row height="5"><text>{Name}[, {Vorname}][ (Tel. {Tel})] – Gärten: {join(RvTC_G[PNr=PNr].GNr, ' + ')}</text></row>
      <data connection="RvTC_G" link="PNr=PNr">
        <row height="5"><text x="10">Garten {GNr} in {RvTC_K[KolNr=Kol].Text}</text></row>
      </data>
    </data>
  </report>
</reports>)"));
    ReportRequest r;
    r.file = QStringLiteral("RvP_Test.rav");
    r.report = QStringLiteral("RepPersonen");
    r.bindQuery(QStringLiteral("RvTC_P"), *db, QStringLiteral("SELECT * FROM P ORDER BY PNr"));
    r.bindQuery(QStringLiteral("RvTC_G"), *db, QStringLiteral("SELECT * FROM G ORDER BY GNr"));
    r.bindQuery(QStringLiteral("rvtc_k"), *db, QStringLiteral("SELECT * FROM K"));  // names ignore case
    ASSERT_TRUE(engine.writePdf(r, out())) << ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    // PNr 2 loses both optional segments and its join is empty, leaving "– Gärten:" bare; the
    // nested garden rows follow their person.
    EXPECT_EQ(squeezedLines(pdfPages(out()).value(0)),
              (QStringList{"Özdemir, Ayşe (Tel. 030 123) – Gärten: 0007 + 0012", "Garten 0007 in Sonnenhang",
                           "Garten 0012 in Am Wasser", "Weiß – Gärten:", "Groß, Max – Gärten: 0003",
                           "Garten 0003 in Sonnenhang"}));
}

// origin="paper" measures a row from the paper's corner, so the page margins 30 and 40 do not
// apply; dx and dy name parameters that are added as offsets.
TEST_F(ReportEngineTest, FormsArePlacedFromThePapersCornerWithTheirOffsets) {
    writeLayout(QStringLiteral("RvP_Test.rav"), QStringLiteral(R"(<reports>
  <report name="RepFormular">
    <page left="30" top="40"/>
    <data connection="RvTC_Test">
      <row origin="paper" dx="P_Links" dy="P_Oben">
        <text x="100" y="50" w="80" h="6" size="10">{Name}</text>
      </row>
    </data>
  </report>
</reports>)"));
    addRow(1, QStringLiteral("Erstes"), 0, 0);
    addRow(2, QStringLiteral("Zweites"), 0, 0);
    ReportRequest r = listRequest();
    r.report = QStringLiteral("RepFormular");
    // The offset is read with a decimal comma as 2,5 mm.
    r.setParameter(QStringLiteral("P_Links"), QStringLiteral("2,5"));
    r.setParameter(QStringLiteral("P_Oben"), QStringLiteral("-10"));
    ASSERT_TRUE(engine.writePdf(r, out())) << ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    const auto words = test::pdfWords(out());
    ASSERT_EQ(words.size(), 2u);
    // Points per millimetre, used to compare with poppler's word boxes.
    constexpr double pt = 72.0 / 25.4;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(words[size_t(i)].page, i + 1);  // one form per page
        // x = 100 + 2,5 = 102,5 mm from the paper's left edge, within 1 point.
        EXPECT_NEAR(words[size_t(i)].xMin, 102.5 * pt, 1.0);
        // 40 mm from the top, the 10-point line centred in its 6 mm box.
        EXPECT_NEAR((words[size_t(i)].yMin + words[size_t(i)].yMax) / 2, 43.0 * pt, 2.0);
    }
}

TEST_F(ReportEngineTest, ATextMarkedToShrinkStaysWholeWhereOthersEndInAnEllipsis) {
    writeLayout(QStringLiteral("RvP_Test.rav"), QStringLiteral(R"(<reports>
  <report name="RepKopf">
    <data connection="RvTC_Test">
      <row height="20">
        <text x="0" y="0" w="60" h="8" size="16" bold="true" shrink="true">{Name}</text>
        <text x="0" y="10" w="60" h="8" size="16" bold="true">{Name}</text>
      </row>
    </data>
  </report>
</reports>)"));
    // The club name is too wide for 60 mm at 16 points bold: the shrinking text keeps it whole,
    // while the other one is cut with an ellipsis.
    addRow(1, QStringLiteral("Kleingärtnerverein Sonnenschein e.V."), 0, 0);
    ReportRequest r = listRequest();
    r.report = QStringLiteral("RepKopf");
    ASSERT_TRUE(engine.writePdf(r, out())) << ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    // These are the raw lines of page 1 from top to bottom: the shrinking text first, the cut one
    // second.
    const QStringList lines = test::pdfPages(out()).value(0).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("Kleingärtnerverein Sonnenschein e.V."));
    EXPECT_TRUE(lines[1].trimmed().endsWith(QStringLiteral("…"))) << lines[1].toStdString();
}

TEST_F(ReportEngineTest, AQrCodeReachesBelowItsRowButNeverPastThePage) {
    // the list above, a code of 30 mm on the rows that give it a text
    QString layout = QString::fromUtf8(kListLayout);
    // Adds a 36 mm wide QR code with a caption to kListLayout's row. The replaced text must match
    // the layout character for character, including the newline and the indentation.
    layout.replace(QStringLiteral("<text x=\"100\" w=\"40\" align=\"right\">{Betrag|money}</text>\n      </row>"),
                   QStringLiteral("<text x=\"100\" w=\"40\" align=\"right\">{Betrag|money}</text>\n"
                                  "        <qrcode x=\"139\" y=\"1\" w=\"36\" caption=\"Bezahlen per Banking-App\" size=\"7\">{Code}</qrcode>\n"
                                  "      </row>"));
    // Fails here if the replacement found nothing, so the test never runs without a code.
    ASSERT_TRUE(layout.contains(QStringLiteral("<qrcode")));
    writeLayout(QStringLiteral("RvP_Test.rav"), layout);
    for (int i = 1; i <= 120; ++i) addRow(i, QStringLiteral("Zeile %1").arg(i, 3, 10, QChar(u'0')), 0, 100);
    ReportRequest r = listRequest();
    // row 45 of 48 on the first page leaves 20 mm: its code needs 41, so the row goes over with it;
    // row 100 stands high on the third page
    r.bindQuery(QStringLiteral("RvTC_Test"), *db, QStringLiteral(
        "SELECT *, CASE WHEN Nr IN (45, 100) THEN 'Zeile ' || Nr || ' äöü' END AS Code FROM T ORDER BY Nr"));
    // Code is NULL for every row except 45 and 100, so only those two rows draw a code.
    int pages = 0;
    ASSERT_TRUE(engine.writePdf(r, out(), &pages)) << ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    // Moving row 45 onto page 2 still leaves three pages.
    ASSERT_EQ(pages, 3);
    const QStringList text = pdfPages(out());
    ASSERT_EQ(text.size(), 3);
    // Page 1 ends after row 44.
    EXPECT_TRUE(squeezedLines(text[0]).filter(QStringLiteral("Zeile ")).last().startsWith(QStringLiteral("Zeile 044")));
    EXPECT_TRUE(squeezedLines(text[1]).filter(QStringLiteral("Zeile ")).first().startsWith(QStringLiteral("Zeile 045")));
    // The caption travels with its code, so page 1 has none.
    EXPECT_FALSE(text[0].contains(QStringLiteral("Banking-App")));
    EXPECT_TRUE(text[1].contains(QStringLiteral("Bezahlen per Banking-App")));
    // Gives one decoded text per page, empty for page 1, with the umlauts intact.
    const auto codes = test::qrCodesPerPage(out());
    ASSERT_TRUE(codes) << "zbarimg (Debian package zbar-tools, installed by scripts/setup) is missing";
    EXPECT_EQ(*codes, (QStringList{QString(), QStringLiteral("Zeile 45 äöü"), QStringLiteral("Zeile 100 äöü")}));
}

// A letter's carry-over line takes room on further pages only, and the empty lines that end a
// letter never begin a page of their own. 277 mm of A4 between the margins: 55 lines of 5 mm.
TEST_F(ReportEngineTest, ACarryOverHeaderStandsOnFurtherPagesOnlyAndBlankLinesBeginNoPage) {
    // With no page header or footer, the whole height between the margins holds rows. The
    // carry-over header's condition rowpage() - 1 is expected to be false on page 1 and true on
    // later pages.
    writeLayout(QStringLiteral("RvP_Test.rav"), QStringLiteral(R"(<reports>
  <report name="RepBrief">
    <page size="A4" orientation="portrait" left="20" top="10" right="15" bottom="10"/>
    <data connection="RvTC_Test">
      <header height="5" if="rowpage() - 1"><text w="60">Übertrag</text></header>
      <row height="5"><text w="60">{Name}</text></row>
    </data>
  </report>
</reports>)"));
    struct Case {
        int lines;       // lines with text, then
        int blanks;      // empty lines, then
        int moreLines;   // lines with text again
        int pages;
        const char* secondPageStart;  // the first two lines of page 2
    };
    const Case cases[] = {
        {55, 3, 0, 1, ""},                           // the empty lines at the end go nowhere
        {56, 0, 0, 2, "Übertrag\nZeile 56"},         // one line more: over it goes, with the carry-over
        {55, 1, 1, 2, "Übertrag\nZeile 57"},         // no empty line on top of page 2
        {54, 1, 1, 2, "Übertrag\nZeile 56"},         // the empty line fits on page 1 and stays there
    };
    for (const Case& c : cases) {
        // Emptying T lets each case start fresh; all cases write the same out() file.
        db->exec(QStringLiteral("DELETE FROM T"));
        int nr = 0;
        // nr counts blank rows too, so a text line after blanks is named by its position: 55 lines
        // and 1 blank make the next one "Zeile 57".
        for (int i = 0; i < c.lines; ++i, ++nr) addRow(nr + 1, QStringLiteral("Zeile %1").arg(nr + 1), 0, 0);
        // A blank row is one with an empty Name.
        for (int i = 0; i < c.blanks; ++i, ++nr) addRow(nr + 1, QString(), 0, 0);
        for (int i = 0; i < c.moreLines; ++i, ++nr) addRow(nr + 1, QStringLiteral("Zeile %1").arg(nr + 1), 0, 0);
        ReportRequest r = listRequest();
        r.report = QStringLiteral("RepBrief");
        int pages = 0;
        ASSERT_TRUE(engine.writePdf(r, out(), &pages)) << ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
        EXPECT_EQ(pages, c.pages) << c.lines << '+' << c.blanks << '+' << c.moreLines;
        const QStringList text = pdfPages(out());
        ASSERT_EQ(text.size(), c.pages);
        EXPECT_EQ(squeezedLines(text[0]).first(), QStringLiteral("Zeile 1"));
        EXPECT_FALSE(text[0].contains(QStringLiteral("Übertrag")));
        // Only cases with a second page check its first two lines.
        if (c.pages > 1) EXPECT_EQ(squeezedLines(text[1]).mid(0, 2).join(u'\n'), QString::fromUtf8(c.secondPageStart));
    }
}

TEST_F(ReportEngineTest, FontsAreEmbedded) {
    writeLayout(QStringLiteral("RvP_Test.rav"), QString::fromUtf8(kListLayout));
    // The non-ASCII characters ü, ², à, € and ß must come back from the PDF as written.
    addRow(1, QStringLiteral("Grundstück 25 m² à 3,50 €, Straße"), 0, 8750);
    ASSERT_TRUE(engine.writePdf(listRequest(), out()));
    EXPECT_TRUE(pdfPages(out()).value(0).contains(QStringLiteral("Grundstück 25 m² à 3,50 €, Straße")));
    // pdffonts prints two header lines before one line per font.
    const QStringList fonts = test::runTool(QStringLiteral("pdffonts"), {out()}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& f : fonts) {
        // Every font is the layout's DejaVu Sans; no substitute appears.
        EXPECT_TRUE(f.contains(QLatin1String("DejaVuSans"))) << f.toStdString();
        // The emb column is found by counting from the end, as the fifth field before sub, uni,
        // object and ID, because font type names can contain blanks.
        EXPECT_EQ(f.split(u' ', Qt::SkipEmptyParts).value(f.split(u' ', Qt::SkipEmptyParts).size() - 5), QStringLiteral("yes"))
            << "not embedded: " << f.toStdString();
    }
}

// --- refusals ---------------------------------------------------------------------------

struct Refusal {
    const char* name;
    std::function<void(ReportRequest&)> change;
    QString message;  // %1: the report folder
};

// Each case starts from the valid listRequest, makes one change, and expects writePdf to fail with
// exactly that message and no file.
TEST_F(ReportEngineTest, RefusalsNameTheirCauseAndWriteNoFile) {
    writeLayout(QStringLiteral("RvP_Test.rav"), QString::fromUtf8(kListLayout));
    addRow(1, QStringLiteral("Eins"), 0, 100);
    // The two unset parameters are reported together in one message, in the order the layout uses
    // them; a path in the file name is refused as an invalid name.
    const std::vector<Refusal> cases = {
        {"missing file", [](ReportRequest& r) { r.file = QStringLiteral("RvP_Fehlt.rav"); },
         QStringLiteral("Die Berichtsdatei \"%1/RvP_Fehlt.rav\" ist nicht vorhanden.")},
        {"path as file name", [](ReportRequest& r) { r.file = QStringLiteral("../RvP_Test.rav"); },
         QStringLiteral("Ungültiger Name einer Berichtsdatei: \"../RvP_Test.rav\"")},
        {"unknown report", [](ReportRequest& r) { r.report = QStringLiteral("RepGibtEsNicht"); },
         QStringLiteral("Der Bericht \"RepGibtEsNicht\" ist in der Berichtsdatei \"RvP_Test.rav\" nicht vorhanden.")},
        {"unbound connection", [](ReportRequest& r) { r.connections.clear(); },
         QStringLiteral("Die Datenverbindung \"RvTC_Test\" des Berichts \"RepListe\" ist nicht belegt.")},
        {"two unset parameters", [](ReportRequest& r) { r.parameters.clear(); },
         QStringLiteral("Der Parameter \"P_Verein\" des Berichts \"RepListe\" ist nicht gesetzt.\n"
                        "Der Parameter \"P_Ueberschrift\" des Berichts \"RepListe\" ist nicht gesetzt.")},
        {"field missing in the data",
         [this](ReportRequest& r) { r.bindQuery(QStringLiteral("RvTC_Test"), *db, QStringLiteral("SELECT Nr, Name FROM T")); },
         QStringLiteral("Das Feld \"Betrag\" fehlt in der Datenverbindung \"RvTC_Test\" (Bericht \"RepListe\").")},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's messages so each case expects exactly one.
        ui.clearRecord();
        ReportRequest r = listRequest();
        c.change(r);
        EXPECT_FALSE(engine.writePdf(r, out()));
        EXPECT_EQ(ui.texts(QStringLiteral("error")),
                  QStringList{c.message.contains(QLatin1String("%1")) ? c.message.arg(QDir::toNativeSeparators(reportsDir()))
                                                                      : c.message});
        EXPECT_FALSE(QFile::exists(out()));
    }
}

// None of these requests binds a connection or sets a parameter, yet only the layout error is
// reported, so layout errors are found ahead of those checks.
TEST_F(ReportEngineTest, FaultyLayoutsAreReportedWithTheirLine) {
    struct Case {
        const char* xml;
        const char* expected;  // part of the message
    };
    const Case cases[] = {
        {"<reports>\n<report name=\"R\">\n<data connection=\"C\">\n<row height=\"5\">\n<text>{Name</text>", "(Zeile 5): Text „{Name“ fehlerhaft: schließende } fehlt"},
        {"<reports>\n<report name=\"R\">\n<data connection=\"C\">\n<row hight=\"5\"/>", "(Zeile 4): unbekanntes Attribut hight an <row>"},
        {"<reports><report name=\"R\"><data connection=\"C\"><row><text>{summe(Betrag)}</text></row></data></report></reports>",
         "unbekannte Funktion summe()"},
        {"<reports><report name=\"R\"><data connection=\"C\"><row><text>{Betrag|euro}</text></row></data></report></reports>",
         "Format „euro“ in „{Betrag|euro}“ ist unbekannt"},
        {"<reports><report name=\"R\"><data connection=\"C\"><row><text x=\"1,5\">a</text></row></data></report></reports>",
         "x=\"1,5\" ist keine Zahl"},
        {"<reports><report name=\"R\"><data connection=\"C\"><row><qrcode w=\"0\">{Name}</qrcode></row></data></report></reports>",
         "w=\"0\": eine Größe über 0 erwartet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        ui.clearRecord();
        // Every case overwrites the same file, RvP_Kaputt.rav.
        writeLayout(QStringLiteral("RvP_Kaputt.rav"), QString::fromUtf8(c.xml));
        ReportRequest r;
        r.file = QStringLiteral("RvP_Kaputt.rav");
        r.report = QStringLiteral("R");
        EXPECT_FALSE(engine.writePdf(r, out()));
        ASSERT_EQ(ui.texts(QStringLiteral("error")).size(), 1);
        EXPECT_TRUE(ui.texts(QStringLiteral("error")).front().contains(QString::fromUtf8(c.expected)))
            << ui.texts(QStringLiteral("error")).front().toStdString();
        EXPECT_FALSE(QFile::exists(out()));
    }
    // Sums belong in footers, where it is clear which rows they add up.
    writeLayout(QStringLiteral("RvP_Kaputt.rav"), QStringLiteral(
        "<reports><report name=\"R\"><data connection=\"C\"><row><text>{sum(Betrag)}</text></row></data></report></reports>"));
    ui.clearRecord();
    ReportRequest r;
    r.file = QStringLiteral("RvP_Kaputt.rav");
    r.report = QStringLiteral("R");
    EXPECT_FALSE(engine.writePdf(r, out()));
    EXPECT_EQ(ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("Bericht R: sum() nur in Fußbereichen (<footer>) (Zeile 1)")});
}

}  // namespace
