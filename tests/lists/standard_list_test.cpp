// The standard lists: who is selected and in which order (PERSON.RNr), the headings and
// parameters the print routines hand on, their refusals, and the lists as printed.
#include "common/money.h"
#include "lists/standard_list.h"
#include "output/standard_list_print.h"
#include "support/pdf_support.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"
#include "storage/row_writer.h"
#include "support/test_support.h"

using namespace plvx;
using namespace plvx::lists;
using namespace plvx::output;
using storage::insertRow;

namespace {

// Fixture with the persons, gardens and colonies of the order tests. Its helpers run a standard
// list through the same entry point as the program and render the resulting report request to a
// PDF.
class StandardListTest : public ::testing::Test {
protected:
    // Calls test::guiApp and places the report files under the start directory before any test
    // prints.
    void SetUp() override {
        test::guiApp();
        reports::ensureReportFiles(a.paths().startDir);
    }

    storage::Database& db() { return a.db(); }

    // RNr is written as 0 explicitly, so only the numbering of the list under test can put a
    // person into listed().
    void person(int pnr, const QString& name, const QString& vorname, const QString& key, const QString& plz = QString(),
                int mitgliedsnummer = 0, bool mitglied = true, bool geloescht = false) {
        insertRow(db(), QStringLiteral("PERSON"),
                  {{"PNr", pnr}, {"Name", name}, {"Vorname", vorname}, {"Beitragsschluessel", key}, {"PLZ", plz},
                   {"Mitgliedsnummer", mitgliedsnummer}, {"Mitglied", mitglied}, {"Geloescht", geloescht}, {"RNr", 0}});
    }
    // GBez is the garden number without leading zeros ("0002" → "2"); a tenant of 0 writes no
    // PAECHTER row.
    void garden(const QString& gnr, int kolonie, int tenant = 0) {
        insertRow(db(), QStringLiteral("GARTEN"), {{"GNr", gnr}, {"GBez", QString::number(gnr.toInt())}, {"Kolonie", kolonie}});
        if (tenant) insertRow(db(), QStringLiteral("PAECHTER"), {{"MNr", tenant}, {"GNr", gnr}});
    }
    void colony(int nr, const QString& text) {
        insertRow(db(), QStringLiteral("KOLONIE"), {{"KolonieNr", nr}, {"Text", text}});
    }

    // Persons, gardens and tenancies of the order tests. Colony 1: gardens 0002 (Adler),
    // 0003 (Özdemir), 0004 (Meyer), 0007 (Zeisig); colony 2: 0001 (Zander), 0005 (Adler again),
    // 0006 (a deleted member).
    void ordersFixture() {
        // Keys in this fixture: "a" ordinary members, "b" the three applicants (abel, Obermeier,
        // Zeisig), "f" the two supporting members (Meyer, Müller), "e" only the non-member.
        person(1, QStringLiteral("Özdemir"), QStringLiteral("Ayşe"), QStringLiteral("a"), QStringLiteral("10115"), 5);
        person(2, QStringLiteral("Zander"), QStringLiteral("Bernd"), QStringLiteral("a"), QStringLiteral("10115"), 2);
        person(3, QStringLiteral("Adler"), QStringLiteral("Carla"), QStringLiteral("a"), QStringLiteral("14612"));
        person(4, QStringLiteral("Obermeier"), QStringLiteral("Dora"), QStringLiteral("b"), QStringLiteral("01234"));
        person(5, QStringLiteral("abel"), QStringLiteral("Emil"), QStringLiteral("b"), QStringLiteral("99999"));
        person(6, QStringLiteral("Meyer"), QStringLiteral("Frank"), QStringLiteral("f"), QStringLiteral("10115"), 9);
        // Deleted member with a membership number, a garden (0006) and later a stale RNr 99; no
        // list may include him.
        person(7, QStringLiteral("Gelöscht"), QStringLiteral("Gert"), QStringLiteral("a"), QStringLiteral("10115"), 7, true, true);
        // Not a member, so absent from every selection below.
        person(8, QStringLiteral("Partnerin"), QStringLiteral("Hanna"), QStringLiteral("e"), QStringLiteral("10115"), 0, false);
        person(9, QStringLiteral("Müller"), QStringLiteral("Ida"), QStringLiteral("f"), QStringLiteral("12345"), 3);
        person(10, QStringLiteral("Zeisig"), QStringLiteral("Jana"), QStringLiteral("b"), QStringLiteral("10115"));
        garden(QStringLiteral("0001"), 2, 2);
        garden(QStringLiteral("0002"), 1, 3);
        garden(QStringLiteral("0003"), 1, 1);
        garden(QStringLiteral("0004"), 1, 6);
        garden(QStringLiteral("0005"), 2, 3);
        garden(QStringLiteral("0006"), 2, 7);
        garden(QStringLiteral("0007"), 1, 10);
        colony(1, QStringLiteral("Am Wasser"));
        colony(2, QStringLiteral("Sonnenhang"));
        // A number left over from an earlier list must not survive.
        db().exec(QStringLiteral("UPDATE PERSON SET RNr = 99 WHERE PNr = 7"));
    }

