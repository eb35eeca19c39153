// The printed annual invoice: the letter's lines composed from the invoice as booked, the
// selection and order of the invoices to print, and the letters of a generated association read
// back from the PDF with pdftotext.
#include "billing/invoice_print.h"
#include "billing/invoice_print_lines.h"
#include "billing/invoice_queries.h"
#include "bookkeeping/ledger_support.h"
#include "invoice_fixture.h"
#include "storage/catalogue.h"
#include "support/pdf_support.h"

#include <QFileInfo>

#include <map>

using namespace plvx;
using namespace plvx::billing;

namespace {

// An invoice row with every field of JAHRESRECHNUNG, empty unless given.
storage::Row invoice(const std::vector<std::pair<QString, QVariant>>& values) {
    // Names follow the catalogue's field order of JAHRESRECHNUNG, so the row has every field of
    // the table. The list is shared through a pointer with the Row, so names and values must be
    // pushed in the same order. A given name that is not a catalogue field is dropped without
    // notice.
    auto names = std::make_shared<QStringList>();
    std::vector<QVariant> row;
    for (const storage::FieldDef& f : storage::findTable(QStringLiteral("JAHRESRECHNUNG"))->fields) {
        *names << f.name;
        // A field not given stays an invalid QVariant, which is what "empty" means for the
        // composition.
        QVariant v;
        // Every given pair is checked, so if a name is given twice the last one wins. Text given
        // for a Money field is parsed with test::eur and stored as its units, as the table stores
        // money. Every other value, a text field's text included, goes in unchanged.
        for (const auto& [n, value] : values)
            if (n == f.name) v = value.typeId() == QMetaType::QString && f.type == storage::FieldType::Money
                                     ? QVariant::fromValue<qlonglong>(test::eur(value.toString().toUtf8().constData()).units())
                                     : value;
        row.push_back(v);
    }
    // The Row pairs the shared names with the values by position.
    return storage::Row(names, row);
}

// "ZNr|left text|middle text|left amount|right amount" plus the marks that are set.
QStringList shown(const InvoicePrint& p) {
    // Each line becomes one string, so a whole letter can be compared with a single expected list.
    QStringList out;
    for (const PrintLine& l : p.lines) {
        // A zero amount prints as an empty cell. A line whose amount is zero then looks like one
        // with no amount, and only the nullL or nullR mark tells them apart.
        QString s = QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(l.ZNr)
                        .arg(l.TextLinks, l.TextMitte, l.BetragLinks.isZero() ? QString() : l.BetragLinks.toGerman(),
                             l.BetragRechts.isZero() ? QString() : l.BetragRechts.toGerman());
        // Marks are appended in this fixed order, so every expected string must list them in the
        // same order. "erste+N" gives the number of following lines that belong to the heading.
        if (l.ErsteZeile) s += QStringLiteral("|erste+%1").arg(l.Folgezeilen);
        if (l.PosTL) s += QStringLiteral("|eingerückt");
        if (l.Leerzeile) s += QStringLiteral("|leer");
        if (l.Fett) s += QStringLiteral("|fett");
        if (l.RahmenO) s += QStringLiteral("|rahmen");
        if (l.NullL) s += QStringLiteral("|nullL");
        if (l.NullR) s += QStringLiteral("|nullR");
        if (l.Unterstrichen) s += QStringLiteral("|unterstrichen");
        out << s;
    }
    return out;
}

// Pads a text block to the ten lines a RECHNUNGSTEXT row holds (Zeile1 to Zeile10). The trailing
// empty lines are what the composition has to leave out.
QStringList ten(const QStringList& lines) {
    QStringList t = lines;
    while (t.size() < 10) t << QString();
    return t;
}

// The four lines from 1601 to 1604 (blank, greeting, blank, blank) close the payment part in every
// letter below.
const QStringList kClosing = {"1601|||||leer", "1602|Mit freundlichen Grüßen|||", "1603|||||leer", "1604|||||leer"};

// With contributions alone the letter has the 200 group, the total at 1000 and 1001, the payment
// text, and the closing.
TEST(InvoicePrintLines, ContributionsOnlyGiveTheHeadingItsLinesTheTotalAndTheEmptyLine) {
    InvoicePrintTexts t;
    t.transferText = ten({"Bitte überweisen Sie {Betrag}."});
    const auto p = composeInvoiceLines(
        invoice({{"BeitragV", "30,00"}, {"BeitragL", "20,00"}, {"BeitragSumme", "50,00"}, {"Rechnungsbetrag", "50,00"}}),
        "u", t);
    QStringList expected = {"200|Beitrag||||erste+4",
                            "201|  Verein||30,00||eingerückt",
                            "202|  Verband||20,00||eingerückt",
                            "203|Gesamtbeitrag|||50,00",
                            "204|||||leer",
                            "1000|Rechnungsbetrag|||50,00|fett|rahmen",
                            "1001|||||leer",
                            "1520|Bitte überweisen Sie 50,00 €.|||"};
    expected += kClosing;
    expected << "1625|||||leer";  // room for the signature above a signatory block of no lines
    EXPECT_EQ(shown(p), expected);
    // A letter that fits one page gets a page count of 0, as PagesByLineCount below shows for up
    // to 30 lines.
    EXPECT_EQ(p.AnzahlSeiten, 0);
    EXPECT_EQ(p.Schlusszeilen, 5);  // total 2, payment text 1, greeting 2
}

// The middle text names the person the amount belongs to. The partner's share of Beitrag1
// (BeitragEP1) gets a line of its own with only the partner's name, so erste+5 counts one more
// line than with a single person.
TEST(InvoicePrintLines, PartnerAmountsStandOnTheirOwnLinesAndNameBothPeople) {
    InvoicePrintTexts t;
    t.TextBeitrag1 = "Wegebau";
    const auto p = composeInvoiceLines(invoice({{"Vorname", "Anna"}, {"Name", "Lind"}, {"NamePartner", "Jonas Lind"},
                                                {"BeitragV", "30,00"}, {"Beitrag1", "5,00"}, {"BeitragEP1", "2,50"},
                                                {"BeitragSumme", "37,50"}, {"Rechnungsbetrag", "37,50"}}),
                                       "u", t);
    // Only the contribution group is compared; the rest of the letter is covered by the tests
    // above and below.
    const QStringList lines = shown(p).mid(0, 6);
    EXPECT_EQ(lines, (QStringList{"200|Beitrag||||erste+5", "201|  Verein|Anna Lind|30,00||eingerückt",
                                  "202|  Wegebau|Anna Lind|5,00||eingerückt", "203||Jonas Lind|2,50||eingerückt",
                                  "204|Gesamtbeitrag|||37,50", "205|||||leer"}));
}

// The three-line transfer text takes numbers 1518 to 1520, so the block ends at 1520 whatever its
// length. Its inner empty line keeps its number 1519 but carries no "leer" mark. The list is in
// the order the composer appends lines, not in number order: the signatory names 1624 and 1625
// come before their spacer 1623, and the enclosure lines come before the blanks and the "Anlagen"
// heading that print above them.
TEST(InvoicePrintLines, TextBlocksEndAtBasePlusTwentyAndKeepInnerEmptyLines) {
    InvoicePrintTexts t;
    t.transferText = ten({"Bitte überweisen Sie", "", "bis zum 31.03."});
    t.debitText = ten({"Wir buchen ab."});
    t.signatory = ten({"Der Vorstand", "Kassenwart"});
    t.enclosures = ten({"Wasserabrechnung"});
    const auto row = invoice({{"Rechnungsbetrag", "10,00"}, {"BetragInd1", "10,00"}, {"TextInd1", "Schlüssel"}});

    // The one individual amount stands at 800 as a line of its own with its blank line after it
    // (erste+1).
    QStringList expected = {"800|Schlüssel|||10,00|erste+1", "801|||||leer", "1000|Rechnungsbetrag|||10,00|fett|rahmen",
                            "1001|||||leer", "1518|Bitte überweisen Sie|||", "1519||||", "1520|bis zum 31.03.|||"};
    expected += kClosing;
    expected << "1624|Der Vorstand|||" << "1625|Kassenwart|||" << "1623|||||leer"
             << "1720|Wasserabrechnung|||" << "1700|||||leer" << "1701|||||leer" << "1705|Anlagen||||unterstrichen";
    // "u" selects the transfer text; "l" and "b" select the debit and cash blocks further down.
    const auto transfer = composeInvoiceLines(row, "u", t);
    EXPECT_EQ(shown(transfer), expected);
    // individual 2, total 2, payment text 3, greeting 2, signatory 2, enclosures 1 + 2
    EXPECT_EQ(transfer.Schlusszeilen, 14);

    // a direct-debit payer reads the other block, a cash payer the cash block
    t.cashText = ten({"Bar im Vereinsheim."});
    const QStringList debit = shown(composeInvoiceLines(row, "l", t));
    EXPECT_TRUE(debit.contains("1520|Wir buchen ab.|||"));
    EXPECT_FALSE(debit.join(u'\n').contains("überweisen"));
    const QStringList cash = shown(composeInvoiceLines(row, "b", t));
    EXPECT_TRUE(cash.contains("1520|Bar im Vereinsheim.|||"));
    EXPECT_FALSE(cash.join(u'\n').contains("überweisen"));

    // a credit asks for no payment: the letter goes from the total to the greeting
    const QStringList credit = shown(composeInvoiceLines(
        invoice({{"Rechnungsbetrag", "-10,00"}, {"BetragInd1", "-10,00"}, {"TextInd1", "Erstattung"}}), "u", t));
    EXPECT_EQ(credit.mid(2, 3), (QStringList{"1000|Rechnungsbetrag (Guthaben)|||-10,00|fett|rahmen", "1001|||||leer", kClosing[0]}));
}

// The report orders the lines by number alone, so no two lines of a letter may share one; the
// spacer of the signature stands between the greeting and the names, however many there are.
TEST(InvoicePrintLines, EveryLineHasItsOwnNumberWhateverTheSignatoryBlockHolds) {
    // Runs from no names up to a full ten-line signatory block. Each count gives a different
    // layout of the closing numbers, and all of them must stay unique.
    for (int n = 0; n <= 10; ++n) {
        InvoicePrintTexts t;
        t.transferText = ten({"Bitte überweisen Sie {Betrag}."});
        QStringList names;
        for (int i = 1; i <= n; ++i) names << QStringLiteral("Name %1").arg(i);
        t.signatory = ten(names);
        t.enclosures = ten({"Wasserabrechnung"});
        const auto p = composeInvoiceLines(invoice({{"Rechnungsbetrag", "10,00"}, {"BetragInd1", "10,00"}, {"TextInd1", "Schlüssel"}}),
                                           "u", t);
        // The map is keyed by line number, so emplace fails on any duplicate, and walking the map
        // afterwards gives the lines in print order.
        std::map<int, QString> byNumber;
        for (const PrintLine& l : p.lines)
            EXPECT_TRUE(byNumber.emplace(l.ZNr, l.Leerzeile ? QStringLiteral("leer") : l.TextLinks).second)
                << n << " signatory lines: number " << l.ZNr << " twice";
        QStringList closing;  // the letter from the greeting to the last name, in print order
        for (const auto& [znr, text] : byNumber)
            if (znr >= 1602 && znr < 1700) closing << text;
        // After the greeting come 1603, 1604 and the signature spacer, then the names. With two
        // names the spacer is at 1623 and the names at 1624 and 1625; with none the spacer alone
        // takes 1625, as the tests above show.
        QStringList expected = {"Mit freundlichen Grüßen", "leer", "leer", "leer"};
        expected += names;
        EXPECT_EQ(closing, expected) << n << " signatory lines";
    }
}

// t.data supplies the texts of the numbered insurances, levies and community work, and the price
// of the living area. Wohnpreis 2500 in units prints as 0,2500 €/qm.
TEST(InvoicePrintLines, GroupsCarryRunningTotalsAndTheirOwnLines) {
    InvoicePrintTexts t;
    t.currency = "€";
    auto names = std::make_shared<QStringList>(QStringList{"TextV1", "TextV3", "TextU2", "TextGemArb", "Wohnpreis"});
    t.data = storage::Row(names, {"Haftpflicht", "Feuer", "Wegebau", "Gemeinschaftsarbeit", QVariant(qint64(2500))});
    const auto p = composeInvoiceLines(
        invoice({{"Pacht", "122,50"}, {"QmGarten", 350.0}, {"Pachtpreis", 0.35}, {"Gartenbezeichnung", "Garten 12"},
                 {"Wohn", "7,50"}, {"QmWohn", 30.0},
                 {"Vers1", "4,00"}, {"VersText1", "Stufe A"}, {"Vers3", "6,00"}, {"VersSumme", "10,00"},
                 {"Um2", "25,00"}, {"UmlSumme", "25,00"},
                 {"Strom", true}, {"Stromgeld", "40,10"},
                 {"AntGemArb", "30,00"}, {"GutGemArb", "30,00"}, {"GemArb", "0,00"},
                 {"BetragInd2", "-5,00"}, {"TextInd2", "Gutschrift Zaun"},
                 {"Rechnungsbetrag", "-20,00"}}),
        "u", t);
    // Insurance V2 and levies U1 and U3 have no amount and no line. The work group's Summe prints
    // empty with nullR because GemArb is 0,00.
    QStringList expected = {"100|Pacht |350 qm  (0,3500 €/qm)||122,50|erste+1",
                            "101|  Garten 12|||",
                            "102|||||leer",
                            "103|Wohnnutzungsentgelt |30 qm  (0,2500 €/qm)||7,50|erste+1",
                            "104|||||leer",
                            "300|Versicherungen||||erste+4",
                            "301|  Haftpflicht Stufe A||4,00||eingerückt",
                            "302|  Feuer ||6,00||eingerückt",
                            "303|Summe|||10,00",
                            "304|||||leer",
                            "400|Stromgeld   (s. Anlage)|||40,10|erste+1",
                            "401|||||leer",
                            "600|Umlagen||||erste+3",
                            "601|  Wegebau||25,00||eingerückt",
                            "602|Summe|||25,00",
                            "603|||||leer",
                            "700|Gemeinschaftsarbeit||||erste+4",
                            "701|  Anteil||30,00||eingerückt|nullL",
                            "702|  Guthaben||30,00||eingerückt|nullL",
                            "703|Summe||||nullR",
                            "704|||||leer",
                            "800|Gutschrift Zaun|||-5,00",
                            "801|||||leer",
                            "1000|Rechnungsbetrag (Guthaben)|||-20,00|fett|rahmen"};
    // Only the groups and the total are compared; the payment text and the closing are checked
    // elsewhere.
    EXPECT_EQ(shown(p).mid(0, expected.size()), expected);
    // lease 130,00; insurances 10,00; electricity 40,10; levies 25,00; work 0; individual -5,00
    QStringList totals;
    // Each block carries the running total before and after it. The totals are built from the
    // group amounts, not from Rechnungsbetrag (-20,00 here), so they end at 200,10. The seventh
    // block, after the individual amount, adds nothing.
    for (const PrintBlock& b : p.blocks) totals << b.Vorher.toGerman() + u'>' + b.Nachher.toGerman();
    EXPECT_EQ(totals, (QStringList{"0,00>130,00", "130,00>140,00", "140,00>180,10", "180,10>205,10", "205,10>205,10",
                                   "205,10>200,10", "200,10>200,10"}));
}

// Up to 30 lines give 0 (one page, no count). From there every further 30 lines add a page: 31
// give 2, 61 give 3, 91 give 4.
TEST(InvoicePrintLines, PagesByLineCount) {
    for (auto [lines, pages] : std::vector<std::pair<int, int>>{{30, 0}, {31, 2}, {60, 2}, {61, 3}, {90, 3}, {91, 4}})
        EXPECT_EQ(pagesForLines(lines), pages) << lines;
    // eight levies, ten insurances and five individual amounts make a letter of more than 30 lines
    std::vector<std::pair<QString, QVariant>> v{{"Rechnungsbetrag", "100,00"}, {"VersSumme", "10,00"}, {"UmlSumme", "8,00"}};
    for (int i = 1; i <= 10; ++i) v.emplace_back(QStringLiteral("Vers%1").arg(i), "1,00");
    for (int i = 1; i <= 8; ++i) v.emplace_back(QStringLiteral("Um%1").arg(i), "1,00");
    // With empty texts, the lines come from the ten insurances, eight levies and the groups'
    // headings, totals and blank lines.
    const auto p = composeInvoiceLines(invoice(v), "u", {});
    ASSERT_GT(p.lines.size(), 30u);
    EXPECT_EQ(p.AnzahlSeiten, 2);
}

// --- selection, order and preparation -------------------------------------------------------

class InvoicePrintTest : public test::InvoiceTest {
protected:
    // Each test invoice gets one individual amount equal to its total, text "Betrag", so every
    // letter has a line to print.
    void billed(int pnr, const QString& name, const QString& pay, const QString& plz, const char* amount = "10,00") {
        InvoiceTest::billed(pnr, name, pay, plz, amount,
                            {{"BetragInd1", storage::mv(test::eur(amount))}, {"TextInd1", "Betrag"}});
    }
    // Four payers: 1 and 3 pay by transfer, 2 by direct debit and 4 in cash. Their gardens are
    // inserted out of garden order, so the KolonieGarten order cannot follow insertion.
    void SetUp() override {
        billed(1, "Zeller", "u", "10115");
        billed(2, "Adam", "l", "80331");
        billed(3, "Meier", "u", "01067");
        billed(4, "Kunz", "b", "50667");
        garden(3, "0002", 300, 1);
        garden(1, "0001", 300, 1);
        garden(2, "0003", 300, 1);
        // Kunz holds no garden of his own, only a second tenancy on 0003.
        storage::insertRow(db, "PAECHTER", {{"MNr", 4}, {"GNr", "0003"}});  // second tenant: not the garden's
        ui.clearRecord();
    }
};

// By name: Adam 2, Kunz 4, Meier 3, Zeller 1. By postcode: 01067 (3), 10115 (1), 50667 (4), 80331
// (2).
TEST_F(InvoicePrintTest, SelectionByPaymentAndTheThreeOrders) {
    struct Case {
        InvoicePayment payment;
        InvoiceOrder order;
        QList<int> expected;
    } cases[] = {
        {InvoicePayment::Alle, InvoiceOrder::NameVorname, {2, 4, 3, 1}},
        {InvoicePayment::Alle, InvoiceOrder::Postleitzahl, {3, 1, 4, 2}},
        // gardens 0001, 0002, 0003 by their first tenants; Kunz, second tenant only, after them
        {InvoicePayment::Alle, InvoiceOrder::KolonieGarten, {1, 3, 2, 4}},
        {InvoicePayment::Ueberweisung, InvoiceOrder::NameVorname, {3, 1}},
        {InvoicePayment::Lastschrift, InvoiceOrder::NameVorname, {2}},
        {InvoicePayment::Bar, InvoiceOrder::KolonieGarten, {4}},
    };
    for (const Case& c : cases) {
        // The choice, as every case here uses it, is year, single print, invoice number, payment
        // and order. Each call replaces the marks of the call before.
        InvoicePrintChoice choice{2026, false, 0, c.payment, c.order};
        ASSERT_TRUE(selectInvoicesForPrint(app, choice));
        EXPECT_EQ(marked(), c.expected) << int(c.payment) << " " << int(c.order);
    }
    // a deleted person's invoice is not printed with the others
    db.exec("UPDATE PERSON SET Geloescht = 1 WHERE PNr = 3");
    ASSERT_TRUE(selectInvoicesForPrint(app, {2026, false, 0, InvoicePayment::Alle, InvoiceOrder::NameVorname}));
    EXPECT_EQ(marked(), (QList<int>{2, 4, 1}));
}

// 2026001 is Zeller's invoice number (2026000 + PNr). It is marked although its payment type and
// postcode match neither the given payment nor the order.
TEST_F(InvoicePrintTest, SinglePrintIgnoresPaymentAndOrderAndEmptySelectionsSaySo) {
    // an invoice of an earlier year keeps no mark
    db.exec("UPDATE JAHRESRECHNUNG SET Rechnungsjahr = '2025', RNr = 7 WHERE PNr = 4");
    // The 2025 invoice of Kunz had RNr 7 and must lose it, since only one invoice is marked after
    // the call.
    ASSERT_TRUE(selectInvoicesForPrint(app, {2026, true, 2026001, InvoicePayment::Lastschrift, InvoiceOrder::Postleitzahl}));
    EXPECT_EQ(marked(), QList<int>{1});

    // The three refusals are a single print without a number, cash when the only cash invoice now
    // belongs to 2025, and a year with no invoices. Each refusal is told to the user.
    EXPECT_FALSE(selectInvoicesForPrint(app, {2026, true, 0, InvoicePayment::Alle, InvoiceOrder::NameVorname}));
    EXPECT_FALSE(selectInvoicesForPrint(app, {2026, false, 0, InvoicePayment::Bar, InvoiceOrder::NameVorname}));
    EXPECT_FALSE(selectInvoicesForPrint(app, {2024, false, 0, InvoicePayment::Alle, InvoiceOrder::NameVorname}));
    const auto s = shownAndClear();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].text, "Keine Jahresrechnungen ausgewählt.");
    EXPECT_EQ(s[1].text, "Keine Jahresrechnungen ausgewählt.");
    EXPECT_EQ(s[2].text, "Für den Jahrgang sind keine Daten vorhanden.");
    // The years offered run back from the billing year, five of them, whether or not invoices
    // exist for them.
    EXPECT_EQ(invoicePrintYears(db, 2026), (QList<int>{2026, 2025, 2024, 2023, 2022}));
}

