// Levies and insurances of the billing year: running numbers, their invoice items and
// accounts, renaming, deleting with its refusals, the order, and the insurance's kind of fee.
#include "billing/insurance_rates.h"
#include "billing/yearly_items.h"
#include "billing_fixture.h"
#include "bookkeeping/posting_rule.h"

using namespace plvx;
using namespace plvx::billing;

namespace {

using test::eur;

class YearlyItemsTest : public test::BillingTest {
protected:
    // Account KNr of the billing year with its name and side, or nothing.
    std::optional<bookkeeping::Account> account(int knr) { return bookkeeping::accountByNumber(db, year, knr); }
    // Returns the invoice item row of the billing year with that item number, or nothing.
    std::optional<storage::Row> posten(int postenNr) {
        return db.selectOne("SELECT * FROM RECHNUNGSPOSTEN WHERE Jahr = ? AND PostenNr = ?", {year, postenNr});
    }
    // Dereferenced unchecked: the item must exist.
    int running(ItemKind kind, int nr) { return itemByNr(db, kind, nr)->running; }
    // Lists "position name" in the order itemsOfYear returns, showing both the position numbers
    // and the order.
    QStringList namesInOrder(ItemKind kind) {
        QStringList out;
        for (const auto& i : itemsOfYear(db, kind, year)) out << QString::number(i.Nummer) + u' ' + i.Bezeichnung;
        return out;
    }
};

TEST_F(YearlyItemsTest, ALevyCreatesItsItemAndTwoAccountsFromTheRunningNumber) {
    const int nr = levy("Wegebau 2026", "25,00");
    const auto l = itemByNr(db, ItemKind::Levy, nr);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->running, 1);
    EXPECT_EQ(l->Nummer, 1);
    // The first eight characters of "Wegebau 2026" end in a blank, and the stored short name comes
    // out as "Wegebau" without it.
    EXPECT_EQ(l->Kurzbezeichnung, QStringLiteral("Wegebau"));  // first eight characters
    EXPECT_EQ(l->Betrag, eur("25"));

    // Item code "u": item 200, income 2300, expense 5300 (+ running number − 1).
    const auto income = account(2300);
    const auto expense = account(5300);
    ASSERT_TRUE(income && expense);
    EXPECT_EQ(income->Bezeichnung, QStringLiteral("Wegebau 2026"));
    EXPECT_EQ(income->SaldoText, QStringLiteral("Haben"));
    EXPECT_EQ(expense->SaldoText, QStringLiteral("Soll"));  // an expense account starts on the debit side
    EXPECT_EQ(income->Kontengruppe, 2300);
    EXPECT_EQ(expense->Kontengruppe, 5300);
    EXPECT_EQ(income->Steuerschluessel, QStringLiteral("0"));
    const auto p = posten(200);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->toInt("IPNr"), l->Rechnungsposten);
    EXPECT_EQ(p->toInt("Einnahmenkontonr"), income->IKNr);
    EXPECT_EQ(p->toInt("Ausgabenkontonr"), expense->IKNr);
    EXPECT_EQ(p->text("Kurztext"), QStringLiteral("Wegebau"));
    // Creating the item leaves no transaction open.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(YearlyItemsTest, TheSmallestFreeRunningNumberIsTakenAndFreedByDeleting) {
    const int one = levy("Eins");
    levy("Zwei");
    const int three = levy("Drei");
    const int four = levy("Vier");
    // When the confirmation is answered No, the deletion is refused and the levy stays. Only the
    // second call with Yes deletes it.
    ui.answerYesNo(false);
    ASSERT_FALSE(deleteItem(app, ItemKind::Levy, three));
    ui.answerYesNo(true);
    ASSERT_TRUE(deleteItem(app, ItemKind::Levy, three));
    // Deleting number three leaves the running number 4 of the last levy unchanged.
    EXPECT_EQ(running(ItemKind::Levy, four), 4);

    // 1, 2 and 4 in use: the new one takes 3, its item and accounts the bases + 2.
    const int neu = levy("Neu");
    EXPECT_EQ(running(ItemKind::Levy, neu), 3);
    EXPECT_EQ(account(2302)->Bezeichnung, QStringLiteral("Neu"));
    EXPECT_EQ(account(5302)->Bezeichnung, QStringLiteral("Neu"));
    EXPECT_EQ(posten(202)->text("Bezeichnung"), QStringLiteral("Neu"));

    ui.answerYesNo(true);
    ASSERT_TRUE(deleteItem(app, ItemKind::Levy, one));
    // Deleting removes both accounts and the invoice item, which frees running number 1 for the
    // next levy.
    EXPECT_FALSE(account(2300).has_value());
    EXPECT_FALSE(account(5300).has_value());
    EXPECT_FALSE(posten(200).has_value());
    EXPECT_EQ(running(ItemKind::Levy, levy("Wieder eins")), 1);
    // Positions stay gap-free: deleting renumbered, the new one came last.
    EXPECT_EQ(namesInOrder(ItemKind::Levy), (QStringList{"1 Zwei", "2 Vier", "3 Neu", "4 Wieder eins"}));
}