    // Surnames of the numbered persons in RNr order.
    QStringList listed() {
        QStringList names;
        for (const auto& r : db().select(QStringLiteral("SELECT Name, RNr FROM PERSON WHERE RNr > 0 ORDER BY RNr")))
            names << r.text(QStringLiteral("Name"));
        return names;
    }

    // Writes an open invoice: the number is the year followed by the PNr (year 2025, PNr 1 →
    // 20251), the rest amount equals the total, and the contribution sum is what remains after
    // lease and first insurance. For example 35345 − 12345 − 1000 = 22000 cents.
    void invoice(int pnr, const QString& year, const QString& name, qint64 pachtCents, qint64 totalCents,
                 qint64 vers1Cents = 0) {
        insertRow(db(), QStringLiteral("JAHRESRECHNUNG"),
                  {{"Rechnungsnr", QString(year + QString::number(pnr)).toLongLong()}, {"PNr", pnr}, {"Rechnungsdatum", QString("15.01." + year)},
                   {"Rechnungsjahr", year}, {"Rechnungsbetrag", storage::mv(Money::fromCents(totalCents))},
                   {"Sollstellung", true}, {"Restbetrag", storage::mv(Money::fromCents(totalCents))}, {"Gedruckt", false},
                   {"Name", name}, {"Pacht", storage::mv(Money::fromCents(pachtCents))},
                   {"Vers1", storage::mv(Money::fromCents(vers1Cents))}, {"VersSumme", storage::mv(Money::fromCents(vers1Cents))},
                   {"BeitragSumme", storage::mv(Money::fromCents(totalCents - pachtCents - vers1Cents))}});
    }

    // Runs the list as the program would. The callback answers the colony question with
    // chosenColony, and an empty result means the list was refused.
    std::optional<reports::ReportRequest> run(std::optional<ListOutput> output, ListSelection selection,
                                              ListOrder order, std::optional<int> chosenColony = std::nullopt) {
        AppContext app = a.app();
        return runStandardList(app, {output, selection, order}, [&]() { return chosenColony; });
    }

    // Every call writes the same liste.pdf, so each test reads it right after rendering. A failed
    // render reports the error messages shown.
    QString pdf(const reports::ReportRequest& r) {
        reports::ReportEngine engine(a.paths().reportsDir(), a.ui, a.clock);
        const QString file = QDir(a.paths().startDir).filePath(QStringLiteral("liste.pdf"));
        EXPECT_TRUE(engine.writePdf(r, file)) << a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
        return file;
    }

