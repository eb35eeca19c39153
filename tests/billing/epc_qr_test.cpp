// The payment code on the invoices of members who pay by transfer: its text for the cases that
// matter, and the printed letters read back with an independent decoder (pdftoppm + zbarimg).
#include "billing/epc_qr.h"
#include "billing/invoice_print.h"
#include "invoice_fixture.h"
#include "reports/report_engine.h"
#include "reports/qr_code.h"
#include "reports/report_files.h"
#include "billing/invoice_texts.h"
#include "support/pdf_support.h"

#include <QDir>

using namespace plvx;
using namespace plvx::billing;

namespace {

const QString kIban = QStringLiteral("DE89370400440532013000");
const QString kBic = QStringLiteral("COBADEFFXXX");

// The code's lines joined as the standard wants them: by "\n", no line break at the end.
QString lines(const QStringList& l) { return l.join(u'\n'); }

QString repeat(const QString& s, int n) {
    QString out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(EpcPayload, TheCasesOfTheCode) {
    const EpcPayee payee{QStringLiteral("KGV Sonnenschein Süd"), kIban, kBic};
    const EpcInvoice due{test::eur("120,50"), QStringLiteral("u"), QStringLiteral("Jahresrechnung 2026"), 2026, 2026001,
                         QStringLiteral("Anna Grün")};
    auto with = [&](auto change) {
        std::pair<EpcPayee, EpcInvoice> c{payee, due};
        change(c.first, c.second);
        return c;
    };
    // The reference of 2026001 as python-stdnum computes it (iso7064.mod_97_10 over "2026001RF").
    const QString ref = QStringLiteral("RF602026001");
    const QStringList head = {"BCD", "002", "1", "SCT", "COBADEFFXXX", "KGV Sonnenschein Süd", "DE89370400440532013000"};
    const QString info = QStringLiteral("Rechnung 2026001, Anna Grün, Jahresrechnung 2026");
    const QString name70 = repeat(QStringLiteral("Gartenfreunde "), 6);  // 84 characters
    const QString heading200 = repeat(QStringLiteral("0123456789"), 20);
    struct Case {
        const char* what;
        std::pair<EpcPayee, EpcInvoice> in;
        std::optional<QString> expected;
    } cases[] = {
        {"transfer payer, 120,50: the reference structured, the invoice named to the payer",
         {payee, due},
         lines(head + QStringList{"EUR120.50", "", ref, "", info})},
        {"cents and thousands, a fraction of a cent rounded half away from zero",
         with([](EpcPayee&, EpcInvoice& i) { i.amount = Money::fromUnits(12'345'678'850); }),
         lines(head + QStringList{"EUR1234567.89", "", ref, "", info})},
        {"five cents",
         with([](EpcPayee&, EpcInvoice& i) { i.amount = test::eur("0,05"); }),
         lines(head + QStringList{"EUR0.05", "", ref, "", info})},
        {"long name and heading cut to 70 characters each",
         with([&](EpcPayee& p, EpcInvoice& i) {
             p.name = name70;
             i.heading = heading200;
         }),
         lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", name70.left(70).trimmed(), "DE89370400440532013000", "EUR120.50",
                "", ref, "", QString(QStringLiteral("Rechnung 2026001, Anna Grün, ") + heading200).left(70)})},
        {"no BIC, and one that is none: left empty, the IBAN in upper case",
         with([](EpcPayee& p, EpcInvoice&) {
             p.bic = QStringLiteral("KEINE");
             p.iban = QStringLiteral("de89370400440532013000");
         }),
         lines({"BCD", "002", "1", "SCT", "", "KGV Sonnenschein Süd", "DE89370400440532013000", "EUR120.50", "", ref, "", info})},
        {"a line break in the heading does not shift the elements",
         with([](EpcPayee&, EpcInvoice& i) { i.heading = QStringLiteral("Jahres-\nrechnung"); }),
         lines(head + QStringList{"EUR120.50", "", ref, "", "Rechnung 2026001, Anna Grün, Jahres- rechnung"})},
        {"no invoice number: no reference, the payer's text is the remittance",
         with([](EpcPayee&, EpcInvoice& i) { i.number = 0; }),
         lines(head + QStringList{"EUR120.50", "", "", "Anna Grün, Jahresrechnung 2026"})},
        {"nothing after the amount: the empty elements at the end are left out",
         with([](EpcPayee&, EpcInvoice& i) {
             i.number = 0;
             i.payer.clear();
             i.heading = QStringLiteral("  ");
         }),
         lines(head + QStringList{"EUR120.50"})},
        {"direct debit", with([](EpcPayee&, EpcInvoice& i) { i.paymentKey = QStringLiteral("l"); }), std::nullopt},
        {"cash", with([](EpcPayee&, EpcInvoice& i) { i.paymentKey = QStringLiteral("b"); }), std::nullopt},
        {"no payment method", with([](EpcPayee&, EpcInvoice& i) { i.paymentKey.clear(); }), std::nullopt},
        {"credit", with([](EpcPayee&, EpcInvoice& i) { i.amount = test::eur("-15,00"); }), std::nullopt},
        {"zero", with([](EpcPayee&, EpcInvoice& i) { i.amount = Money(); }), std::nullopt},
        {"below half a cent", with([](EpcPayee&, EpcInvoice& i) { i.amount = Money::fromUnits(49); }), std::nullopt},
        {"above what a transfer carries",
         with([](EpcPayee&, EpcInvoice& i) { i.amount = Money::fromCents(100'000'000'000); }), std::nullopt},
        {"an invoice in DM", with([](EpcPayee&, EpcInvoice& i) { i.year = 2001; }), std::nullopt},
        {"association without IBAN", with([](EpcPayee& p, EpcInvoice&) { p.iban.clear(); }), std::nullopt},
        {"association with a mistyped IBAN",
         with([](EpcPayee& p, EpcInvoice&) { p.iban = QStringLiteral("DE89370400440532013001"); }), std::nullopt},
        {"association without a name", with([](EpcPayee& p, EpcInvoice&) { p.name = QStringLiteral("  "); }), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> got = epcPayload(c.in.first, c.in.second);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << got.value_or(QString()).toStdString();
        if (!got) continue;
        EXPECT_EQ(*got, *c.expected);
        EXPECT_LE(got->toUtf8().size(), 331);
        // the standard's rule: a structured reference or an unstructured remittance, never both
        const QStringList elements = got->split(u'\n');
        EXPECT_FALSE(!elements.value(9).isEmpty() && !elements.value(10).isEmpty()) << got->toStdString();
    }
}

TEST(EpcPayload, UmlautsStayUtf8AndAWideTextGivesUpTheEndOfThePayersInformationToStayWithin331Bytes) {
    const EpcInvoice due{test::eur("10,00"), QStringLiteral("u"), QStringLiteral("Übergröße"), 2026, 2026005, QStringLiteral("Jörg Weiß")};
    const auto plain = epcPayload({QStringLiteral("Gartenfreunde Süd"), kIban, kBic}, due);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->toUtf8().contains("Gartenfreunde S\xc3\xbc" "d\n"));
    EXPECT_TRUE(plain->toUtf8().endsWith("\nRF492026005\n\nRechnung 2026005, J\xc3\xb6rg Wei\xc3\x9f, \xc3\x9c" "bergr\xc3\xb6\xc3\x9f" "e"));

    // 70 characters of two bytes each in the name and in the payer's information would make 371 bytes
    const QString name = repeat(QStringLiteral("ä"), 70);
    const auto wide = epcPayload({name, kIban, kBic}, {test::eur("10,00"), QStringLiteral("u"), repeat(QStringLiteral("ü"), 20), 2026,
                                                      2026005, repeat(QStringLiteral("ö"), 80)});
    ASSERT_TRUE(wide);
    const QByteArray bytes = wide->toUtf8();
    EXPECT_LE(bytes.size(), 331);
    EXPECT_GE(bytes.size(), 330);
    const QStringList fields = wide->split(u'\n');
    ASSERT_EQ(fields.size(), 12);
    EXPECT_EQ(fields[5], name);
    EXPECT_EQ(fields[9], QStringLiteral("RF492026005"));
    EXPECT_TRUE(fields[11].startsWith(QStringLiteral("Rechnung 2026005, öö")));
}

// --- the printed letters, decoded -------------------------------------------------------------

class EpcPrintTest : public test::InvoiceTest {
protected:
    // The letters of the marked invoices as a PDF in the start directory; its path.
    QString printedLetters(const InvoicePrintChoice& choice, int expectedPages) {
        reports::ensureReportFiles(assoc.paths().startDir);
        const auto request = runInvoicePrint(app, choice);
        EXPECT_TRUE(request);
        if (!request) return QString();
        const QString pdf = QDir(assoc.paths().startDir).filePath(QStringLiteral("rechnungen.pdf"));
        reports::ReportEngine engine(assoc.paths().reportsDir(), ui, assoc.clock);
        int pages = 0;
        EXPECT_TRUE(engine.writePdf(*request, pdf, &pages)) << ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
        EXPECT_EQ(pages, expectedPages);
        return pdf;
    }
};

TEST_F(EpcPrintTest, EachLetterSaysHowItIsPaidAndTheTransferLettersCarryACodeABankingAppReads) {
    test::guiApp();
    db.exec("UPDATE VEREIN SET Name = 'Kleingärtnerverein Sonnenschein e.V.', Kurzname = 'KGV Sonnenschein Süd', "
            "IBAN = ?, BIC = ?, Bankname = 'Commerzbank Köln', GlaeubigerID = 'DE98ZZZ09999999999'",
            {kIban, kBic});
    const storage::Values heading{{"Ueberschrift", "Jahresrechnung 2026"}};
    billed(1, "Grün", "u", "10115", "120,50", heading);
    billed(2, "Adam", "l", "10115", "80,00", heading);
    billed(3, "Meier", "u", "10115", "-15,00", heading);
    billed(4, "Kunz", "u", "10115", "0,00", heading);
    billed(5, "Weiß", "u", "10115", "33,07", {{"Ueberschrift", "Garten 12 Süd"}});
    billed(6, "Bär", "b", "10115", "44,00", heading);
    storage::insertRow(db, "MANDAT", {{"PNr", 2}, {"Jahr", "2026"}, {"MandatID", "KGV-0002-2026"}, {"IBAN", "DE02120300000000202051"}});
    // the year's texts as a new association has them; the direct debit with its own date
    static_cast<void>(ensureTextBlocks(app));
    ASSERT_TRUE(saveTextBlock(app, "l", shownLines(textBlocks(db, 2026)[2]), "01.04.2026"));

    const QString pdf = printedLetters({2026, false, 0, InvoicePayment::Alle, InvoiceOrder::NameVorname}, 6);
    const std::optional<QStringList> codes = test::qrCodesPerPage(pdf);
    ASSERT_TRUE(codes) << "zbarimg (Debian package zbar-tools, installed by scripts/setup) is missing";
    ASSERT_EQ(codes->size(), 6);
    const QStringList text = test::pdfPages(pdf);
    ASSERT_EQ(text.size(), 6);

    // Codes and references as python-stdnum computes them for 2026001 and 2026005; the due
    // date of a transfer or cash payment 14 days after the invoice date (15.03.2026).
    const QStringList who = {"Adam", "Bär", "Grün", "Kunz", "Meier", "Weiß"};
    const QStringList common = {"BCD", "002", "1", "SCT", "COBADEFFXXX", "KGV Sonnenschein Süd", "DE89370400440532013000"};
    const QMap<QString, QStringList> expectedCode = {
        {"Grün", common + QStringList{"EUR120.50", "", "RF602026001", "", "Rechnung 2026001, X Grün, Jahresrechnung 2026"}},
        {"Weiß", common + QStringList{"EUR33.07", "", "RF492026005", "", "Rechnung 2026005, X Weiß, Garten 12 Süd"}},
    };
    const QMap<QString, QStringList> expectedText = {
        {"Grün", {"Bitte überweisen Sie 120,50 € bis zum 29.03.2026", "an: KGV Sonnenschein Süd",
                  "IBAN: DE89 3704 0044 0532 0130 00", "BIC: COBADEFFXXX", "Bank: Commerzbank Köln",
                  "Verwendungszweck: RF60 2026 001"}},
        {"Weiß", {"Bitte überweisen Sie 33,07 € bis zum 29.03.2026", "Verwendungszweck: RF49 2026 005"}},
        {"Adam", {"SEPA-Lastschrift: Wir ziehen 80,00 € am 01.04.2026 ein.", "Mandatsreferenz: KGV-0002-2026",
                  "Gläubiger-ID: DE98ZZZ09999999999"}},
        {"Bär", {"Bitte zahlen Sie 44,00 € bis zum 29.03.2026 bar beim"}},
        {"Meier", {}},  // a credit asks for no payment
        {"Kunz", {}},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(who[i].toStdString());
        const QString page = test::squeezedLines(text[i]).join(u'\n');
        ASSERT_TRUE(page.contains(QStringLiteral("X ") + who[i]));
        for (const QString& line : expectedText.value(who[i])) EXPECT_TRUE(page.contains(line)) << line.toStdString();
        const bool transfer = expectedCode.contains(who[i]);
        EXPECT_EQ(page.contains(QStringLiteral("überweisen")), transfer);
        const bool paymentText = page.contains(QStringLiteral("überweisen")) || page.contains(QStringLiteral("SEPA-Lastschrift")) ||
                                 page.contains(QStringLiteral("zahlen Sie"));
        EXPECT_EQ(paymentText, !expectedText.value(who[i]).isEmpty());
        const QString code = codes->at(i);
        if (!transfer) {
            EXPECT_TRUE(code.isEmpty()) << code.toStdString();
            EXPECT_FALSE(page.contains(QStringLiteral("Banking-App")));
            continue;
        }
        EXPECT_EQ(code.split(u'\n'), expectedCode.value(who[i]));
        EXPECT_TRUE(page.contains(QStringLiteral("Bezahlen per Banking-App")));
    }

    // The code stands under the total, beside the payment text: from the total's line to the
    // caption under it nothing but the caption reaches into its column (the right 40 mm of the
    // text width, from 25 + 125 mm of the paper's left edge), and the letter keeps its page.
    const double codeLeft = (25 + 125) / 25.4 * 72;
    const auto words = test::pdfWords(pdf);
    double total = -1, bottom = -1, reference = -1;
    for (const auto& w : words) {
        if (w.page != 3) continue;
        if (w.text == u"Rechnungsbetrag") total = w.yMax;
        if (w.text == u"Banking-App") bottom = w.yMax;
        if (w.text == u"Verwendungszweck:") reference = w.yMin;
    }
    ASSERT_GT(total, 0);
    EXPECT_GT(bottom, total + 40 / 25.4 * 72);  // the code's 40 mm
    EXPECT_GT(reference, total);
    EXPECT_LT(reference, bottom);               // the reference stands beside the code
    for (const auto& w : words) {
        if (w.page != 3 || w.yMin < total || w.yMax > bottom) continue;
        if (w.text == u"Bezahlen" || w.text == u"per" || w.text == u"Banking-App") continue;
        EXPECT_LT(w.xMax, codeLeft) << w.text.toStdString();
    }
}

// The longest text a code can carry (an association name of 70 two-byte letters, the largest
// amount, a long member name and a garden heading: 294 bytes, the standard's largest code) read
// (the reference RF92 2026 007 as python-stdnum computes it) from the letter drawn at 150 dpi, as a scanner or a phone photo sees it. The code is 40 mm
// wide with its quiet zone: 77 modules of at least half a millimetre.
TEST_F(EpcPrintTest, TheLongestPayloadIsReadFromAScanAt150Dpi) {
    test::guiApp();
    db.exec("UPDATE VEREIN SET Name = ?, Kurzname = NULL, IBAN = ?, BIC = ?", {repeat(QStringLiteral("ä"), 72), kIban, kBic});
    billed(7, "Müller-Lüdenscheidt", "u", "10115", "999999999,99", {{"Ueberschrift", "Gärten 12–14 Süd"}});
    db.exec("UPDATE JAHRESRECHNUNG SET Vorname = 'Hans-Jürgen' WHERE PNr = 7");

    const QString pdf = printedLetters({2026, false, 0, InvoicePayment::Alle, InvoiceOrder::NameVorname}, 1);
    const QStringList expected = {"BCD", "002", "1", "SCT", "COBADEFFXXX", repeat(QStringLiteral("ä"), 70), "DE89370400440532013000",
                                  "EUR999999999.99", "", "RF922026007", "",
                                  "Rechnung 2026007, Hans-Jürgen Müller-Lüdenscheidt, Gärten 12–14 Süd"};
    const QByteArray payload = expected.join(u'\n').toUtf8();
    EXPECT_EQ(reports::encodeQr(payload).size, 69);  // version 13: the largest an EPC code may be

    const std::optional<QStringList> codes = test::qrCodesPerPage(pdf);
    ASSERT_TRUE(codes) << "zbarimg (Debian package zbar-tools, installed by scripts/setup) is missing";
    ASSERT_EQ(codes->size(), 1);
    EXPECT_EQ(codes->at(0).split(u'\n'), expected);

    // the caption stands under a code of 40 mm below the total's line: 77 modules of 0,52 mm
    double total = -1, caption = -1;
    for (const auto& w : test::pdfWords(pdf)) {
        if (w.text == u"Rechnungsbetrag") total = w.yMax;
        if (w.text == u"Banking-App") caption = w.yMin;
    }
    ASSERT_GT(total, 0);
    EXPECT_GE(caption - total, 77 * 0.5 / 25.4 * 72);
}

}  // namespace
