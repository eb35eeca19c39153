// Closing control: the method of a year, its tax accounts, and the lock once tax is posted.
#include "bookkeeping/posting_rule.h"
#include "books_fixture.h"
#include "storage/record_creators.h"
#include "storage/transaction.h"

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

// The fixture adds two query helpers on top of the books fixture. They turn the tax-key table and
// the tax accounts of the fixture's year into flat, sorted strings, so each test compares the
// stored state with one list.
class ClosingControlTest : public test::Books {
protected:
    // key → "KNr/IKNr-of-the-year's-account"
    QStringList taxKeys() {
        QStringList out;
        // Key '0' is left out. The LEFT JOIN keeps every other key even when no account has its
        // internal number. Sorting by key keeps the list order fixed for the comparisons.
        for (const auto& r : a.db().select(QStringLiteral(
                 "SELECT s.Kennzeichen, s.Kontonr, k.KNr FROM STEUERSCHLUESSEL s LEFT JOIN KONTO k ON k.IKNr = s.KontonrIntern "
                 "WHERE s.Kennzeichen <> '0' ORDER BY s.Kennzeichen")))
            out << r.text("Kennzeichen") + u':' + r.text("Kontonr") + u'/' + r.text("KNr");
        return out;
    }
    QStringList taxAccountsOfYear() {
        QStringList out;
        // Only accounts of the fixture's year whose chart group has usage key 's' are listed,
        // ordered by number, as "number name taxkey side".
        for (const auto& r : a.db().select(
                 QStringLiteral("SELECT k.KNr, k.Bezeichnung, k.Steuerschluessel, k.SaldoText FROM KONTO k JOIN KONTENRAHMEN g "
                                "ON g.Kgr = k.Kontengruppe WHERE k.Jahr = ? AND g.Nutzungsschluessel = 's' ORDER BY k.KNr"),
                 {year}))
            out << QStringLiteral("%1 %2 %3 %4").arg(r.text("KNr"), r.text("Bezeichnung"), r.text("Steuerschluessel"),
                                                      r.text("SaldoText"));
        return out;
    }
};

TEST_F(ClosingControlTest, OpeningAssignsTheStoredMethodsTaxAccountsAndOkConfirms) {
    ClosingControl c(app);
    EXPECT_EQ(c.years(), std::vector<int>{2026});  // Jahresabschluss = Kalenderjahr: one year only
    ASSERT_TRUE(c.selectYear(2026));
    EXPECT_EQ(c.method(), QStringLiteral("b"));
    // Each key's stored account number matches the number of the account its internal id points
    // to. For example, key 1 gives 1776 both ways.
    EXPECT_EQ(taxKeys(), (QStringList{"1:1776/1776", "2:1771/1771", "3:1576/1576", "4:1571/1571"}));
    EXPECT_EQ(taxAccountsOfYear(), (QStringList{"1571 Vorsteuer 7% 4 Soll", "1576 Vorsteuer 19% 3 Soll",
                                                "1771 Umsatzsteuer 7% 2 Haben", "1776 Umsatzsteuer 19% 1 Haben"}));
    // Selecting a year and reading its method does not confirm it; only confirm() sets the flag
    // checked next.
    EXPECT_FALSE(isClosingConfirmed(a.db(), 2026));
    ASSERT_TRUE(c.confirm());
    EXPECT_TRUE(isClosingConfirmed(a.db(), 2026));
    // The captions depend only on the method. Under "b" the two creation entries differ from the
    // two display entries.
    EXPECT_EQ(closingCommandCaptions(c.method()),
              (QStringList{"GuV erstellen", "Bilanz erstellen", "GuV", "Bilanz"}));
}

