// Chart-of-accounts maintenance: opening accounts from groups, changing, deleting and aligning
// them, with the refusals in their order.
#include "bookkeeping/posting_rule.h"
#include "books_fixture.h"
#include "storage/record_creators.h"
#include "storage/transaction.h"

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

class Chart : public test::Books {
protected:
    // Built from the base's app member, which is initialized before this member.
    ChartOfAccounts chart{app};
    // Dereferences the group lookup without checking it, so it must only be given a start number
    // that exists.
    int kgr(int anfangskonto) { return groupByStart(a.db(), anfangskonto)->Kgr; }

    // Takes IKNrs directly and opens nothing, unlike bookOne, so the accounts must already be
    // open.
    void book(int konto, int gegenkonto) {
        storage::Transaction tx(a.db());
        storage::TFTabFunc creators(a.db(), a.ui, a.log());
        BookingInput in;
        in.Jahr = year;
        in.Konto = konto;
        in.Gegenkonto = gegenkonto;
        in.Betrag = eur("10,00");
        in.Buchungstyp = kSoll;
        in.Datum = QStringLiteral("01.02.2026");
        ASSERT_TRUE(createBooking(a.db(), creators, in));
        tx.commit();
    }
};

TEST_F(Chart, AddingFromAGroupTakesItsStartNumberAndNameOnce) {
    // With the fixture's year 2026 the years run from 2022 to 2027.
    EXPECT_EQ(chart.years(), (std::vector<int>{2022, 2023, 2024, 2025, 2026, 2027}));
    std::vector<int> offered;
    for (const AccountGroup& g : chart.groupsForAdd(1300)) offered.push_back(g.Anfangskonto);
    EXPECT_EQ(offered, (std::vector<int>{1300, 1310, 1320, 1330, 1340}));  // 1390 is maintainable
    // 1455 has no item of its own, so the nearest item below it, 1400, is returned.
    EXPECT_EQ(chart.itemAtOrBelow(true, 1455), 1400);

    ASSERT_TRUE(chart.addFromGroup(year, kgr(1300)));
    const Account x = acc(1300);
    EXPECT_EQ(x.Bezeichnung, QStringLiteral("Vereinsheim und Gebäude"));
    EXPECT_EQ(x.SaldoText, QStringLiteral("Soll"));
    EXPECT_EQ(x.EBWertKz, QString());
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Kontendefinition wird übernommen"});

    // A second add of the same group in the same year is refused.
    EXPECT_FALSE(chart.addFromGroup(year, kgr(1300)));
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Konto existiert bereits!"});
    // The same group in another year is another account.
    ASSERT_TRUE(chart.addFromGroup(2027, kgr(1300)));
    EXPECT_NE(acc(1300, 2027).IKNr, x.IKNr);
}

TEST_F(Chart, ANewAccountIsCheckedInOrderAndStartsOnItsNormalSide) {
    struct Refusal {
        int group;
        const char* number;
        const char* name;
        const char* error;
    } refusals[] = {
        {1000, "", "Kasse 2", "Bitte Kontonummer eingeben!"},
        {1000, "1250", "Kasse 2", "Kontonummer liegt nicht im ausgewählten Bereich!"},
        {1000, "10x", "Kasse 2", "Kontonummer liegt nicht im ausgewählten Bereich!"},
        {1000, "1001", " ", "Bitte Kontenbezeichnung eingeben!"},
        {1300, "1300", "Heim", "Kontonummer liegt nicht im ausgewählten Bereich!"},  // a fixed group
    };
    // The record is cleared on each pass so that exactly one error per refusal is compared.
    for (const Refusal& r : refusals) {
        a.ui.clearRecord();
        EXPECT_FALSE(chart.addNew(year, kgr(r.group), QString::fromUtf8(r.number), QString::fromUtf8(r.name))) << r.number;
        EXPECT_EQ(a.ui.texts("error"), QStringList{QString::fromUtf8(r.error)}) << r.number;
    }
    // None of the refused numbers reached the KONTO table.
    EXPECT_EQ(count("SELECT count(*) FROM KONTO WHERE KNr IN (1001, 1250, 1300)"), 0);

    QString typed = QStringLiteral("1250");
    // Leaving a new-number field with an out-of-range value fails and resets the typed text in
    // place.
    EXPECT_FALSE(chart.leaveNewNumber(year, *groupByStart(a.db(), 1000), typed));
    EXPECT_EQ(typed, QStringLiteral("1000"));  // reset to the group's start

    ASSERT_TRUE(chart.addNew(year, kgr(1000), "1001", "Kasse Vereinsheim"));
    ASSERT_TRUE(chart.addNew(year, kgr(1600), "1610", "Darlehen"));
    // Balance text and opening marker follow the group's normal side: Soll/S for the cash account,
    // Haben/H for the loan account.
    EXPECT_EQ(acc(1001).SaldoText + acc(1001).EBWertKz, QStringLiteral("SollS"));
    EXPECT_EQ(acc(1610).SaldoText + acc(1610).EBWertKz, QStringLiteral("HabenH"));
    a.ui.clearRecord();
    EXPECT_FALSE(chart.addNew(year, kgr(1000), "1001", "Nochmal"));
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Konto existiert bereits!"});
}