// The trigger refuses a positive RNr only for Kunz, who is in the "Alle" selection but not in the
// transfer selection before it.
TEST_F(InvoicePrintTest, AFailedNumberingStopsThePrintAndLeavesNoStaleMarks) {
    ASSERT_TRUE(selectInvoicesForPrint(app, {2026, false, 0, InvoicePayment::Ueberweisung, InvoiceOrder::NameVorname}));
    ASSERT_EQ(marked(), (QList<int>{3, 1}));
    // the storage refuses the numbering of one invoice half-way
    db.exec("CREATE TRIGGER refuse BEFORE UPDATE OF RNr ON JAHRESRECHNUNG WHEN NEW.RNr > 0 AND NEW.PNr = 4 "
            "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
    ui.clearRecord();
    EXPECT_FALSE(runInvoicePrint(app, {2026, false, 0, InvoicePayment::Alle, InvoiceOrder::NameVorname}));
    const auto s = shownAndClear();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.back().text, "Fehler beim Sortieren der Daten.");
    // the marks of the print before are whole, and no letter was prepared
    EXPECT_EQ(marked(), (QList<int>{3, 1}));
    EXPECT_EQ(count("DRUCKKOPF"), 0);
}

// The Absender, address fields and text are set so the head's composed fields can be checked.
TEST_F(InvoicePrintTest, PreparationWritesOneHeadPerInvoiceAndTheClosingCountsAndIsReplacedEachTime) {
    db.exec("UPDATE VEREIN SET Absender = 'KGV Sonnenschein, Weg 1, 10115 Berlin'");
    db.exec("UPDATE JAHRESRECHNUNG SET LKZ = 'D', PLZ = '10115', Ort = 'Berlin', Strasse = 'Weg 2', Anrede = 'Herrn' "
            "WHERE PNr = 1");
    db.exec("UPDATE RECHNUNGSTEXT SET Zeile1 = 'Bitte zahlen Sie bis zum {Fälligkeit}.', Zeile2 = 'Danke.', Zeile3 = NULL, "
            "Zeile4 = NULL, Zeile5 = NULL, Zeile6 = NULL, Zeile7 = NULL, Zeile8 = NULL, Zeile9 = NULL, Zeile10 = NULL "
            "WHERE Kennzeichen = 'u'");
    ASSERT_TRUE(runInvoicePrint(app, {2026, false, 0, InvoicePayment::Ueberweisung, InvoiceOrder::NameVorname}));
    ASSERT_EQ(count("DRUCKKOPF"), 2);
    const auto head = db.selectOne("SELECT * FROM DRUCKKOPF WHERE Rechnungsnr = 2026001");
    ASSERT_TRUE(head);
    // The name is first name then surname; billed gives every person the first name "X".
    EXPECT_EQ(head->text("Name"), "X Zeller");
    // The place line is LKZ, PLZ and Ort joined by spaces.
    EXPECT_EQ(head->text("Ortszeile"), "D 10115 Berlin");
    EXPECT_EQ(head->text("Absender"), "KGV Sonnenschein, Weg 1, 10115 Berlin");
    // In name order Meier prints first, so Zeller's letter is number 2.
    EXPECT_EQ(head->toInt("RNr"), 2);
    // A one-page letter stores no page count (NULL), where the composition gave 0.
    EXPECT_TRUE(head->isNull("AnzahlSeiten"));
    EXPECT_EQ(head->toInt("AnzahlZeilen"), count("DRUCKZEILE", "DKNr = ?", {head->integer("DKNr")}));
    EXPECT_EQ(head->toInt("Schlusszeilen"), 8);  // individual 2, total 2, payment text 2, greeting 2
    // every line points at a group of its own letter
    EXPECT_EQ(count("DRUCKZEILE z LEFT JOIN DRUCKBLOCK b ON b.RBlock = z.Block", "b.DKNr IS NOT z.DKNr"), 0);

    // A second preparation first removes the letters of the one before, so only the single
    // invoice's head remains.
    ASSERT_TRUE(runInvoicePrint(app, {2026, true, 2026002, InvoicePayment::Alle, InvoiceOrder::NameVorname}));
    EXPECT_EQ(count("DRUCKKOPF"), 1);
    ASSERT_TRUE(clearInvoicePrint(app));
    EXPECT_EQ(count("DRUCKKOPF") + count("DRUCKZEILE") + count("DRUCKBLOCK"), 0);
}

