// The account posting rule against values worked out by hand: sides, normal side by status,
// the tax split under both closing methods, and refusals that leave the books untouched.
#include "bookkeeping/posting_rule.h"
#include "books_fixture.h"
#include "storage/record_creators.h"
#include "storage/transaction.h"

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

// Every expected value equals gross × percent / (100 + percent) rounded once to cents. For
// example, 100 × 19 / 119 = 15,966… gives 15,97, and 1.000.000 × 19 / 119 = 159.663,865… gives
// 159.663,87. Sub-cent gross amounts such as "0,025" are valid inputs.
TEST(TaxOfGross, RoundsOnceToCentsHalvesAwayFromZero) {
    struct Case {
        const char* gross;
        double percent;
        const char* tax;
    } cases[] = {
        {"119,00", 19, "19,00"},
        {"10,00", 7, "0,65"},     // 0,6542…
        {"100,00", 19, "15,97"},  // 15,9663…
        {"50,00", 7, "3,27"},     // 3,2710…
        {"5,35", 7, "0,35"},      // exact
        {"0,025", 25, "0,01"},    // exactly half a cent
        {"-0,025", 25, "-0,01"},
        {"0,0313", 19, "0,00"},   // 0,004997…: rounding to ten-thousandths first would give 0,01
        {"1.000.000,00", 19, "159.663,87"},
        {"80,00", 0, "0,00"},
    };
    for (const Case& c : cases) EXPECT_EQ(taxOfGross(eur(c.gross), c.percent), eur(c.tax)) << c.gross << " " << c.percent;
}

// The state expected for one account, addressed by KNr, after the booking; the amounts are eur
// strings.
struct Expected {
    int knr;
    const char* soll;
    const char* haben;
    const char* stand;
    const char* saldoText;
};

// One hand-worked booking. method is the closing method passed to confirm, side is "s" or "h", and
// key is the tax key. The expected tax fields are "0", " " and 0 when no tax is split off.
struct RuleCase {
    const char* name;
    const char* method;
    int konto;
    int gegenkonto;
    const char* amount;
    const char* side;
    const char* key;
    std::vector<Expected> accounts;
    const char* steuerbetrag;
    const char* steuertyp;
    int steuerkonto;  // KNr, 0 for none
};

// Lets gtest print a failing parameter by its case name.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class PostingRule : public test::Books, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(PostingRule, MovesEveryAccountAsWorkedOutByHand) {
    const RuleCase& c = GetParam();
    confirm(QString::fromLatin1(c.method));
    // Opens every account the case expects to move, tax accounts included. This must follow
    // confirm, and it must run before acc() looks up their IKNr.
    for (const Expected& e : c.accounts) open(e.knr);

    BookingInput in;
    in.Jahr = year;
    in.Konto = acc(c.konto).IKNr;
    in.Gegenkonto = acc(c.gegenkonto).IKNr;
    in.Betrag = eur(c.amount);
    in.Buchungstyp = QString::fromLatin1(c.side);
    in.Belegnr = QStringLiteral("B1");
    in.Datum = QStringLiteral("01.03.2026");
    in.Steuerschluessel = QString::fromLatin1(c.key);
    // The booking runs inside a transaction that is committed before the accounts are read back.
    storage::Transaction tx(a.db());
    storage::TFTabFunc creators(a.db(), a.ui, a.log());
    const auto outcome = createBooking(a.db(), creators, in);
    ASSERT_TRUE(outcome.has_value());
    tx.commit();

    for (const Expected& e : c.accounts) {
        const Account x = acc(e.knr);
        SCOPED_TRACE(e.knr);
        EXPECT_EQ(x.Soll, eur(e.soll));
        EXPECT_EQ(x.Haben, eur(e.haben));
        EXPECT_EQ(x.Stand, eur(e.stand));
        // Saldo is always the magnitude of Stand, and SaldoText carries the side.
        EXPECT_EQ(x.Saldo, x.Stand.isNegative() ? -x.Stand : x.Stand);
        EXPECT_EQ(x.SaldoText, QString::fromLatin1(e.saldoText));
    }
    const auto b = a.db().selectOne(QStringLiteral("SELECT * FROM BUCHUNG WHERE BNr = ?"), {outcome->BNr});
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->money("Betrag"), eur(c.amount));
    EXPECT_EQ(b->money("Steuerbetrag"), eur(c.steuerbetrag));
    EXPECT_EQ(b->text("Steuertyp"), QString::fromLatin1(c.steuertyp));
    // The tax account is stored by IKNr, and 0 means no tax was posted.
    EXPECT_EQ(b->toInt("Steuerkonto"), c.steuerkonto ? acc(c.steuerkonto).IKNr : 0);
    EXPECT_TRUE(b->boolean("Gebucht"));
    // The closing control's Gebucht flag is set only by a booking that actually split off tax.
    EXPECT_EQ(closingControlOf(a.db(), year)->Gebucht, c.steuerkonto != 0);
}

