// The payment code on the invoices of members who pay by transfer: its text for the cases that
// matter, and the printed letters read back with an independent decoder (pdftoppm + zbarimg).
#include "billing/epc_qr.h"
#include "billing/invoice_print.h"
#include "invoice_fixture.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"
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
    const EpcInvoice due{test::eur("120,50"), QStringLiteral("u"), QStringLiteral("Jahresrechnung 2026"), 2026};
    auto with = [&](auto change) {
        std::pair<EpcPayee, EpcInvoice> c{payee, due};
        change(c.first, c.second);
        return c;
    };
    const QString name70 = repeat(QStringLiteral("Gartenfreunde "), 6);  // 84 characters
    const QString heading200 = repeat(QStringLiteral("0123456789"), 20);
    struct Case {
        const char* what;
        std::pair<EpcPayee, EpcInvoice> in;
        std::optional<QString> expected;
    } cases[] = {
        {"transfer payer, 120,50",
         {payee, due},
         lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "KGV Sonnenschein Süd", "DE89370400440532013000", "EUR120.50", "",
                "", "JAHRESRECHNUNG Jahresrechnung 2026"})},
        {"cents and thousands, a fraction of a cent rounded half away from zero",
         with([](EpcPayee&, EpcInvoice& i) { i.amount = Money::fromUnits(12'345'678'850); }),
         lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "KGV Sonnenschein Süd", "DE89370400440532013000", "EUR1234567.89",
                "", "", "JAHRESRECHNUNG Jahresrechnung 2026"})},
        {"five cents",
         with([](EpcPayee&, EpcInvoice& i) { i.amount = test::eur("0,05"); }),
         lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "KGV Sonnenschein Süd", "DE89370400440532013000", "EUR0.05", "",
                "", "JAHRESRECHNUNG Jahresrechnung 2026"})},
        {"long name and heading cut to 70 and 140 characters",
         with([&](EpcPayee& p, EpcInvoice& i) {
             p.name = name70;
             i.heading = heading200;
         }),
         lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", name70.left(70).trimmed(), "DE89370400440532013000", "EUR120.50",
                "", "", QString(QStringLiteral("JAHRESRECHNUNG ") + heading200).left(140)})},
        {"no BIC, and one that is none: left empty, the IBAN in upper case",
         with([](EpcPayee& p, EpcInvoice&) {
             p.bic = QStringLiteral("KEINE");
             p.iban = QStringLiteral("de89370400440532013000");
         }),
         lines({"BCD", "002", "1", "SCT", "", "KGV Sonnenschein Süd", "DE89370400440532013000", "EUR120.50", "", "",
                "JAHRESRECHNUNG Jahresrechnung 2026"})},
        {"a line break in the heading does not shift the fields",
         with([](EpcPayee&, EpcInvoice& i) { i.heading = QStringLiteral("Jahres-\nrechnung"); }),
         lines({"BCD", "002", "1", "SCT", "COBADEFFXXX", "KGV Sonnenschein Süd", "DE89370400440532013000", "EUR120.50", "",
                "", "JAHRESRECHNUNG Jahres- rechnung"})},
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
    }
}

TEST(EpcPayload, UmlautsStayUtf8AndAWideTextGivesUpTheEndOfItsRemittanceToStayWithin331Bytes) {
    const EpcInvoice due{test::eur("10,00"), QStringLiteral("u"), QStringLiteral("Übergröße"), 2026};
    const auto plain = epcPayload({QStringLiteral("Gartenfreunde Süd"), kIban, kBic}, due);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->toUtf8().contains("Gartenfreunde S\xc3\xbc" "d\n"));
    EXPECT_TRUE(plain->toUtf8().endsWith("JAHRESRECHNUNG \xc3\x9c" "bergr\xc3\xb6\xc3\x9f" "e"));

    // 70 and 140 characters of two bytes each would make 420 bytes
    const QString name = repeat(QStringLiteral("ä"), 70);
    const auto wide = epcPayload({name, kIban, kBic}, {test::eur("10,00"), QStringLiteral("u"), repeat(QStringLiteral("ö"), 140), 2026});
    ASSERT_TRUE(wide);
    const QByteArray bytes = wide->toUtf8();
    EXPECT_LE(bytes.size(), 331);
    EXPECT_GE(bytes.size(), 330);
    const QStringList fields = wide->split(u'\n');
    ASSERT_EQ(fields.size(), 11);
    EXPECT_EQ(fields[5], name);
    EXPECT_TRUE(fields[10].startsWith(QStringLiteral("JAHRESRECHNUNG öö")));
}

// --- the printed letters, decoded -------------------------------------------------------------

class EpcPrintTest : public test::InvoiceTest {};