// The tenth insurance has running number 10, so its accounts and item sit at base + 9: account
// 3600 + 9 = 3609 and item 100 + 9 = 109.
TEST_F(YearlyItemsTest, TenOfAKindAreAllowedTheEleventhIsRefused) {
    for (int i = 1; i <= 10; ++i) insurance(QStringLiteral("Versicherung %1").arg(i));
    ui.clearRecord();
    // The eleventh is refused with one information message, and no row is added.
    EXPECT_FALSE(createItem(app, ItemKind::Insurance, {QStringLiteral("Elf"), QString(), Money()}).has_value());
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"information", "Es können maximal 10 Versicherungen eingegeben werden."}}));
    EXPECT_EQ(count("VERSICHERUNG"), 10);
    EXPECT_EQ(account(3609)->Bezeichnung, QStringLiteral("Versicherung 10"));
    EXPECT_EQ(posten(109)->text("Bezeichnung"), QStringLiteral("Versicherung 10"));

    for (int i = 1; i <= 10; ++i) levy(QStringLiteral("Umlage %1").arg(i));
    ui.clearRecord();
    // For levies the limit is checked up front by mayCreateItem, with the same kind of message.
    EXPECT_FALSE(mayCreateItem(app, ItemKind::Levy));
    EXPECT_EQ(ui.texts("information"), QStringList{"Es können maximal 10 Umlagen eingegeben werden."});
}

TEST_F(YearlyItemsTest, FieldRulesOfLeviesAndInsurances) {
    // Refused levies are a blank name, a zero amount and a negative amount. Each refused call adds
    // one message, in call order.
    EXPECT_FALSE(createItem(app, ItemKind::Levy, {QStringLiteral("  "), QString(), eur("5")}));
    EXPECT_FALSE(createItem(app, ItemKind::Levy, {QStringLiteral("Wege"), QString(), Money()}));
    EXPECT_FALSE(createItem(app, ItemKind::Levy, {QStringLiteral("Wege"), QString(), eur("-1")}));
    EXPECT_FALSE(createItem(app, ItemKind::Insurance, {QString(), QString(), Money()}));
    EXPECT_EQ(ui.texts("information"),
              (QStringList{"Es muss eine Bezeichnung vergeben werden!", "Es muss ein Betrag > 0 eingegeben werden!",
                           "Es muss ein Betrag > 0 eingegeben werden!", "Bitte Bezeichnung eintragen!"}));
    // None of the refused calls left a levy, an insurance or an income account in 2300..2309.
    EXPECT_EQ(count("UMLAGE") + count("VERSICHERUNG") + count("KONTO", "KNr BETWEEN 2300 AND 2309"), 0);
}