// Worked example, Output19Net: 119,00 with key 1 under "b" credits 4000 with the net 100,00 and
// 1776 with 19,00. Under "e" the income takes the full 119,00, and the tax goes to 9776 instead.
// Each instance is named after the case's name.
INSTANTIATE_TEST_SUITE_P(
    HandTable, PostingRule,
    ::testing::Values(
        RuleCase{"Output19Net", "b", 1200, 4000, "119,00", "s", "1",
                 {{1200, "119,00", "0", "119,00", "Soll"}, {4000, "0", "100,00", "100,00", "Haben"},
                  {1776, "0", "19,00", "19,00", "Haben"}},
                 "19,00", "h", 1776},
        RuleCase{"Output19Gross", "e", 1200, 4000, "119,00", "s", "1",
                 {{1200, "119,00", "0", "119,00", "Soll"}, {4000, "0", "119,00", "119,00", "Haben"},
                  {9776, "0", "19,00", "19,00", "Haben"}},
                 "19,00", "h", 9776},
        RuleCase{"Output7Rounded", "b", 1000, 4000, "10,00", "s", "2",
                 {{1000, "10,00", "0", "10,00", "Soll"}, {4000, "0", "9,35", "9,35", "Haben"},
                  {1771, "0", "0,65", "0,65", "Haben"}},
                 "0,65", "h", 1771},
        // The tax sits on the counter account's side; the bank goes below zero.
        RuleCase{"Input19OnCounterAccount", "b", 1200, 8000, "119,00", "h", "3",
                 {{1200, "0", "119,00", "-119,00", "Haben"}, {8000, "100,00", "0", "100,00", "Soll"},
                  {1576, "19,00", "0", "19,00", "Soll"}},
                 "19,00", "s", 1576},
        RuleCase{"Input7Gross", "e", 8000, 1000, "50,00", "s", "4",
                 {{8000, "50,00", "0", "50,00", "Soll"}, {9571, "3,27", "0", "3,27", "Soll"},
                  {1000, "0", "50,00", "-50,00", "Haben"}},
                 "3,27", "s", 9571},
        // Keys that fit neither account's tax kind are stored and change nothing.
        RuleCase{"OutputKeyWithoutTaxAccounts", "b", 1200, 2900, "50,00", "s", "1",
                 {{1200, "50,00", "0", "50,00", "Soll"}, {2900, "0", "50,00", "50,00", "Haben"}}, "0", " ", 0},
        RuleCase{"InputKeyOnIncome", "b", 1200, 4000, "119,00", "s", "3",
                 {{1200, "119,00", "0", "119,00", "Soll"}, {4000, "0", "119,00", "119,00", "Haben"}}, "0", " ", 0},
        // A liability debited below zero stands on "Soll".
        RuleCase{"LiabilityBelowZero", "b", 1600, 1000, "20,00", "s", "0",
                 {{1600, "20,00", "0", "-20,00", "Soll"}, {1000, "0", "20,00", "-20,00", "Haben"}}, "0", " ", 0}),
    [](const auto& info) { return std::string(info.param.name); });

class PostingRuleBooks : public test::Books {};