    test::TestAssociation a;
};

TEST_F(StandardListTest, SelectionAndOrderNumberThePersons) {
    ordersFixture();
    using S = ListSelection;
    using O = ListOrder;
    struct Case {
        S selection;
        O order;
        int colony;
        QStringList names;
    };
    // Worked out by hand from the fixture.
    const Case cases[] = {
        // every member not deleted; German order: "abel" with the A, Özdemir among the O
        {S::Gesamt, O::NameVorname, 0,
         {"abel", "Adler", "Meyer", "Müller", "Obermeier", "Özdemir", "Zander", "Zeisig"}},
        // tenants only; Adler holds 0002 (count 1) and 0005 (count 6) and keeps the last
        {S::Gesamt, O::KolonieGarten, 0, {"Özdemir", "Meyer", "Zeisig", "Zander", "Adler"}},
        {S::Gesamt, O::Gartennummer, 0, {"Zander", "Özdemir", "Meyer", "Adler", "Zeisig"}},
        {S::Gesamt, O::Postleitzahl, 0,
         {"Obermeier", "Meyer", "Özdemir", "Zander", "Zeisig", "Müller", "Adler", "abel"}},
        // members without a membership number drop out
        {S::Gesamt, O::Mitgliedsnummer, 0, {"Zander", "Müller", "Özdemir", "Meyer"}},
        {S::Bewerber, O::NameVorname, 0, {"abel", "Obermeier", "Zeisig"}},
        // the applicant with a garden first, then those without, alphabetically
        {S::Bewerber, O::Gartennummer, 0, {"Zeisig", "abel", "Obermeier"}},
        {S::Foerdermitglieder, O::KolonieGarten, 0, {"Meyer", "Müller"}},
        {S::Kolonie, O::NameVorname, 2, {"Adler", "Zander"}},
        {S::Kolonie, O::KolonieGarten, 1, {"Adler", "Özdemir", "Meyer", "Zeisig"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(selectionCaptions().at(int(c.selection)), orderCaptions().at(int(c.order))).toStdString());
        // Each run must reset the deleted member's stale 99 to 0 and return how many persons it
        // numbered.
        const int n = computePrintOrder(db(), c.selection, c.order, c.colony);
        EXPECT_EQ(listed(), c.names);
        EXPECT_EQ(n, c.names.size());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT RNr FROM PERSON WHERE PNr = 7")).toInt(), 0);
    }
}

TEST_F(StandardListTest, RefusalsShowTheirMessageAndLeaveThePrintOrder) {
    ordersFixture();
    // No output chosen. The second call asks for a colony list where the colony question is
    // answered with nothing, and the third names colony 9, which does not exist.
    EXPECT_FALSE(run(std::nullopt, ListSelection::Gesamt, ListOrder::NameVorname));
    EXPECT_FALSE(run(ListOutput::Adressen, ListSelection::Kolonie, ListOrder::NameVorname, std::nullopt));
    EXPECT_FALSE(run(ListOutput::Adressen, ListSelection::Kolonie, ListOrder::NameVorname, 9));
    EXPECT_EQ(a.ui.shown(), (std::vector<ScriptedInteraction::Shown>{
                                {"information", "Bitte Ausgabe festlegen!"},
                                {"information", "Keine Daten ausgewählt!"},
                                {"error", "Kolonie nicht vorhanden!"}}));
    // None of the refusals renumbered anyone, so the stale 99 is still in place.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT RNr FROM PERSON WHERE PNr = 7")).toInt(), 99);
}

TEST_F(StandardListTest, HeadingNamesOutputAndSelection) {
    ordersFixture();
    // Colony 3's only garden goes to Müller, so the colony list holds just her. The heading joins
    // colony number and name with two blanks.
    colony(3, QStringLiteral("Birkenwäldchen"));
    garden(QStringLiteral("0008"), 3, 9);
    auto r = run(ListOutput::Adressen, ListSelection::Kolonie, ListOrder::NameVorname, 3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->report, QStringLiteral("RepAdressen"));
    EXPECT_EQ(r->parameter(QStringLiteral("P_Ueberschrift")), QStringLiteral("Adressen Kolonie 3  Birkenwäldchen"));
    EXPECT_EQ(listed(), QStringList{"Müller"});
    r = run(ListOutput::EMail, ListSelection::Foerdermitglieder, ListOrder::NameVorname);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->parameter(QStringLiteral("P_Ueberschrift")), QStringLiteral("EMail Adressen Fördermitglieder"));
    r = run(ListOutput::Stammblaetter, ListSelection::Bewerber, ListOrder::NameVorname);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->parameter(QStringLiteral("P_Ueberschrift")), QString());
    // Master sheets carry no heading, and the page count is the number of selected applicants,
    // three.
    EXPECT_EQ(r->parameter(QStringLiteral("P_Seiten")), QStringLiteral("3"));
}