TEST_F(YearlyItemsTest, CreationIsAllOrNothing) {
    // Someone opened expense account 5300 by hand: the levy cannot get it.
    bookkeeping::AccountGroup g = *bookkeeping::groupByStart(db, 5300);
    // The foreign row takes account number 5300 in the billing year, which the first levy's
    // expense account needs.
    storage::insertRow(db, "KONTO", {{"IKNr", 9999}, {"KNr", 5300}, {"Jahr", year}, {"Bezeichnung", QStringLiteral("Fremd")},
                                     {"Steuerschluessel", QStringLiteral("0")}, {"Abgeschlossen", false},
                                     {"Saldo", storage::mv(Money())}, {"Kontengruppe", g.Kgr}});
    ui.clearRecord();
    EXPECT_FALSE(createItem(app, ItemKind::Levy, {QStringLiteral("Wege"), QString(), eur("5")}).has_value());
    // The failure is reported for the expense account. Neither the levy, income account 2300 nor
    // item 200 remains, and the foreign account keeps its name.
    EXPECT_EQ(ui.texts("error").last(), QStringLiteral("Fehler beim Anlegen des Ausgabenkontos."));
    EXPECT_EQ(count("UMLAGE"), 0);
    EXPECT_FALSE(account(2300).has_value());
    EXPECT_FALSE(posten(200).has_value());
    EXPECT_EQ(account(5300)->Bezeichnung, QStringLiteral("Fremd"));
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(YearlyItemsTest, RenamingRenamesBothAccountsAndTheItem) {
    const int nr = levy("Wege", "5");
    // One update renames the item and both accounts, sets the short text and stores the new amount
    // 7,50.
    ASSERT_TRUE(updateItem(app, ItemKind::Levy, nr, {QStringLiteral("Wegebau Nord"), QStringLiteral("WegNord"), eur("7,50")}));
    EXPECT_EQ(account(2300)->Bezeichnung, QStringLiteral("Wegebau Nord"));
    EXPECT_EQ(account(5300)->Bezeichnung, QStringLiteral("Wegebau Nord"));
    EXPECT_EQ(posten(200)->text("Bezeichnung"), QStringLiteral("Wegebau Nord"));
    EXPECT_EQ(posten(200)->text("Kurztext"), QStringLiteral("WegNord"));
    EXPECT_EQ(itemByNr(db, ItemKind::Levy, nr)->Betrag, eur("7,50"));

    // A levy whose item went missing is reported and not changed.
    db.exec("DELETE FROM RECHNUNGSPOSTEN WHERE Jahr = ? AND PostenNr = 200", {year});
    ui.clearRecord();
    EXPECT_FALSE(updateItem(app, ItemKind::Levy, nr, {QStringLiteral("Anders"), QString(), eur("7,50")}));
    // The levy keeps its name "Wegebau Nord" after the error.
    EXPECT_EQ(ui.texts("error"), QStringList{"Fehler in den Umlagendaten (Rechnungsposten)"});
    EXPECT_EQ(itemByNr(db, ItemKind::Levy, nr)->Bezeichnung, QStringLiteral("Wegebau Nord"));
}

TEST_F(YearlyItemsTest, DeletionIsRefusedWhileAssignedOrBooked) {
    const int assigned = levy("Zugeordnet");
    const int booked = levy("Bebucht");
    const int vers = insurance("Haftpflicht");
    const int pnr = person(1, "Adler", "Anna");
    // Assigning a person to a levy blocks its deletion with the first message.
    ASSERT_TRUE(assignItem(app, ItemKind::Levy, assigned, pnr));
    ui.clearRecord();
    EXPECT_FALSE(deleteItem(app, ItemKind::Levy, assigned));
    EXPECT_EQ(ui.texts("error"), QStringList{"Diese Umlage ist bereits Mitgliedern zugeordnet!\n\rLöschen nicht möglich!"});

    // Nobody is assigned, but the expense account was booked on.
    bookkeeping::postOnAccount(db, account(5301)->IKNr, bookkeeping::kSoll, eur("3"));
    ui.clearRecord();
    EXPECT_FALSE(deleteItem(app, ItemKind::Levy, booked));
    EXPECT_EQ(ui.texts("error"),
              QStringList{"Einnahmen- bzw. Ausgabenkonto wurden bereits bebucht!\n\rLöschen nicht möglich!"});
    EXPECT_TRUE(itemByNr(db, ItemKind::Levy, booked).has_value());

    // An unposted voucher line naming the income account counts as well.
    storage::insertRow(db, "VORBUCHUNG", {{"Konto", account(3600)->IKNr}, {"Gegenkonto", account(5301)->IKNr},
                                          {"Gebucht", false}});
    ui.clearRecord();
    // Account 3600 is the insurance's income account. A pending voucher line blocks deletion with
    // the same message as a posting.
    EXPECT_FALSE(deleteItem(app, ItemKind::Insurance, vers));
    EXPECT_EQ(ui.texts("error"),
              QStringList{"Einnahmen- bzw. Ausgabenkonto wurden bereits bebucht!\n\rLöschen nicht möglich!"});

    // No: nothing is deleted.
    db.exec("DELETE FROM VORBUCHUNG");
    ui.clearRecord();
    ui.answerYesNo(false);
    // A No answer shows only the question, and account 3600 still exists.
    EXPECT_FALSE(deleteItem(app, ItemKind::Insurance, vers));
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"confirmYesNo", "Wollen Sie die Versicherung wirklich löschen?"}}));
    EXPECT_TRUE(account(3600).has_value());
}

TEST_F(YearlyItemsTest, UpAndDownSwapPositions) {
    const int a = levy("A");
    levy("B");
    const int c = levy("C");
    // -1 moves up and +1 moves down. C up gives A C B, then A down gives C A B.
    EXPECT_FALSE(moveItem(app, ItemKind::Levy, a, -1));  // first already
    EXPECT_FALSE(moveItem(app, ItemKind::Levy, c, +1));  // last already
    ASSERT_TRUE(moveItem(app, ItemKind::Levy, c, -1));
    ASSERT_TRUE(moveItem(app, ItemKind::Levy, a, +1));
    EXPECT_EQ(namesInOrder(ItemKind::Levy), (QStringList{"1 C", "2 A", "3 B"}));
    // Running numbers never change with the position.
    EXPECT_EQ(running(ItemKind::Levy, c), 3);

    // Opening the dialog closes gaps left by hand.
    db.exec("UPDATE UMLAGE SET Nummer = Nummer * 5, ResInt = 1");
    // With positions 5, 10, 15 and ResInt 1 on every row, preparing renumbers to 1, 2, 3 in the
    // same order and resets ResInt to 0 on all three.
    prepareItems(app, ItemKind::Levy);
    EXPECT_EQ(namesInOrder(ItemKind::Levy), (QStringList{"1 C", "2 A", "3 B"}));
    EXPECT_EQ(count("UMLAGE", "ResInt = 0"), 3);
}

