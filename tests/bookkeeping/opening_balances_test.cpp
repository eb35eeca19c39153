// Opening balances: set against 9000 and reset by a reversing booking, with their checks.
#include "bookkeeping/opening_balances.h"
#include "books_fixture.h"

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

// Fixture for the opening-balance window: the closing method "b" is confirmed first, then 1200,
// 1600 and 2900 are opened, and only then is the window opened, so its account list is read after
// the accounts exist.
class OpeningBalanceTest : public test::Books {
protected:
    void SetUp() override {
        confirm("b");
        open(1200);
        open(1600);
        open(2900);
        ASSERT_TRUE(ob.open());
    }
    // Returns one line per booking, in BNr order, formatted as "Jahr Datum KNr/GegenKNr Betrag Typ
    // Belegnr|Text GebuchtSteuerschluessel". The last two fields run together, so Gebucht 1 and
    // key 0 read "10". QString::arg takes at most nine strings at once, so the tenth field goes
    // through a second arg call.
    QStringList bookings() {
        QStringList out;
        for (const auto& r : a.db().select(
                 "SELECT b.Jahr, b.Datum, k.KNr, g.KNr AS G, b.Betrag, b.Buchungstyp, b.Belegnr, b.Text, b.Gebucht, "
                 "b.Steuerschluessel FROM BUCHUNG b JOIN KONTO k ON k.IKNr = b.Konto JOIN KONTO g ON g.IKNr = b.Gegenkonto "
                 "ORDER BY b.BNr"))
            out << QStringLiteral("%1 %2 %3/%4 %5 %6 %7|%8 %9%10")
                       .arg(r.text("Jahr"), r.text("Datum"), r.text("KNr"), r.text("G"), r.money("Betrag").toPlain(),
                            r.text("Buchungstyp"), r.text("Belegnr"), r.text("Text"), r.text("Gebucht"))
                       .arg(r.text("Steuerschluessel"));
        return out;
    }
    // Built on the fixture's app and shared by every test of this fixture; SetUp opens it.
    OpeningBalances ob{app};
};

TEST_F(OpeningBalanceTest, SetAndResetAnAssetAgainst9000) {
    std::vector<int> listed;
    for (const Account& x : ob.accounts()) listed.push_back(x.KNr);
    EXPECT_EQ(listed, (std::vector<int>{1200, 1401, 1571, 1576, 1600, 1771, 1776}));  // nothing from 2000 on

    // The short date "15.1.26" is accepted and stored as 15.01.2026, as bookings() shows. Side "s"
    // debits the bank, credits 9000 and sets EBWertKz to "S".
    ASSERT_TRUE(ob.set(acc(1200).IKNr, "15.1.26", "500,00", "s"));
    Account bank = acc(1200);
    EXPECT_EQ(bank.Soll, eur("500,00"));
    EXPECT_EQ(bank.Stand, eur("500,00"));
    EXPECT_EQ(bank.Saldo, eur("500,00"));
    EXPECT_EQ(bank.SaldoText, QStringLiteral("Soll"));
    EXPECT_EQ(bank.EBWert, eur("500,00"));
    EXPECT_EQ(bank.EBWertKz, QStringLiteral("S"));
    EXPECT_EQ(acc(9000).Haben, eur("500,00"));
    EXPECT_EQ(acc(9000).SaldoText, QStringLiteral("Haben"));

    a.ui.clearRecord();
    // A second set on an account whose EB-Wert is already non-zero is refused with an information
    // message and writes no booking; bookings() later lists only two rows.
    EXPECT_FALSE(ob.set(bank.IKNr, "16.01.2026", "1,00", "s"));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Der EB-Wert ist bereits gesetzt!"});

    // The reset's date must lie in the account's year.
    a.ui.clearRecord();
    EXPECT_FALSE(ob.reset(bank.IKNr, "01.01.2027"));
    EXPECT_FALSE(ob.reset(bank.IKNr, "31.12.2025"));
    // Both messages are recorded in call order: first the upper bound of the account's year, then
    // the lower bound.
    EXPECT_EQ(a.ui.texts("error"), (QStringList{"Es darf höchstens der 31.12.2026 eingegeben werden.",
                                                "Es muß mindestens der 01.01.2026 eingegeben werden."}));
    // Scripts a No answer, so beginReset stops at the confirmation and changes nothing.
    a.ui.answerYesNo(false);
    EXPECT_FALSE(ob.beginReset(bank));
    EXPECT_EQ(a.ui.texts("confirmYesNo"), QStringList{"Soll der EB-Wert wirklich zurückgesetzt werden?"});
    // The reset books the same amount on the opposite side ("h") at the given date, with the text
    // "EB-Wert zurücksetzen". Stand and EBWert drop to 0, while SaldoText and EBWertKz keep the
    // debit side.
    ASSERT_TRUE(ob.reset(bank.IKNr, "31.12.26"));

    bank = acc(1200);
    EXPECT_EQ(bank.Stand, eur("0"));
    EXPECT_EQ(bank.SaldoText, QStringLiteral("Soll"));
    EXPECT_EQ(bank.EBWert, eur("0"));
    EXPECT_EQ(bank.EBWertKz, QStringLiteral("S"));
    EXPECT_EQ(acc(9000).Stand, eur("0"));
    EXPECT_EQ(bookings(), (QStringList{"2026 15.01.2026 1200/9000 500,00 s EB-Wert|EB-Wert 10",
                                       "2026 31.12.2026 1200/9000 500,00 h EB-Wert|EB-Wert zurücksetzen 10"}));
    a.ui.clearRecord();
    // Once the EB-Wert is zero, beginReset refuses before asking anything.
    EXPECT_FALSE(ob.beginReset(acc(1200)));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Der EB-Wert ist bereits 0!"});
}

