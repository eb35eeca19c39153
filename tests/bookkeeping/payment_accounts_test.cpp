// Payment accounts of annual invoices and the closing of outdated open invoices.
#include "bookkeeping/payment_accounts.h"
#include "books_fixture.h"

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

// Fixture with helpers to insert annual invoices directly into the table and to read the payment
// steering rows back.
class PaymentAccountsTest : public test::Books {
protected:
    // Inserts a posted, printed invoice of 100,00 dated 01.02.2020. The number serves as both
    // Rechnungsnr and PNr, Rechnungsjahr is stored as text, and rest sets Restbetrag, so "0" makes
    // a settled invoice.
    void invoice(int number, int jahr, const char* rest) {
        storage::insertRow(a.db(), "JAHRESRECHNUNG",
                           {{"Rechnungsnr", number}, {"PNr", number}, {"Rechnungsdatum", "01.02.2020"},
                            {"Rechnungsjahr", QString::number(jahr)}, {"Rechnungsbetrag", storage::mv(eur("100"))},
                            {"Sollstellung", true}, {"Restbetrag", storage::mv(eur(rest))}, {"Gedruckt", true}});
    }
    // Returns "Kennzeichen=KontoNr" strings sorted by Kennzeichen, for example "1=1200".
    QStringList steering() {
        QStringList out;
        for (const auto& r : a.db().select("SELECT Kennzeichen, KontoNr FROM ZAHLUNGSSTEUERUNG ORDER BY Kennzeichen"))
            out << r.text("Kennzeichen") + u'=' + r.text("KontoNr");
        return out;
    }
};

TEST_F(PaymentAccountsTest, DefaultsOpenCashAndBankAndOkStoresTheFourRows) {
    PaymentAccounts p(app);
    p.open();
    // With no account open in the range 1000 to 1299, open() only informs; the fields stay usable.
    EXPECT_EQ(a.ui.texts("information"),
              QStringList{"Bitte Konten im Zahlungskontenbereich\n\r       1000 - 1299\n\rim Kontenplan einrichten!"});
    EXPECT_FALSE(p.needsOutdatedInvoices());

    // The defaults open cash 1000 and bank 1200 on the debit side. The four fields, two bank and
    // two cash, are then stored under Kennzeichen 1, 2, 5 and 6.
    ASSERT_TRUE(p.applyDefaults());
    EXPECT_EQ(acc(1000).EBWertKz + acc(1200).EBWertKz, QStringLiteral("SS"));
    EXPECT_EQ(p.fields(), (std::array<QString, 4>{"1200", "1200", "1000", "1000"}));
    ASSERT_TRUE(p.save());
    EXPECT_EQ(steering(), (QStringList{"1=1200", "2=1200", "5=1000", "6=1000"}));

    a.ui.clearRecord();
    // An empty field gets an information message, an out-of-range number gets an error with the
    // same text, and 1200 passes silently, so exactly two entries are recorded.
    EXPECT_FALSE(p.checkField(""));
    EXPECT_FALSE(p.checkField("1300"));
    EXPECT_TRUE(p.checkField("1200"));
    const QString text = QStringLiteral("Bitte eine Kontonummer zwischen 1000 und 1299\n\raus dem Kontenplan eingeben!");
    EXPECT_EQ(a.ui.shown(), (std::vector<ScriptedInteraction::Shown>{{"information", text}, {"error", text}}));

    // A stored number outside the range is emptied on opening.
    a.db().exec("UPDATE ZAHLUNGSSTEUERUNG SET KontoNr = 1300 WHERE Kennzeichen = '2'");
    a.ui.clearRecord();
    // A new instance re-reads the stored rows. The out-of-range Kennzeichen 2 is blanked at the
    // second field, and save then refuses because that field is empty.
    PaymentAccounts again(app);
    again.open();
    EXPECT_EQ(again.fields()[1], QString());
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Ein bzw. beide Zahlungskonten liegen außerhalb des\n\r"
                                               "Zahlungskontenbereichs (1000 - 1299)!\n\rBitte neu einrichten!"});
    EXPECT_FALSE(again.save());
}

// A field never chosen holds 20000: the dialog shows a proposal its own check accepts instead.
TEST_F(PaymentAccountsTest, NeverChosenFieldsAreProposedFromTheListedAccounts) {
    struct Case {
        std::vector<int> opened;
        const char* bank1;  // stored for Bank 1 (20000: never chosen)
        std::array<QString, 4> shown;
    } cases[] = {
        {{}, "20000", {"", "", "", ""}},
        {{1000, 1200}, "20000", {"1200", "1200", "1000", "1000"}},
        {{1001, 1100, 1210}, "20000", {"1200", "1210", "1000", "1001"}},  // savings 1100 are no cash
        {{}, "1210", {"1210", "1200", "1000", "1001"}},                    // a chosen account stays
    };
    // The cases share one database, so accounts opened by earlier cases stay open. The last case
    // opens nothing but still sees 1210 and 1001 from the third case.
    for (const Case& c : cases) {
        for (int knr : c.opened) open(knr);
        a.db().exec("UPDATE ZAHLUNGSSTEUERUNG SET KontoNr = ? WHERE Kennzeichen = '1'", {QString::fromLatin1(c.bank1)});
        PaymentAccounts p(app);
        // The record is cleared after open so that messages from opening do not count in the check
        // after save.
        p.open(false);
        a.ui.clearRecord();
        EXPECT_EQ(p.proposedFields(), c.shown) << c.bank1;
        // With nothing proposed, save would refuse, so this case only checks the proposal.
        if (c.shown[0].isEmpty()) continue;
        p.fields() = p.proposedFields();
        EXPECT_TRUE(p.save());
        EXPECT_EQ(a.ui.shown().size(), 0u);
        // Every row is set back to the never-chosen value, 20000, so the next case starts with
        // nothing chosen.
        a.db().exec("UPDATE ZAHLUNGSSTEUERUNG SET KontoNr = 20000");
    }
}

TEST_F(PaymentAccountsTest, OutdatedOpenInvoicesAreOfferedByYearAndClosedOnRequest) {
    // Open amounts: 2025 has two invoices (10,00 and 0,01), 2024 has one, and 2023's invoice is
    // settled.
    invoice(1, 2025, "10,00");
    invoice(2, 2025, "0,01");
    invoice(3, 2024, "50,00");
    invoice(4, 2023, "0");
    PaymentAccounts p(app);
    p.open();
    EXPECT_TRUE(p.needsOutdatedInvoices());

    QStringList captions;
    // For 2026, the list covers the five years 2025 down to 2021, newest first. The wording
    // changes with the count: "2 Jahresrechnungen", "Eine Jahresrechnung" or "Keine".
    for (const auto& y : outdatedInvoiceYears(a.db(), 2026)) captions << y.caption;
    EXPECT_EQ(captions, (QStringList{"2025:  2 Jahresrechnungen offen", "2024: Eine Jahresrechnung offen",
                                     "2023 Keine Jahresrechnungen offen", "2022 Keine Jahresrechnungen offen",
                                     "2021 Keine Jahresrechnungen offen"}));
    a.ui.clearRecord();
    // Only 2025 is closed; the 2024 invoice keeps its 50,00, and a reminder to check 1401's
    // EB-Wert is shown.
    ASSERT_TRUE(closeOutdatedInvoices(app, 2026, {2025}));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Bitte EB-Wert für das Konto 1401 prüfen!"});
    EXPECT_EQ(count("SELECT count(*) FROM JAHRESRECHNUNG WHERE Restbetrag > 0"), 1);  // 2024 stays open
}

}  // namespace