// --- kinds of fee ----------------------------------------------------------------------

class InsuranceKindTest : public YearlyItemsTest {
protected:
    int vnr = 0;
    // The uniform fee 12 is set first. The kind is switched to '2' in the table so that addStep
    // accepts the step klein, then set back to '1', the uniform kind the later tests expect.
    void SetUp() override {
        vnr = insurance("Haftpflicht", kFeeUniform);
        ASSERT_TRUE(setUniformRate(app, vnr, eur("12")));
        db.exec("UPDATE VERSICHERUNG SET Beitragsart = '2' WHERE VNr = ?", {vnr});
        ASSERT_TRUE(addStep(app, vnr, QStringLiteral("klein"), eur("5")).has_value());
        // Both rates stored at once, so that each change shows exactly what it clears.
        db.exec("UPDATE VERSICHERUNG SET Beitragsart = '1' WHERE VNr = ?", {vnr});
        ui.clearRecord();
    }
    // Answers OK to any warning and changes only the kind, keeping the name.
    bool change(const QString& kind) {
        ui.answerOkCancel(true);
        return updateItem(app, ItemKind::Insurance, vnr, {QStringLiteral("Haftpflicht"), QString(), Money(), kind});
    }
    Money fee() { return itemByNr(db, ItemKind::Insurance, vnr)->Betrag; }
    int steps() { return count("STAFFELBEITRAG", "VNr = ?", {vnr}); }
};

TEST_F(InsuranceKindTest, ToUniformDeletesTheStepsOnly) {
    // Starting from kind '3', changing to uniform shows the warning, deletes the step and keeps
    // the fee of 12.
    db.exec("UPDATE VERSICHERUNG SET Beitragsart = '3' WHERE VNr = ?", {vnr});
    ASSERT_TRUE(change(kFeeUniform));
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"confirmOkCancel", "Achtung: Die bisher gespeicherten Beitragssätze werden gelöscht!"}}));
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(fee(), eur("12"));
}

TEST_F(InsuranceKindTest, ToGraduatedClearsTheUniformFeeOnly) {
    // To graduated: the uniform fee is cleared and the step stays.
    ASSERT_TRUE(change(kFeeGraduated));
    EXPECT_EQ(fee(), Money());
    EXPECT_EQ(steps(), 1);
}

TEST_F(InsuranceKindTest, ToIndividualClearsBoth) {
    // To individual: both the fee and the step are cleared.
    ASSERT_TRUE(change(kFeeIndividual));
    EXPECT_EQ(fee(), Money());
    EXPECT_EQ(steps(), 0);
}

TEST_F(InsuranceKindTest, CancelledWarningOrAssignedInsuranceKeepsEverything) {
    // Cancelling the warning leaves the kind uniform and the fee at 12.
    ui.answerOkCancel(false);
    EXPECT_FALSE(updateItem(app, ItemKind::Insurance, vnr, {QStringLiteral("Haftpflicht"), QString(), Money(), kFeeGraduated}));
    EXPECT_EQ(itemByNr(db, ItemKind::Insurance, vnr)->Beitragsart, kFeeUniform);
    EXPECT_EQ(fee(), eur("12"));

    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, vnr, person(1, "Adler", "Anna")));
    ui.clearRecord();
    // Once a person is assigned, a change of kind is refused with one information message and the
    // step stays.
    EXPECT_FALSE(updateItem(app, ItemKind::Insurance, vnr, {QStringLiteral("Haftpflicht"), QString(), Money(), kFeeGraduated}));
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"information", "Diese Versicherung ist bereits Mitgliedern zugeordnet.\n\r"
                                                              "Die Beitragsart läßt sich nur nach Löschen der Zuordnungen ändern!"}}));
    EXPECT_EQ(steps(), 1);
    // Renaming an assigned insurance is fine.
    EXPECT_TRUE(updateItem(app, ItemKind::Insurance, vnr, {QStringLiteral("Haftpflicht neu"), QString(), Money(), kFeeUniform}));
    // Account 6600 is the expense account of running number 1, and the rename reaches it.
    EXPECT_EQ(account(6600)->Bezeichnung, QStringLiteral("Haftpflicht neu"));
}

}  // namespace