// Side "h" credits 1600 and debits 9000. The reversing booking then debits 1600, so the account
// holds 300 on both sides, and the credit side is kept at zero.
TEST_F(OpeningBalanceTest, ALiabilityResetsToTheCreditSide) {
    ASSERT_TRUE(ob.set(acc(1600).IKNr, "01.01.2026", "300", "h"));
    EXPECT_EQ(acc(1600).EBWertKz, QStringLiteral("H"));
    EXPECT_EQ(acc(9000).Soll, eur("300,00"));
    ASSERT_TRUE(ob.reset(acc(1600).IKNr, "02.01.2026"));
    EXPECT_EQ(acc(1600).EBWertKz, QStringLiteral("H"));
    EXPECT_EQ(acc(1600).SaldoText, QStringLiteral("Haben"));
    EXPECT_EQ(acc(1600).Soll, eur("300,00"));
    EXPECT_EQ(acc(1600).Haben, eur("300,00"));
}

// Each row is wrong in exactly one field. Because shown() must hold exactly one entry, every check
// has to stop at its first failure without any further prompt.
TEST_F(OpeningBalanceTest, TheDialogsChecksRefuseAndWriteNothing) {
    const struct {
        const char* date;
        const char* amount;
        const char* side;
        const char* kind;
        const char* text;
    } cases[] = {
        {"", "5", "s", "information", "Bitte Datum eingeben!"},
        {"15.01.2025", "5", "s", "error", "Falsches Buchungsjahr"},
        {"32.01.2026", "5", "s", "error", "'32.01.2026'  ist kein gültiges Datum!"},
        {"15.01.2026", "", "s", "information", "Bitte Betrag eingeben!"},
        {"15.01.2026", "5", "", "information", "Bitte Soll oder Haben auswählen!"},
        {"15.01.2026", "0", "s", "error", "Bitte Betrag > 0 eingeben!"},
        {"15.01.2026", "-5", "h", "error", "Bitte Betrag > 0 eingeben!"},
    };
    for (const auto& c : cases) {
        a.ui.clearRecord();
        EXPECT_FALSE(ob.set(acc(1200).IKNr, c.date, c.amount, c.side)) << c.text;
        EXPECT_EQ(a.ui.shown(), (std::vector<ScriptedInteraction::Shown>{{c.kind, QString::fromUtf8(c.text)}}));
    }
    // 2900 is open but is not listed as an opening-balance account, so set refuses it.
    EXPECT_FALSE(ob.set(acc(2900).IKNr, "15.01.2026", "5", "s"));  // not an opening-balance account
    // None of the refused calls above wrote a booking or changed 1200's EB-Wert.
    EXPECT_EQ(count("SELECT count(*) FROM BUCHUNG"), 0);
    EXPECT_TRUE(acc(1200).EBWert.isZero());
}

// Runs without the fixture: the program is in 2027 with 2026 closed and 9000 deleted. open()
// recreates 9000 in both years as "Saldenvorträge Sachkonten" with SaldoText "VORTR", and selects
// the earlier year, 2026.
TEST(OpeningBalanceWindow, Opens9000WhereItIsMissing) {
    test::TestAssociation a(QDate(2027, 2, 1));
    AppContext app = a.app();
    a.db().exec("UPDATE PROGRAMMSTATUS SET Kalenderjahr = 2027, Jahresabschluss = 2026");
    a.db().exec("DELETE FROM KONTO WHERE KNr = 9000");
    OpeningBalances ob(app);
    ASSERT_TRUE(ob.open());
    EXPECT_EQ(ob.years(), (std::vector<int>{2026, 2027}));
    EXPECT_EQ(ob.year(), 2026);
    for (int y : {2026, 2027}) {
        const auto k = accountByNumber(a.db(), y, 9000);
        ASSERT_TRUE(k.has_value()) << y;
        EXPECT_EQ(k->SaldoText, QStringLiteral("VORTR"));
        EXPECT_EQ(k->Bezeichnung, QStringLiteral("Saldenvorträge Sachkonten"));
    }
}

}  // namespace