TEST_F(ClosingControlTest, AMethodChangeMovesTheTaxAccountsButKeepsOneThatWasPosted) {
    confirm("b");
    // 1571 was used as an ordinary account: it must survive the change of method.
    const int bank = open(1200);
    storage::Transaction tx(a.db());
    storage::TFTabFunc creators(a.db(), a.ui, a.log());
    BookingInput in;
    in.Jahr = year;
    in.Konto = acc(1571).IKNr;
    in.Gegenkonto = bank;
    in.Betrag = eur("5,00");
    in.Buchungstyp = kSoll;
    in.Datum = QStringLiteral("01.02.2026");
    // The booking is committed before ClosingControl reads the year, so 1571 already carries a
    // posting when the method changes.
    ASSERT_TRUE(createBooking(a.db(), creators, in));
    tx.commit();

    ClosingControl c(app);
    ASSERT_TRUE(c.selectYear(2026));
    ASSERT_TRUE(c.setMethod("e"));
    ASSERT_TRUE(c.confirm());
    EXPECT_EQ(closingControlOf(a.db(), 2026)->Abschlusstyp, QStringLiteral("e"));
    EXPECT_EQ(taxKeys(), (QStringList{"1:9776/9776", "2:9771/9771", "3:9576/9576", "4:9571/9571"}));
    // The unposted 1576, 1771 and 1776 are gone from the year, but the booked 1571 stays. It still
    // shows tax key 4, although that key now names 9571.
    EXPECT_EQ(taxAccountsOfYear(),
              (QStringList{"1571 Vorsteuer 7% 4 Soll", "9571 Vorsteuer 7% (EAÜ, statistisch) 4 Soll",
                           "9576 Vorsteuer 19% (EAÜ, statistisch) 3 Soll", "9771 Umsatzsteuer 7% (EAÜ, statistisch) 2 Haben",
                           "9776 Umsatzsteuer 19% (EAÜ, statistisch) 1 Haben"}));
    // Under "e" the creation and display entries share the same two captions.
    EXPECT_EQ(closingCommandCaptions(c.method()),
              (QStringList{"Kassenbericht - EÜR", "Vermögensübersicht", "Kassenbericht - EÜR", "Vermögensübersicht"}));
}

TEST_F(ClosingControlTest, AfterTheFirstTaxPostingTheMethodIsFixed) {
    confirm("b");
    const int income = open(4000);
    storage::Transaction tx(a.db());
    // Tax key 1 on a gross 119,00 income posts 19,00 to its output-tax account 1776, as checked at
    // the end. This is the posting that sets Gebucht.
    postAmount(a.db(), year, income, kHaben, QStringLiteral("1"), eur("119,00"));
    tx.commit();
    ASSERT_TRUE(closingControlOf(a.db(), year)->Gebucht);

    ClosingControl c(app);
    ASSERT_TRUE(c.selectYear(2026));
    // Selecting the year still succeeds. It reports once that the tax accounts are booked and
    // switches to display only.
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Steuerkonten bereits bebucht, nur Anzeige möglich!"});
    EXPECT_TRUE(c.displayOnly());
    EXPECT_FALSE(c.setMethod("e"));
    // Confirming still works in display-only mode, but the refused method change leaves "b"
    // stored.
    EXPECT_TRUE(c.confirm());
    EXPECT_EQ(closingControlOf(a.db(), 2026)->Abschlusstyp, QStringLiteral("b"));
    EXPECT_EQ(acc(1776).Haben, eur("19,00"));
}

TEST_F(ClosingControlTest, AnOpenPreviousYearOffersTwoYearsAndEachGetsItsOwnAccounts) {
    // With Jahresabschluss at 2025 instead of the calendar year, both 2025 and 2026 are offered.
    a.db().exec(QStringLiteral("UPDATE PROGRAMMSTATUS SET Jahresabschluss = 2025"));
    ClosingControl c(app);
    EXPECT_EQ(c.years(), (std::vector<int>{2025, 2026}));
    ASSERT_TRUE(c.selectYear(2025));  // no row yet: it gets the default method
    ASSERT_TRUE(c.setMethod("e"));
    ASSERT_TRUE(c.confirm());
    EXPECT_EQ(closingControlOf(a.db(), 2025)->Abschlusstyp, QStringLiteral("e"));
    // Accounts belong to a year: confirming "e" for 2025 creates 9776 there and never 1776.
    EXPECT_TRUE(accountByNumber(a.db(), 2025, 9776).has_value());
    EXPECT_FALSE(accountByNumber(a.db(), 2025, 1776).has_value());
}

}  // namespace
