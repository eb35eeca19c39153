// What the letter says about paying: placeholders filled in from hand-written values, lines
// without their value left out, the shipped wording for an empty block, nothing for a credit.
#include "billing/payment_texts.h"
#include "storage/invoice_text_blocks.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::billing;

namespace {

// Every payment value is filled in here, and the tests copy the result and clear or change single
// fields. 123456 cents prints as "1.234,56 €".
PaymentFacts facts() {
    PaymentFacts f;
    f.amount = Money::fromCents(123456);
    f.date = QStringLiteral("31.03.2026");
    f.invoiceNumber = 2026123;
    f.mandateId = QStringLiteral("KGV-0042-2026");
    // The account fields feed the lines "an:", "IBAN:", "BIC:", "Bank:" and "Gläubiger-ID:" in the
    // expected output, in that order.
    f.account = {QStringLiteral("KGV Sonnenschein"), QStringLiteral("DE89370400440532013000"), QStringLiteral("COBADEFFXXX"),
                 QStringLiteral("Commerzbank Köln"), QStringLiteral("DE98ZZZ09999999999")};
    return f;
}

// The shipped wording with every value: the reference of 2026123 as python-stdnum computes it
// ("RF64" + "2026123"), IBAN and reference in groups of four.
TEST(PaymentTexts, TheShippedWordingOfEachPaymentTypeNamesItsValues) {
    // Ten empty stored lines count as no text of the association's own, so each call falls back to
    // the shipped lines of block "u", "l" or "b".
    const QStringList none(10);
    EXPECT_EQ(paymentTextLines(none, storage::shippedTextLines("u"), facts()),
              (QStringList{"Bitte überweisen Sie 1.234,56 € bis zum 31.03.2026", "an: KGV Sonnenschein",
                           "IBAN: DE89 3704 0044 0532 0130 00", "BIC: COBADEFFXXX", "Bank: Commerzbank Köln",
                           "Verwendungszweck: RF64 2026 123", "Bitte geben Sie die Referenz unverändert an."}));
    EXPECT_EQ(paymentTextLines(none, storage::shippedTextLines("l"), facts()),
              (QStringList{"SEPA-Lastschrift: Wir ziehen 1.234,56 € am 31.03.2026 ein.", "Mandatsreferenz: KGV-0042-2026",
                           "Gläubiger-ID: DE98ZZZ09999999999"}));
    EXPECT_EQ(paymentTextLines(none, storage::shippedTextLines("b"), facts()),
              (QStringList{"Bitte zahlen Sie 1.234,56 € bis zum 31.03.2026 bar beim",
                           "Kassierer im Vereinsheim (Sprechzeiten des Vorstands)."}));
}

TEST(PaymentTexts, PlaceholdersEmptyLinesAndLongLines) {
    // The shipped text is a single marker line, so a fallback shows up plainly in the expected
    // output.
    const QStringList shipped = {QStringLiteral("geliefert")};
    // With BIC, bank and mandate reference cleared, lines built only from those placeholders drop
    // out.
    PaymentFacts noBank = facts();
    noBank.account.bic.clear();
    noBank.account.bank.clear();
    noBank.mandateId.clear();
    PaymentFacts credit = facts();
    // A negative amount is a credit and yields no lines at all.
    credit.amount = Money::fromCents(-1500);
    PaymentFacts halfCent = facts();
    // An amount the case describes as less than a whole cent also yields no lines.
    halfCent.amount = Money::fromUnits(49);
    struct Case {
        const char* what;
        QStringList stored;
        PaymentFacts f;
        QStringList expected;
    } cases[] = {
        {"the association's own text is used as written, inner empty lines kept, trailing ones dropped",
         {"Bitte zahlen Sie {Betrag}.", "", "Danke! {Rechnungsnr}", "", ""},
         facts(),
         {"Bitte zahlen Sie 1.234,56 €.", "", "Danke! 2026123"}},
        {"a text of blanks stands for the shipped wording", {"  ", "", " "}, facts(), {"geliefert"}},
        {"a line whose values are all missing is left out; one with some of them stays",
         {"BIC: {BIC}", "Bank: {Bank} {BIC}", "BIC {BIC} bei {Bank} für {Empfänger}", "Mandat {Mandatsreferenz}", "Ende"},
         noBank,
         {"BIC  bei  für KGV Sonnenschein", "Ende"}},
        {"braces that name no value stay as typed",
         {"{Name} {Betrag } {} {Betrag", "{{IBAN}}"},
         facts(),
         {"{Name} 1.234,56 € {} {Betrag", "{DE89 3704 0044 0532 0130 00}"}},
        {"long lines break at blanks, a long word is cut",
         {"Wir bitten Sie herzlich, den Betrag von {Betrag} bis zum {Fälligkeit} zu überweisen, danke.",
          QString(70, u'x')},
         facts(),
         {"Wir bitten Sie herzlich, den Betrag von 1.234,56 € bis zum", "31.03.2026 zu überweisen, danke.", QString(60, u'x'),
          QString(10, u'x')}},
        {"a credit asks for no payment", {"Bitte zahlen Sie {Betrag}."}, credit, {}},
        {"nothing to pay in whole cents asks for none either", {"Bitte zahlen Sie {Betrag}."}, halfCent, {}},
    };
    // In the long-line case the first sentence breaks at a blank before the width is reached. The
    // 70-character word is cut into 60 and 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList got = paymentTextLines(c.stored, shipped, c.f);
        EXPECT_EQ(got, c.expected);
        // Every produced line must fit within kPaymentLineWidth, in every case.
        for (const QString& line : got) EXPECT_LE(line.size(), kPaymentLineWidth);
    }
}

TEST(PaymentTexts, TheBlockAndTheDateAPaymentTypeReads) {
    // Only "l" and "b" are kept. Any other key, the empty one included, gives block "u".
    EXPECT_EQ(paymentBlockCode("l"), "l");
    EXPECT_EQ(paymentBlockCode("b"), "b");
    for (const char* key : {"u", "", "x"}) EXPECT_EQ(paymentBlockCode(key), "u") << key;

    // A short block date is widened to dd.mm.yyyy. Without a block date the result is the invoice
    // date plus 14 days (15.03. → 29.03.).
    EXPECT_EQ(paymentDate("1.4.26", "15.03.2026"), "01.04.2026");        // the block's own date
    EXPECT_EQ(paymentDate("", "15.03.2026"), "29.03.2026");              // 14 days after the invoice
    // The impossible 31.02. counts as no date, so 20.12.2026 + 14 days = 03.01.2027 crosses the
    // year's end.
    EXPECT_EQ(paymentDate("31.02.2026", "20.12.2026"), "03.01.2027");    // none: over the year's end
    EXPECT_EQ(paymentDate("", ""), "");
}

}  // namespace