TEST_F(Chart, TheTaxChoiceMustFitTheGroup) {
    EXPECT_EQ(ChartOfAccounts::allowedTaxKeys("m"), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(ChartOfAccounts::allowedTaxKeys("-"), (QStringList{"0"}));
    // The third argument pairs a tax key with the automatic flag.
    ASSERT_TRUE(chart.addNew(year, kgr(4000), "4010", "Getränke", {"1", true}));
    EXPECT_EQ(acc(4010).Steuerschluessel, QStringLiteral("1"));
    EXPECT_TRUE(acc(4010).Automatisch);
    ASSERT_TRUE(chart.addNew(year, kgr(4000), "4020", "Saalmiete", {"0", true}));
    // With key 0 the automatic flag is dropped although true was asked for.
    EXPECT_FALSE(acc(4020).Automatisch);  // no key, nothing automatic
    a.ui.clearRecord();
    EXPECT_FALSE(chart.addNew(year, kgr(4000), "4030", "Falsch", {"3", false}));
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Steuerschlüssel 3 passt nicht zur Kontengruppe!"});
}

TEST_F(Chart, AccountsWithBookingsOrOfAnnualInvoicesCannotBeChanged) {
    const int bank = open(1200);
    const int income = open(2900);
    const int unused = open(1001);
    book(bank, income);
    // 2900 only ever appears as a counter account, and 2100 was never booked, yet all three get
    // the same refusal.
    for (int knr : {1200, 2900, 2100}) {
        a.ui.clearRecord();
        EXPECT_FALSE(chart.changeAllowed(acc(knr))) << knr;
        EXPECT_EQ(a.ui.texts("error"), QStringList{"Buchungsdaten vorhanden, ändern nicht möglich!"}) << knr;
    }
    a.ui.clearRecord();
    // A name of only spaces counts as empty.
    EXPECT_FALSE(chart.changeDefinition(unused, "  ", {}));
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Bitte Kontenbezeichnung eintragen!"});
    ASSERT_TRUE(chart.changeDefinition(unused, "Handkasse", {}));
    EXPECT_EQ(acc(1001).Bezeichnung, QStringLiteral("Handkasse"));

    // A fixed group's account: a warning first, then only the name.
    open(1300);
    a.ui.answerOkCancel(true);
    // Shows the warning about the fixed group's caption and returns the user's OK answer.
    EXPECT_TRUE(chart.confirmRename());
    EXPECT_EQ(a.ui.texts("confirmOkCancel").last(),
              QStringLiteral("Es sollte nur die Prozentangabe in der Beschriftung geändert werden!\n\r"
                             "Sonst entspricht der Text nicht mehr der Kontenbedeutung."));
    ASSERT_TRUE(chart.rename(acc(1300).IKNr, "Vereinsheim"));
    EXPECT_EQ(acc(1300).Bezeichnung, QStringLiteral("Vereinsheim"));
}

TEST_F(Chart, DeletingIsRefusedWhileAnythingStillNamesTheAccount) {
    confirm("b");
    const int bank = open(1200);
    const int cash = open(1000);
    const int income = open(2900);
    const int other = open(4900);
    const int sheet = open(1390);
    const int line = open(1410);
    book(bank, income);  // bank as account, income only as counter account
    // The unposted pre-booking names the line account as Konto and the cash account as Gegenkonto,
    // so each role alone blocks deletion.
    storage::insertRow(a.db(), "VORBUCHUNG",
                       {{"Zeile", 100}, {"Jahr", year}, {"Konto", line}, {"Gegenkonto", cash},
                        {"Betrag", storage::mv(eur("1,00"))}, {"Buchungstyp", "s"}, {"Gebucht", false}});
    storage::insertRow(a.db(), "KONTENBLATT", {{"KBINr", 1}, {"Jahr", year}, {"KontoNr", sheet}});
    // Makes the cash account the payment account of the annual invoices. This table holds the KNr
    // 1000, not an IKNr.
    a.db().exec("UPDATE ZAHLUNGSSTEUERUNG SET KontoNr = 1000");

    struct Refusal {
        int iknr;
        const char* kind;
        const char* text;
    } refusals[] = {
        {bank, "error", "Buchungsdaten vorhanden, löschen nicht möglich!"},
        {income, "error", "Buchungsdaten vorhanden, löschen nicht möglich!"},
        {acc(2100).IKNr, "error", "Jahresrechnungskonto, löschen nicht möglich!"},
        {acc(1776).IKNr, "error", "Steuerkonto, löschen nicht möglich!"},
        {line, "error", "Unverbuchte Belege vorhanden, löschen nicht möglich!"},
        {cash, "error", "Unverbuchte Belege vorhanden, löschen nicht möglich!"},
        {sheet, "error", "Kontenblätter vorhanden, löschen nicht möglich!"},
    };
    for (const Refusal& r : refusals) {
        a.ui.clearRecord();
        EXPECT_FALSE(chart.deleteAccount(r.iknr)) << r.text;
        // Exactly one message of the given kind is shown per refusal, and the account stays.
        EXPECT_EQ(a.ui.shown(), (std::vector<ScriptedInteraction::Shown>{{r.kind, QString::fromUtf8(r.text)}}));
        EXPECT_TRUE(accountByIknr(a.db(), r.iknr).has_value());
    }
    a.db().exec("DELETE FROM VORBUCHUNG");
    a.ui.clearRecord();
    // With the pre-bookings gone, the cash account now meets the next check, so the
    // unposted-vouchers check comes before the payment-account check.
    EXPECT_FALSE(chart.deleteAccount(cash));
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Zahlungskonto der Jahresrechnungen, löschen nicht möglich!"});

    a.ui.answerYesNo(false);
    // Answering No to the question leaves the account in place.
    EXPECT_FALSE(chart.deleteAccount(other));
    EXPECT_TRUE(accountByIknr(a.db(), other).has_value());
    a.ui.clearRecord();
    a.ui.answerYesNo(true);
    const QString name = acc(4900).Bezeichnung;
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(chart.deleteAccount(other));
    // The question names the number twice: once in the sentence and once in front of the account
    // name.
    EXPECT_EQ(a.ui.texts("confirmYesNo"), QStringList{"Soll das Konto 4900 wirklich gelöscht werden?\n4900 " + name});
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Kontendefinition wurde gelöscht"});
    EXPECT_FALSE(accountByIknr(a.db(), other).has_value());
}

TEST_F(Chart, AligningCopiesTheGroupNameOnlyWhereItDiffers) {
    open(1300);
    const int heim = acc(1300).IKNr;
    // When names already match, nothing is changed and false comes back with an information
    // message.
    EXPECT_FALSE(chart.alignName(heim));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Die Bezeichungen stimmen überein."});
    a.ui.clearRecord();
    EXPECT_FALSE(chart.alignName(acc(2100).IKNr));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Jahresrechnungskonto, keine Textübernahme nötig."});

    // The name is changed directly in the database, so it now differs from the group's name.
    a.db().exec("UPDATE KONTO SET Bezeichnung = 'Heim' WHERE IKNr = ?", {heim});
    a.ui.answerOkCancel(true);
    EXPECT_TRUE(chart.alignName(heim));
    EXPECT_EQ(a.ui.texts("confirmOkCancel"),
              QStringList{"Neue Bezeichnung: \n\rVereinsheim und Gebäude\n\r\n\rNeue Beschriftung übernehmen? "});
    EXPECT_EQ(acc(1300).Bezeichnung, QStringLiteral("Vereinsheim und Gebäude"));
}

}  // namespace