TEST_F(StandardListTest, CollectionListsFallBackToTheYearBefore) {
    ordersFixture();
    AppContext app = a.app();
    ListStandardDruck print(app);
    // With no invoices at all the collection list is refused; an invoice of the year before the
    // billing year is then enough, and its year goes into the heading.
    const int year = print.billingYear();
    EXPECT_FALSE(print.hebeliste(QStringLiteral("Hebeliste")));
    EXPECT_EQ(a.ui.texts(QStringLiteral("information")), QStringList{"Keine Jahresrechnungen vorhanden!"});

    const QString before = QString::number(year - 1);
    invoice(1, before, QStringLiteral("Özdemir"), 10000, 30000);
    auto r = print.hebeliste(QStringLiteral("Hebeliste"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->parameter(QStringLiteral("P_Ueberschrift")), QStringLiteral("Hebeliste  ") + before);
    // An invoice of the billing year itself takes precedence.
    invoice(2, QString::number(year), QStringLiteral("Zander"), 10000, 30000);
    r = print.hebeliste(QStringLiteral("Hebeliste"));
    EXPECT_EQ(r->parameter(QStringLiteral("P_Ueberschrift")), QStringLiteral("Hebeliste  ") + QString::number(year));
}

TEST_F(StandardListTest, ColumnHeadingsOfInsurancesAndLevies) {
    AppContext app = a.app();
    ListStandardDruck print(app);
    const QString year = QString::number(print.billingYear());
    person(1, QStringLiteral("Adler"), QString(), QStringLiteral("a"));
    invoice(1, year, QStringLiteral("Adler"), 100, 200);
    const char* shortNames[] = {"Feuer", "Haftpfl.", "Einbruch"};
    // Three insurances of the billing year fill the first three column headings with their short
    // names.
    for (int i = 1; i <= 3; ++i)
        insertRow(db(), QStringLiteral("VERSICHERUNG"),
                  {{"VNr", i}, {"Jahr", year.toInt()}, {"Nummer", i}, {"Bezeichnung", "V"}, {"Kurzbezeichnung", shortNames[i - 1]}, {"VRNr", i}});
    // an insurance of another year names no column
    insertRow(db(), QStringLiteral("VERSICHERUNG"),
              {{"VNr", 9}, {"Jahr", year.toInt() - 1}, {"Nummer", 4}, {"Bezeichnung", "V"}, {"Kurzbezeichnung", "Alt"}, {"VRNr", 4}});
    // Columns without an insurance of the billing year fall back to "Vers.<n>", up to eleven
    // columns. Last year's insurance number 4 therefore still shows "Vers.4".
    auto r = print.hebelisteVersicherungen(QStringLiteral("Hebeliste Versicherungen"));
    ASSERT_TRUE(r);
    QStringList headings;
    for (int k = 1; k <= 11; ++k) headings << r->parameter(QStringLiteral("P_Vers%1").arg(k));
    EXPECT_EQ(headings, (QStringList{"Feuer", "Haftpfl.", "Einbruch", "Vers.4", "Vers.5", "Vers.6", "Vers.7", "Vers.8",
                                     "Vers.9", "Vers.10", "Vers.11"}));
    EXPECT_EQ(r->previewZoom, 80);
    // The levy variant builds its heading from the billing year even with an empty title, and
    // names its columns "Uml.1" to "Uml.11".
    r = print.hebelisteUmlagen(QString());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->parameter(QStringLiteral("P_Ueberschrift")), QStringLiteral("Hebeliste Umlagen  ") + year);
    EXPECT_EQ(r->parameter(QStringLiteral("P_Vers1")), QStringLiteral("Uml.1"));
    EXPECT_EQ(r->parameter(QStringLiteral("P_Vers11")), QStringLiteral("Uml.11"));
}

