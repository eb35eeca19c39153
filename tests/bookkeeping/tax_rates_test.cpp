// Tax rates: both keys of a class and the names of its four tax accounts follow the rate; the
// rule splits with the rate in force when a line is posted.
#include "bookkeeping/tax_rates.h"
#include "bookkeeping/voucher_entry.h"
#include "books_fixture.h"

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

class TaxRates : public test::Books {
protected:
    // Lists each key as Kennzeichen=Prozent, then the tax account names, both in Kennzeichen
    // order, so index 5 is the name of bm1.
    QStringList state() {
        QStringList out;
        for (const auto& r : a.db().select("SELECT Kennzeichen, Prozent FROM STEUERSCHLUESSEL ORDER BY Kennzeichen"))
            out << r.text("Kennzeichen") + u'=' + QString::number(r.real("Prozent"));
        for (const auto& r : a.db().select("SELECT Bezeichnung FROM STEUERKONTO ORDER BY Kennzeichen"))
            out << r.text("Bezeichnung");
        return out;
    }
};

TEST_F(TaxRates, ARateChangesItsTwoKeysAndRenamesItsFourTaxAccounts) {
    EXPECT_EQ(currentTaxRates(a.db()).rate1, QStringLiteral("19"));
    // Surrounding spaces are ignored: " 7" and "7 " are both taken as 7.
    ASSERT_TRUE(saveTaxRates(app, "16", " 7"));
    ASSERT_TRUE(saveTaxRates(app, "19", "7 "));
    // Key 0 stays at 0, keys 1 and 3 follow the first rate, 2 and 4 the second, and the Bilanz and
    // EAÜ names of the Mehrwert and Vorsteuer accounts carry the rate.
    EXPECT_EQ(state(), (QStringList{"0=0", "1=19", "2=7", "3=19", "4=7", "Bilanz Mehrwert 19%", "Bilanz Mehrwert 7%",
                                    "Bilanz Vorsteuer 19%", "Bilanz Vorsteuer 7%", "EAÜ Mehrwert 19%", "EAÜ Mehrwert 7%",
                                    "EAÜ Vorsteuer 19%", "EAÜ Vorsteuer 7%"}));
    ASSERT_TRUE(saveTaxRates(app, "19", "5"));
    EXPECT_EQ(state().mid(1, 4), (QStringList{"1=19", "2=5", "3=19", "4=5"}));
    EXPECT_EQ(state().at(6), QStringLiteral("Bilanz Mehrwert 5%"));

    // Unchanged rates write nothing: a name edited by hand stays.
    a.db().exec("UPDATE STEUERKONTO SET Bezeichnung = 'von Hand' WHERE Kennzeichen = 'bm1'");
    // Saving the rates already stored leaves the hand-edited name of bm1 in place.
    ASSERT_TRUE(saveTaxRates(app, "19", "5"));
    EXPECT_EQ(state().at(5), QStringLiteral("von Hand"));
}

TEST_F(TaxRates, AnEmptyOrMalformedFieldChangesNothing) {
    const QStringList before = state();
    const struct {
        const char* r1;
        const char* r2;
        const char* error;
    } cases[] = {{"  ", "7", "Bitte Steuersatz 1 eingeben!"},
                 {"19", "", "Bitte Steuersatz 2 eingeben!"},
                 {"19", "123", "Steuersatz 2 muss eine ganze Zahl von 0 bis 99 sein!"},
                 {"7,5", "7", "Steuersatz 1 muss eine ganze Zahl von 0 bis 99 sein!"}};
    // Each case is refused with its own message: blank counts as empty, 123 lies above 99 and 7,5
    // is not whole; the state stays as before.
    for (const auto& c : cases) {
        a.ui.clearRecord();
        EXPECT_FALSE(saveTaxRates(app, c.r1, c.r2));
        EXPECT_EQ(a.ui.texts("error"), QStringList{QString::fromUtf8(c.error)});
    }
    EXPECT_EQ(state(), before);
}

TEST_F(TaxRates, PostingUsesTheRateInForceAndOpenAccountsKeepTheirNames) {
    confirm("b");
    open(1200);
    open(4000);
    VoucherEntry entry(app);
    ASSERT_TRUE(entry.open(year));
    ASSERT_TRUE(entry.startLine());
    entry.draft() = VoucherDraft{0, entry.draft().Zeile, "15.02.2026", "1200", "4000", "116,00", "s", "", "", "1"};
    ASSERT_EQ(entry.storeLine(), VoucherField::None);
    // The rate changes after the line is stored but before posting.
    ASSERT_TRUE(saveTaxRates(app, "16", "7"));
    a.ui.answerYesNo(false);  // "Gruppensumme noch bestätigen? "
    EXPECT_EQ(entry.post(false).posted, 1);
    // 116,00 is split at the new 16 %: 100,00 to 4000 and 16,00 to 1776, whose name still reads 19
    // %.
    EXPECT_EQ(acc(1776).Haben, eur("16,00"));
    EXPECT_EQ(acc(4000).Haben, eur("100,00"));
    EXPECT_EQ(acc(1776).Bezeichnung, QStringLiteral("Umsatzsteuer 19%"));
}

}  // namespace