// --- the letters on paper ---------------------------------------------------------------------

// The amounts of the invoice as the letter shows them: every line that booked something, the
// individual amounts one by one (they are booked as one line).
QStringList bookedAmounts(storage::Database& db, qint64 rnr) {
    // Lines with zero amounts and lines of code "x" are left out, since the letter shows no amount
    // for them.
    QStringList out;
    for (const InvoiceLine& l : invoiceLines(db, rnr))
        if (!l.Betrag.isZero() && l.Kennzeichen != u"x") out << l.Betrag.toGerman();
    const auto row = invoiceRow(db, rnr);
    for (int i = 1; i <= 5; ++i)
        if (!row->money(QStringLiteral("BetragInd%1").arg(i)).isZero()) out << row->money(QStringLiteral("BetragInd%1").arg(i)).toGerman();
    return out;
}

// Thirty demo members with master data; the letters are printed ordered by postcode.
TEST(InvoicePrintPdf, TheLettersOfTheDemoAssociationShowEveryBookedAmountAndTheTotal) {
    test::TempStartDir dir{QString()};
    const AssociationPaths paths{dir.startDir(), QStringLiteral("Verein")};
    auto cli = [&](const QStringList& args) { return test::cli(paths, args); };
    ASSERT_EQ(cli({"--yes", "demo", "--members", "30", "--seed", "5", "--stammdaten"}).exitCode, 0);
    test::CliResult r = cli({"invoices", "create", "--date", "15.03.2026"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const QString pdf = dir.path("rechnungen.pdf");
    r = cli({"invoices", "print", "--pdf", pdf, "--order", "plz"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    auto db = storage::Database::open(paths.databaseFile());
    const auto invoices = db->select("SELECT Rechnungsnr, Rechnungsbetrag, Name, Vorname FROM JAHRESRECHNUNG j "
                                     "WHERE RNr > 0 ORDER BY RNr");
    ASSERT_GE(invoices.size(), 10u);
    // each letter begins a page of its own: the pages of each invoice in print order
    const QStringList pages = test::pdfPages(pdf);
    QMap<qint64, QString> letterOf;
    int page = 0;
    for (const auto& inv : invoices) {
        ASSERT_LT(page, pages.size());
        const qint64 rnr = inv.integer("Rechnungsnr");
        ASSERT_TRUE(pages[page].contains(QString::number(rnr))) << rnr;
        QString text = pages[page++];
        while (page < pages.size() && pages[page].contains(QStringLiteral("Jahresrechnung %1 –").arg(rnr))) text += pages[page++];
        letterOf.insert(rnr, text);
    }
    // Every page belongs to some marked invoice; a page left over would be a letter not in the
    // table.
    EXPECT_EQ(page, pages.size());
    int checked = 0;
    for (const auto& inv : invoices) {
        const qint64 rnr = inv.integer("Rechnungsnr");
        const QString text = letterOf.value(rnr);
        EXPECT_TRUE(text.contains(inv.text("Vorname") + u' ' + inv.text("Name"))) << rnr;
        const QString total = inv.money("Rechnungsbetrag").toGerman();
        // The total may carry the credit label. Any whitespace may stand between label and amount,
        // and the amount is escaped because of its comma and minus sign.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Rechnungsbetrag( \\(Guthaben\\))?\\s+") + QRegularExpression::escape(total))
                        .match(text).hasMatch())
            << rnr << " " << total.toStdString();
        for (const QString& amount : bookedAmounts(*db, rnr)) EXPECT_TRUE(text.contains(amount)) << rnr << " " << amount.toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, int(invoices.size()));

    // one person's invoice alone, as booked
    const auto one = invoices.front();
    // preview takes a person number, not an invoice number.
    const auto pnr = db->scalar("SELECT PNr FROM JAHRESRECHNUNG WHERE Rechnungsnr = ?", {one.integer("Rechnungsnr")}).toString();
    const QString single = dir.path("einzeln.pdf");
    r = cli({"invoices", "preview", pnr, "--pdf", single});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = test::pdfText(single);
    EXPECT_TRUE(text.contains(QString::number(one.integer("Rechnungsnr"))));
    EXPECT_TRUE(text.contains(one.money("Rechnungsbetrag").toGerman()));
    EXPECT_TRUE(text.contains("Seite 1 von "));

    // nobody of that payment method, and a person without an invoice: refused, nothing written
    const QString none = dir.path("keine.pdf");
    // Turns every cash payer into a direct-debit payer, so "--zahlart b" finds nobody.
    db->exec("UPDATE PERSON SET Zahlungsartschluessel = 'l' WHERE Zahlungsartschluessel = 'b'");
    r = cli({"invoices", "print", "--pdf", none, "--zahlart", "b"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Keine Jahresrechnungen ausgewählt.")) << r.err.toStdString();
    // 999999 is used as a person number that has no invoice. Neither refusal may create the PDF
    // file.
    r = cli({"invoices", "preview", "999999", "--pdf", none});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(none));
}

// The letters of the demo's lived year are the usual kind (lease, levies, insurance, water and
// electricity, seven lines of payment text beside the payment code): each fits one page, its
// heading names it and its greeting stands on it.
TEST(InvoicePrintPdf, TheUsualLetterIsOnePageWithItsHeadingAndClosing) {
    test::TempStartDir dir{QString()};
    const AssociationPaths paths{dir.startDir(), QStringLiteral("Verein")};
    auto cli = [&](const QStringList& args) { return test::cli(paths, args); };
    // Without --stammdaten the demo brings its own billed year, 2025, which is printed here.
    ASSERT_EQ(cli({"--yes", "demo", "--members", "20", "--seed", "7"}).exitCode, 0);
    const QString pdf = dir.path("rechnungen.pdf");
    const test::CliResult r = cli({"invoices", "print", "--year", "2025", "--pdf", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    auto db = storage::Database::open(paths.databaseFile());
    QMap<QString, QString> headingOf;  // invoice number → heading
    for (const auto& inv : db->select("SELECT Rechnungsnr, Ueberschrift FROM JAHRESRECHNUNG WHERE RNr > 0"))
        headingOf.insert(QString::number(inv.integer("Rechnungsnr")), inv.text("Ueberschrift"));
    ASSERT_GE(headingOf.size(), 10);
    const QStringList pages = test::pdfPages(pdf);
    // One page per marked invoice means every letter fits one page.
    ASSERT_EQ(pages.size(), headingOf.size());
    for (const QString& page : pages) {
        const QStringList lines = test::squeezedLines(page);
        // The invoice number is taken from the first line containing " Rechnung " and ending in
        // digits.
        const QString rnr = QRegularExpression("Rechnung (\\d+)$").match(lines.filter(" Rechnung ").value(0)).captured(1);
        ASSERT_TRUE(headingOf.contains(rnr)) << page.toStdString();
        // take() removes the number, so a second page for the same invoice fails the contains
        // check above.
        const QString heading = "Jahresrechnung " + headingOf.take(rnr).trimmed();
        EXPECT_TRUE(lines.contains(heading)) << heading.toStdString() << "\n" << page.toStdString();
        EXPECT_TRUE(lines.filter(QRegularExpression("^Rechnungsbetrag ")).size() == 1) << page.toStdString();
        EXPECT_TRUE(lines.filter("Mit freundlichen Grüßen").size() == 1) << page.toStdString();
        // "Übertrag" (the carry-over) appears only on follow-on pages.
        EXPECT_TRUE(lines.filter("Übertrag").isEmpty()) << page.toStdString();
        EXPECT_TRUE(lines.last().endsWith("Seite 1 von 1")) << page.toStdString();
    }
}

TEST(InvoicePrintPdf, ALongLetterRepeatsItsHeadAndNumbersItsOwnPages) {
    test::TempStartDir dir{QString()};
    const AssociationPaths paths{dir.startDir(), QStringLiteral("Verein")};
    auto cli = [&](const QStringList& args) { return test::cli(paths, args); };
    ASSERT_EQ(cli({"--yes", "demo", "--members", "12", "--seed", "2", "--stammdaten"}).exitCode, 0);
    ASSERT_EQ(cli({"invoices", "create", "--date", "15.03.2026"}).exitCode, 0);
    auto db = storage::Database::open(paths.databaseFile());
    const qint64 rnr = db->scalar("SELECT min(Rechnungsnr) FROM JAHRESRECHNUNG").toLongLong();
    // a letter of about sixty lines: every text block full
    for (const char* code : {"u", "l", "z", "a"}) {
        const QString c = QString::fromLatin1(code);
        db->exec("DELETE FROM RECHNUNGSTEXT WHERE Jahr = 2026 AND Kennzeichen = ?", {c});
        storage::Values v{{"Kennzeichen", c}, {"Jahr", 2026}};
        for (int i = 1; i <= 10; ++i) v.emplace_back(QStringLiteral("Zeile%1").arg(i), QStringLiteral("Textzeile %1 %2").arg(c).arg(i));
        storage::insertRow(*db, "RECHNUNGSTEXT", v);
    }
    db->exec("UPDATE JAHRESRECHNUNG SET TextInd1 = 'a', TextInd2 = 'b', TextInd3 = 'c', TextInd4 = 'd', TextInd5 = 'e', "
             "BetragInd1 = 10000, BetragInd2 = 10000, BetragInd3 = 10000, BetragInd4 = 10000, BetragInd5 = 10000 "
             "WHERE Rechnungsnr = ?", {rnr});
    const QString pnr = db->scalar("SELECT PNr FROM JAHRESRECHNUNG WHERE Rechnungsnr = ?", {rnr}).toString();
    // Closes this connection before the command line opens the database.
    db.reset();
    const QString pdf = dir.path("lang.pdf");
    ASSERT_EQ(cli({"invoices", "print", "--pdf", pdf, "--pnr", pnr}).exitCode, 0);
    const QStringList pages = test::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("Seite 1 von 2"));
    // The full heading appears once, on page 1. The pattern accepts "Jahresrechnung 2026" followed
    // by "/" or by the end of the line.
    EXPECT_EQ(test::squeezedLines(pages[0]).filter(QRegularExpression("^Jahresrechnung 2026(/|$)")).size(), 1);
    EXPECT_FALSE(pages[0].contains("Übertrag"));
    // Page 2 repeats the short head with the invoice number, carries the carry-over, and ends with
    // the tenth line of the "a" text.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Jahresrechnung %1 –").arg(rnr)));
    EXPECT_TRUE(pages[1].contains("Seite 2 von 2"));
    EXPECT_TRUE(pages[1].contains("Übertrag"));
    EXPECT_TRUE(pages[1].contains("Textzeile a 10"));
}

}  // namespace