// Posts to cash alone: +30 debit gives 30 Soll, 50 credit gives −20 Haben, and 20 debit gives 0
// Soll. Stand follows the sign while the debit and credit totals only grow, ending at 50 and 50.
TEST_F(PostingRuleBooks, ABalanceCrossingZeroFlipsTheSideAndKeepsTheTotals) {
    confirm("b");
    const int kasse = open(1000);
    const struct {
        const char* side;
        const char* amount;
        const char* stand;
        const char* text;
    } steps[] = {{"s", "30,00", "30,00", "Soll"}, {"h", "50,00", "-20,00", "Haben"}, {"s", "20,00", "0,00", "Soll"}};
    for (const auto& s : steps) {
        storage::Transaction tx(a.db());
        // Posts one side of one account with key "0"; no counter account is touched.
        postAmount(a.db(), year, kasse, QString::fromLatin1(s.side), QStringLiteral("0"), eur(s.amount));
        tx.commit();
        const Account k = acc(1000);
        EXPECT_EQ(k.Stand, eur(s.stand)) << s.amount;
        EXPECT_EQ(k.SaldoText, QString::fromLatin1(s.text)) << s.amount;
        EXPECT_FALSE(k.Saldo.isNegative());
    }
    EXPECT_EQ(acc(1000).Soll, eur("50,00"));
    EXPECT_EQ(acc(1000).Haben, eur("50,00"));
}

// A refused booking writes nothing: no booking, no balance, no "tax posted" flag.
class PostingRefusals : public test::Books {
protected:
    // Attempts a 119,00 debit booking with the given key and returns the PostingRefused message,
    // or an empty string if nothing was thrown. It then checks that no booking, account movement
    // or tax flag remains.
    QString refusal(int konto, int gegenkonto, const char* key) {
        BookingInput in;
        in.Jahr = year;
        in.Konto = acc(konto).IKNr;
        in.Gegenkonto = acc(gegenkonto).IKNr;
        in.Betrag = eur("119,00");
        in.Buchungstyp = kSoll;
        in.Datum = QStringLiteral("01.03.2026");
        in.Steuerschluessel = QString::fromLatin1(key);
        storage::Transaction tx(a.db());
        storage::TFTabFunc creators(a.db(), a.ui, a.log());
        QString message;
        try {
            createBooking(a.db(), creators, in);
        } catch (const PostingRefused& e) {
            message = e.message();
        }
        // Rolling back undoes anything written before the refusal, so the checks below see the
        // untouched books.
        tx.rollback();
        EXPECT_EQ(count("SELECT count(*) FROM BUCHUNG"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM KONTO WHERE Soll <> 0 OR Haben <> 0 OR Stand <> 0"), 0);
        // The control row may be gone, as in the test that deletes ABSCHLUSSSTEUERUNG, so the flag
        // is checked only when it exists.
        if (const auto control = closingControlOf(a.db(), year)) EXPECT_FALSE(control->Gebucht);
        return message;
    }
};

TEST_F(PostingRefusals, AMissingTaxAccountNeverFallsBackToAnother) {
    confirm("b");
    open(1200);
    open(4000);
    // Key 1 under "b" needs 1776, as the Output19Net case shows. With 1776 removed for the year,
    // the booking must be refused rather than sent to another tax account.
    a.db().exec(QStringLiteral("DELETE FROM KONTO WHERE KNr = 1776 AND Jahr = ?"), {year});
    EXPECT_EQ(refusal(1200, 4000, "1"), QStringLiteral("Steuerkonto 1776 im Jahr 2026 nicht vorhanden, Buchung nicht möglich!"));
}

TEST_F(PostingRefusals, TheMethodOfTheYearMustBeKnownBeforeTaxIsSplit) {
    confirm("b");
    open(1200);
    open(4000);
    // Deleting every closing control row leaves the year without a method, so the key-1 booking is
    // refused before any tax split.
    a.db().exec(QStringLiteral("DELETE FROM ABSCHLUSSSTEUERUNG"));
    const QString m = refusal(1200, 4000, "1");
    EXPECT_EQ(m, QStringLiteral("Bitte erst Buchhaltungsform festlegen!"));
}

TEST_F(PostingRefusals, TwoAccountsOfTheSameTaxKindCannotBothTakeTheTax) {
    confirm("b");
    open(4000);
    open(4001);
    // 4000 and 4001 are both opened fresh. With key 2 both could take the tax, so the booking is
    // refused.
    EXPECT_EQ(refusal(4000, 4001, "2"), QStringLiteral("Beide Konten können Mehrwertsteuer abgebucht bekommen!"));
}

}  // namespace