TEST_F(StandardListTest, OpeningFillsEmptyStewardNumbers) {
    db().exec(QStringLiteral("INSERT INTO KOLONIE (KolonieNr, Text, MNr) VALUES (1, 'A', NULL), (2, 'B', 17)"));
    // Opening replaces the colony's NULL steward number with 0 and leaves 17 as it is.
    openStandardLists(db());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT group_concat(MNr, ',') FROM (SELECT MNr FROM KOLONIE ORDER BY KolonieNr)")).toString(),
              QStringLiteral("0,17"));
}

// --- as printed ---------------------------------------------------------------------------

TEST_F(StandardListTest, AddressListPrintsThePersonsInGermanOrder) {
    ordersFixture();
    // The condition "1 = 1" sets the association name on every VEREIN row. It is printed as the
    // first line of the list.
    storage::updateRows(db(), QStringLiteral("VEREIN"), {{"Name", QStringLiteral("Gartenfreunde Süd e.V.")}}, QStringLiteral("1 = 1"), {});
    db().exec(QStringLiteral("UPDATE PERSON SET Strasse = 'Schloßstraße 1', Ort = 'Berlin'"));
    const auto r = run(ListOutput::Adressen, ListSelection::Gesamt, ListOrder::NameVorname);
    ASSERT_TRUE(r);
    const QStringList lines = test::squeezedLines(test::pdfText(pdf(*r)));
    QStringList names;
    // Every person gets the same street, so each line containing it is one address entry. The name
    // is the text before the first comma, with any leading number removed.
    for (const QString& l : lines)
        if (l.contains(QStringLiteral("Schloßstraße 1"))) names << l.section(u',', 0, 0).remove(QRegularExpression(QStringLiteral("^\\d+ ")));
    EXPECT_EQ(names, (QStringList{"abel", "Adler", "Meyer", "Müller", "Obermeier", "Özdemir", "Zander", "Zeisig"}))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"Gartenfreunde Süd e.V.", "Adressen"}));
    // The eight undeleted members, as in the NameVorname case above.
    EXPECT_TRUE(lines.contains(QStringLiteral("8 Personen")));
}

TEST_F(StandardListTest, CollectionListTotalsAreRight) {
    ordersFixture();
    AppContext app = a.app();
    const QString year = QString::number(ListStandardDruck(app).billingYear());
    // Pacht + contributions = total; Özdemir 123,45 + 230,00; Zander 99,99 + 230,00; Adler 0,01 + 230,00
    invoice(1, year, QStringLiteral("Özdemir"), 12345, 35345);
    invoice(2, year, QStringLiteral("Zander"), 9999, 32999);
    invoice(3, year, QStringLiteral("Adler"), 1, 23001);
    invoice(4, QString::number(year.toInt() - 1), QStringLiteral("Abel"), 50000, 50000);  // another year
    const auto r = run(ListOutput::Hebeliste, ListSelection::Gesamt, ListOrder::NameVorname);
    ASSERT_TRUE(r);
    const QStringList lines = test::squeezedLines(test::pdfText(pdf(*r)));
    // Invoice rows are the lines starting with the billing year and a single PNr digit, e.g.
    // "20261 "; the other year's invoice of Abel is not among them.
    const QStringList rows = lines.filter(QRegularExpression(QStringLiteral("^") + year + QStringLiteral("\\d ")));
    ASSERT_EQ(rows.size(), 3);
    // Rows sort by name: Adler, Özdemir, Zander. Total and rest are equal because nothing has been
    // paid.
    EXPECT_EQ(rows, (QStringList{year + "3 Adler 0,01 230,00 230,01 230,01", year + "1 Özdemir 123,45 230,00 353,45 353,45",
                                 year + "2 Zander 99,99 230,00 329,99 329,99"}));
    // The heading's two blanks are squeezed to one in the extracted text, hence "Hebeliste
    // <year>".
    EXPECT_TRUE(lines.contains(QStringLiteral("Hebeliste  ").simplified() + u' ' + year));
    // 123,45 + 99,99 + 0,01 = 223,45; 3 × 230 = 690; 353,45 + 329,99 + 230,01 = 913,45 (all still open)
    EXPECT_TRUE(lines.contains(
        QStringLiteral("Summe (3 Rechnungen) 223,45 0,00 0,00 690,00 0,00 0,00 0,00 0,00 0,00 0,00 913,45 913,45")))
        << lines.join(u'\n').toStdString();
}