TEST_F(EpcPrintTest, TheLettersOfTransferPayersCarryACodeThatABankingAppReadsAndNoOtherLetterDoes) {
    test::guiApp();
    db.exec("UPDATE VEREIN SET Name = 'Kleingärtnerverein Sonnenschein e.V.', Kurzname = 'KGV Sonnenschein Süd', "
            "IBAN = ?, BIC = ?",
            {kIban, kBic});
    const storage::Values heading{{"Ueberschrift", "Jahresrechnung 2026"}};
    billed(1, "Grün", "u", "10115", "120,50", heading);
    billed(2, "Adam", "l", "10115", "80,00", heading);
    billed(3, "Meier", "u", "10115", "-15,00", heading);
    billed(4, "Kunz", "u", "10115", "0,00", heading);
    billed(5, "Weiß", "u", "10115", "33,07", {{"Ueberschrift", "Garten 12 Süd"}});
    billed(6, "Bär", "b", "10115", "44,00", heading);

    // a payment text of long lines: each letter still keeps to one page
    storage::Values u{{"Kennzeichen", "u"}, {"Jahr", 2026}};
    for (int i = 1; i <= 4; ++i)
        u.emplace_back(QStringLiteral("Zeile%1").arg(i), QStringLiteral("Bitte überweisen Sie den Rechnungsbetrag bis zum 31.03.2026 "
                                                                          "auf unser Konto bei der Sparkasse, Zeile %1").arg(i));
    db.exec("DELETE FROM RECHNUNGSTEXT WHERE Jahr = 2026 AND Kennzeichen = 'u'");
    storage::insertRow(db, "RECHNUNGSTEXT", u);

    reports::ensureReportFiles(assoc.paths().startDir);
    const auto request = runInvoicePrint(app, {2026, false, 0, InvoicePayment::Alle, InvoiceOrder::NameVorname});
    ASSERT_TRUE(request);
    const QString dir = assoc.paths().startDir;
    const QString pdf = QDir(dir).filePath(QStringLiteral("rechnungen.pdf"));
    reports::ReportEngine engine(assoc.paths().reportsDir(), ui, assoc.clock);
    int pages = 0;
    ASSERT_TRUE(engine.writePdf(*request, pdf, &pages)) << ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    ASSERT_EQ(pages, 6);  // one page per letter, by name: Adam, Bär, Grün, Kunz, Meier, Weiß

    const std::optional<QStringList> codes = test::qrCodesPerPage(pdf);
    ASSERT_TRUE(codes) << "zbarimg (Debian package zbar-tools, installed by scripts/setup) is missing";
    ASSERT_EQ(codes->size(), 6);
    const QStringList text = test::pdfPages(pdf);
    ASSERT_EQ(text.size(), 6);
    const QStringList who = {"Adam", "Bär", "Grün", "Kunz", "Meier", "Weiß"};
    const QStringList common = {"BCD", "002", "1", "SCT", "COBADEFFXXX", "KGV Sonnenschein Süd", "DE89370400440532013000"};
    const QMap<QString, QStringList> expected = {
        {"Grün", common + QStringList{"EUR120.50", "", "", "JAHRESRECHNUNG Jahresrechnung 2026"}},
        {"Weiß", common + QStringList{"EUR33.07", "", "", "JAHRESRECHNUNG Garten 12 Süd"}},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(who[i].toStdString());
        ASSERT_TRUE(text[i].contains(QStringLiteral("X ") + who[i]));
        const QString code = codes->at(i);
        if (!expected.contains(who[i])) {
            EXPECT_TRUE(code.isEmpty()) << code.toStdString();
            EXPECT_FALSE(text[i].contains(QStringLiteral("Banking-App")));
            continue;
        }
        EXPECT_EQ(code.split(u'\n'), expected.value(who[i]));
        EXPECT_TRUE(text[i].contains(QStringLiteral("Bezahlen per")) && text[i].contains(QStringLiteral("Banking-App")));
    }

    // The code stands in the letter's head under the invoice data: between the line "Jahr" and
    // its caption nothing but the caption reaches into its column (the right 22 mm of the text
    // width, from 25 + 143 mm of the paper's left edge), and the letter keeps its one page.
    const double codeLeft = (25 + 143) / 25.4 * 72;
    const auto words = test::pdfWords(pdf);
    double top = -1, bottom = -1, total = -1;
    for (const auto& w : words) {
        if (w.page != 3) continue;
        if (w.text == u"Jahr") top = w.yMax;
        if (w.text == u"Banking-App") bottom = w.yMax;
        if (w.text == u"Rechnungsbetrag") total = w.yMin;
    }
    ASSERT_GT(top, 0);
    ASSERT_GT(bottom, top + 60);  // the code's 22 mm are about 62 points
    EXPECT_GT(total, bottom);     // the invoice lines follow below it
    for (const auto& w : words) {
        if (w.page != 3 || w.yMin < top || w.yMax > bottom) continue;
        if (w.text == u"Bezahlen" || w.text == u"per" || w.text == u"Banking-App") continue;
        EXPECT_LT(w.xMax, codeLeft) << w.text.toStdString();
    }
}

}  // namespace