TEST_F(StandardListTest, EveryOutputPrintsWithoutComplaint) {
    ordersFixture();
    AppContext app = a.app();
    const int year = ListStandardDruck(app).billingYear();
    // One person with an insurance, an individual charge, a membership, a partner, a child and two
    // mandates, so that every output has something to print.
    invoice(1, QString::number(year), QStringLiteral("Özdemir"), 12345, 35345, 1000);
    storage::updateRows(db(), QStringLiteral("JAHRESRECHNUNG"),
                        {{"TextInd1", "Hecke"}, {"BetragInd1", storage::mv(Money::fromCents(1250))}}, QStringLiteral("PNr = 1"), {});
    insertRow(db(), QStringLiteral("VERSICHERUNG"),
              {{"VNr", 1}, {"Jahr", year}, {"Nummer", 1}, {"Bezeichnung", "Feuer"}, {"Kurzbezeichnung", "Feuer"}, {"VRNr", 1}});
    insertRow(db(), QStringLiteral("MITGLIED"), {{"MNr", 1}, {"Eintrittsdatum", "01.04.1999"}});
    insertRow(db(), QStringLiteral("PARTNERSCHAFT"), {{"PNr1", 2}, {"PNr2", 1}, {"Datum", "12.05.1990"}, {"Ehe", true}});
    insertRow(db(), QStringLiteral("KIND"), {{"KindNr", 1}, {"Name", "Özdemir"}, {"Vorname", "Elif"}, {"GebDat", "03.04.2015"}});
    insertRow(db(), QStringLiteral("BEZIEHUNG"), {{"PNr", 1}, {"KindNr", 1}, {"Bezeichnung", "Tochter"}});
    insertRow(db(), QStringLiteral("MANDAT"), {{"PNr", 1}, {"Jahr", QString::number(year)}, {"MandatID", "KGV-0001"}});
    insertRow(db(), QStringLiteral("MANDAT"), {{"PNr", 1}, {"Jahr", QString::number(year - 1)}, {"MandatID", "KGV-ALT"}});
    // Every output from the address list to the individual collection list must render without any
    // message and name Özdemir.
    for (int o = int(ListOutput::Adressen); o <= int(ListOutput::HebelisteIndividual); ++o) {
        SCOPED_TRACE(outputCaptions().at(o).toStdString());
        const auto r = run(ListOutput(o), ListSelection::Gesamt, ListOrder::NameVorname);
        ASSERT_TRUE(r);
        const QString text = test::pdfText(pdf(*r));
        EXPECT_TRUE(a.ui.shown().empty());
        EXPECT_TRUE(text.contains(QStringLiteral("Özdemir")));
        if (ListOutput(o) == ListOutput::Stammblaetter) {
            // Özdemir's sheet: the partner, the child and the mandate of the billing year only.
            EXPECT_TRUE(text.contains(QStringLiteral("Bernd Zander, seit 12.05.1990, verheiratet")));
            EXPECT_TRUE(text.contains(QStringLiteral("Elif Özdemir")));
            EXPECT_TRUE(text.contains(QStringLiteral("KGV-0001")));
            EXPECT_FALSE(text.contains(QStringLiteral("KGV-ALT")));
            // The master sheets run to eight pages, one for each undeleted member.
            EXPECT_TRUE(text.contains(QStringLiteral("Blatt 1 von 8")));
        }
    }
}

}  // namespace
