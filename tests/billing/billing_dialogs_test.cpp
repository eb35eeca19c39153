// The billing dialogs driven as a user drives them: the invoice window and the master-data,
// assignment and community-work dialogs it opens. The rules themselves are tested with the logic.
#include "yearly/ui/billing_closing_dialog.h"
#include "support/dialog_driver.h"
#include "app/ui/command_dialogs.h"
#include "widgets/kit.h"
#include "app/ui/main_window.h"
#include "billing/community_work.h"
#include "billing/contributions.h"
#include "billing/individual_amounts.h"
#include "billing/insurance_rates.h"
#include "billing/prices.h"
#include "billing/ui/assignment_window.h"
#include "billing/ui/contribution_dialogs.h"
#include "billing/ui/fee_dialogs.h"
#include "billing/ui/individual_dialog.h"
#include "billing/ui/invoice_text_dialog.h"
#include "billing/ui/invoice_window.h"
#include "billing/ui/item_choice_dialog.h"
#include "billing/ui/item_dialogs.h"
#include "billing/ui/lease_dialog.h"
#include "billing/ui/mass_assignment_dialog.h"
#include "billing/ui/participant_list_dialogs.h"
#include "billing/ui/rate_dialogs.h"
#include "billing/ui/work_dialogs.h"
#include "masterdata/ui/member_dialog.h"
#include "billing_fixture.h"
#include "storage/program_status.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace plvx;
using namespace plvx::billing;

namespace {

using test::child;
using test::eur;
using test::type;

// Creating the GUI application first lets every test build widgets.
class BillingDialogTest : public test::BillingTest {
protected:
    BillingDialogTest() { test::guiApp(); }

    // Shows dialog D for the fixture's application context and hands back ownership.
    template <typename D>
    std::unique_ptr<D> open() {
        return test::showDialog<D>(app);
    }
};

TEST_F(BillingDialogTest, TheInvoiceWindowOpensTheDialogsOfTheYear) {
    person(1, "Adler", "Anna");
    person(2, "Bewerber", "Ben", "b");
    person(3, "Gelöscht", "Gerd", "a", true);
    auto d = open<TFAbJahresErstellung>();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Jahresrechnung Erstellung"));
    EXPECT_EQ(d->yearLabel()->text(), QStringLiteral("2026"));
    // Persons 1 and 2 are listed; person 3 is marked deleted and left out.
    EXPECT_EQ(d->personView()->model()->rowCount(), 2);  // members and applicants, not the deleted

    // The invoice runs and the print are live.
    for (const char* caption : {"Erstellen Buchen", "Zurücknehmen", "Drucken"}) {
        // Buttons are looked up by their group title and caption; the ASSERT stops the test on a
        // missing one before it is dereferenced.
        ASSERT_TRUE(d->button("Jahresrechnung", caption)) << caption;
        EXPECT_TRUE(d->button("Jahresrechnung", caption)->isVisible()) << caption;
        EXPECT_TRUE(d->button("Jahresrechnung", caption)->isEnabled()) << caption;
    }
    EXPECT_TRUE(d->button("Rechnungsposten", "Anzeigen")->isEnabled());

    // The year's closing is a yearly process the main window hands over; until then its button waits.
    EXPECT_FALSE(d->button("Jahresrechnung", "Rg Abschliessen")->isEnabled());
    // Handing over the closing command is what enables "Rg Abschliessen".
    d->setClosingCommand(&yearly::ui::runBillingClose);
    EXPECT_TRUE(d->button("Jahresrechnung", "Rg Abschliessen")->isEnabled());

    // The member dialog comes from the main window; until then its button waits.
    EXPECT_FALSE(d->button("Rechnungsdaten", "Mitglieder")->isEnabled());
    // The factory given here is what the "Mitglieder" button later opens.
    d->setMemberDialog([](AppContext& app, QWidget* parent) -> std::unique_ptr<QDialog> {
        return std::make_unique<masterdata::TFStammMitgliedPflegen>(app, parent);
    });
    QStringList opened;
    // The runner stands in for showing each opened dialog modally. It records "objectName|title"
    // and returns Rejected at once, so each click opens exactly one dialog and returns
    // immediately.
    d->setDialogRunner([&](QDialog& inner) {
        opened << inner.objectName() + u'|' + inner.windowTitle();
        return int(QDialog::Rejected);
    });
    // The member dialog's expected title ends with a space, and the comparison is exact.
    const std::pair<const char*, const char*> buttons[] = {
        {"Beiträge", "TFAbStammBeitrag|Stammdaten Beiträge"},
        {"Pacht", "TFAbStammPacht|Stammdaten Gartenpacht"},
        {"Versicherung", "TFAbStammVersicherung|Stammdaten Versicherungen"},
        {"Umlagen", "TFAbStammUmlage|Stammdaten Umlagen"},
        {"Rechnungstext", "TFAbStammRechnungstext|Stammdaten Rechnungstexte"},
        {"Individual", "TFAbStammIndividual|Jahresrechnung: Individualbeträge"},
        {"Vers. zuordnen", "TFAbJahresVersicherung|Jahresrechnung: Versicherungen zuordnen"},
        {"Uml. Zuordnen", "TFAbJahresUmlage|Jahresrechnung: Umlagen zuordnen"},
        {"Gem. Arbeit", "TFAbJahresArbeit|Jahresrechnung: Gemeinschaftsarbeit"},
        {"Mitglieder", "TFStammMitgliedPflegen|Stammdaten Mitglieder "},
    };
    QStringList expected;
    for (const auto& [caption, dialog] : buttons) {
        QPushButton* b = d->button("Rechnungsdaten", caption);
        ASSERT_TRUE(b && b->isEnabled()) << caption;
        b->click();
        expected << QString::fromUtf8(dialog);
    }
    // The order is compared too, so each click must have opened exactly its own dialog.
    EXPECT_EQ(opened, expected);

    // The direct-debit group stays hidden until its payment button is clicked; its "Erstellen"
    // stays disabled after that.
    QGroupBox* debit = d->group("Lastschrift");
    EXPECT_FALSE(debit->isVisible());
    d->button("Zahlungsverkehr", "Lastschrift")->click();
    EXPECT_TRUE(debit->isVisible());
    EXPECT_FALSE(d->button("Lastschrift", "Erstellen")->isEnabled());
}

TEST_F(BillingDialogTest, LeviesAreCreatedRenamedAndDeletedInTheirDialog) {
    auto d = open<TFAbStammUmlage>();
    d->state().anlegen()->click();
    type(child<QLineEdit>(d.get(), "Bezeichnung"), "Wegebau Nord");
    // A zero amount is refused with an information message and the dialog stays in editing, so the
    // amount can be corrected in place.
    type(child<QLineEdit>(d.get(), "Betrag"), "0");
    d->state().ok()->click();
    EXPECT_EQ(ui.texts("information"), QStringList{"Es muss ein Betrag > 0 eingegeben werden!"});
    EXPECT_TRUE(d->state().editing());
    type(child<QLineEdit>(d.get(), "Betrag"), "12,50");
    d->state().ok()->click();
    ASSERT_FALSE(d->state().editing());
    // The short name is taken from the full one: "Wegebau Nord" gives "Wegebau".
    const auto levy = itemByNr(db, ItemKind::Levy, d->currentItem());
    ASSERT_TRUE(levy.has_value());
    EXPECT_EQ(levy->Kurzbezeichnung, QStringLiteral("Wegebau"));
    EXPECT_EQ(levy->Betrag, eur("12,50"));
    // Creating the levy also set up account 5300, with "Soll" as its balance text.
    EXPECT_EQ(bookkeeping::accountByNumber(db, year, 5300)->SaldoText, QStringLiteral("Soll"));

    // Typing alone puts the dialog into editing and locks the item list until OK or cancel.
    type(child<QLineEdit>(d.get(), "Bezeichnung"), "Wege");
    EXPECT_TRUE(d->state().editing());
    EXPECT_FALSE(d->itemView()->isEnabled());
    d->state().ok()->click();
    // The rename is carried over to account 2300.
    EXPECT_EQ(bookkeeping::accountByNumber(db, year, 2300)->Bezeichnung, QStringLiteral("Wege"));

    // Earlier messages are cleared and the next yes/no question is answered Yes in advance.
    ui.clearRecord();
    ui.answerYesNo(true);
    d->state().loeschen()->click();
    EXPECT_EQ(ui.texts("confirmYesNo"), QStringList{"Wollen Sie die Umlage wirklich löschen?"});
    EXPECT_EQ(count("UMLAGE"), 0);
    // The delete must not leave a transaction open.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(BillingDialogTest, TheEleventhLevyIsRefusedAtAnlegen) {
    for (int i = 1; i <= 10; ++i) levy(QStringLiteral("U%1").arg(i));
    ui.clearRecord();
    auto d = open<TFAbStammUmlage>();
    d->state().anlegen()->click();
    // With ten levies in the year, "Anlegen" is refused at once and editing never starts.
    EXPECT_EQ(ui.texts("information"), QStringList{"Es können maximal 10 Umlagen eingegeben werden."});
    EXPECT_FALSE(d->state().editing());
    // Up and down keep the positions gap-free.
    d->selectItem(itemsOfYear(db, ItemKind::Levy, year)[9].nr);
    d->upButton()->click();
    EXPECT_EQ(itemsOfYear(db, ItemKind::Levy, year)[8].Bezeichnung, QStringLiteral("U10"));
}

TEST_F(BillingDialogTest, ANewGraduatedInsuranceGoesOnToItsSteps) {
    auto d = open<TFAbStammVersicherung>();
    int stepDialogs = 0;
    // After OK on a graduated insurance, its rate dialog opens through this runner. Its own runner
    // then serves each step dialog that addStep opens. The counter gives the first step "klein"/5
    // and the second "groß"/9,50.
    d->setRateDialogRunner([&](QDialog& inner) {
        auto& rates = dynamic_cast<TFAbStammVersicherungBeitrag&>(inner);
        EXPECT_TRUE(rates.stepPanel()->isVisibleTo(&rates));
        EXPECT_FALSE(rates.uniformPanel()->isVisibleTo(&rates));
        rates.setStepDialogRunner([&](QDialog& stepDialog) {
            auto& step = dynamic_cast<TFAbStammVersicherungStaffel&>(stepDialog);
            EXPECT_EQ(step.windowTitle(), QStringLiteral("Beitragssatz gestaffelt"));
            step.nameEdit()->setText(stepDialogs == 0 ? QStringLiteral("klein") : QStringLiteral("groß"));
            step.feeEdit()->setText(stepDialogs == 0 ? QStringLiteral("5") : QStringLiteral("9,50"));
            ++stepDialogs;
            return int(QDialog::Accepted);
        });
        rates.addStep();
        rates.addStep();
        return int(QDialog::Accepted);
    });
    d->state().anlegen()->click();
    // A newly created insurance starts as individual until another kind is clicked.
    EXPECT_TRUE(d->kindButton(kFeeIndividual)->isChecked());  // a new one starts individual
    type(child<QLineEdit>(d.get(), "Bezeichnung"), "Gebaeude");  // QTest types ASCII only
    d->kindButton(kFeeGraduated)->click();
    d->state().ok()->click();
    ASSERT_FALSE(d->state().editing());
    EXPECT_EQ(stepDialogs, 2);
    const int vnr = d->currentItem();
    EXPECT_EQ(itemByNr(db, ItemKind::Insurance, vnr)->Beitragsart, kFeeGraduated);
    EXPECT_EQ(stepsOf(db, vnr).size(), 2u);
    EXPECT_EQ(stepsOf(db, vnr)[1].Betrag, eur("9,50"));

    // Assigned: the kind cannot change.
    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, vnr, person(1, "Adler", "Anna"), {stepsOf(db, vnr)[0].ENr, std::nullopt}));
    d->selectItem(vnr);
    ui.clearRecord();
    // For an assigned insurance, the kind click is refused with the message, the graduated button
    // is checked again, and no editing starts.
    d->kindButton(kFeeUniform)->click();
    EXPECT_EQ(ui.texts("information"), QStringList{"Diese Versicherung ist bereits Mitgliedern zugeordnet.\n\r"
                                                   "Die Beitragsart läßt sich nur nach Löschen der Zuordnungen ändern!"});
    EXPECT_TRUE(d->kindButton(kFeeGraduated)->isChecked());
    EXPECT_FALSE(d->state().editing());
}

TEST_F(BillingDialogTest, AUniformInsuranceWithoutFeeFallsBackToIndividual) {
    const int vnr = insurance("Haftpflicht");
    auto d = open<TFAbStammVersicherung>();
    // Rejecting the rate dialog leaves the uniform fee at zero.
    d->setRateDialogRunner([](QDialog&) { return int(QDialog::Rejected); });  // closed without a fee
    d->kindButton(kFeeUniform)->click();
    ASSERT_TRUE(d->state().editing());
    // First the question about deleting the stored rates is answered OK. Then the zero fee brings
    // the error, and the kind is stored as individual.
    ui.answerOkCancel(true);
    d->state().ok()->click();
    EXPECT_EQ(ui.texts("confirmOkCancel"), QStringList{"Achtung: Die bisher gespeicherten Beitragssätze werden gelöscht!"});
    EXPECT_EQ(ui.texts("error"),
              QStringList{"Der einheitliche Beitragssatz ist Null. \n\rDie Beitragsart wird auf individuell zurückgesetzt!"});
    EXPECT_EQ(itemByNr(db, ItemKind::Insurance, vnr)->Beitragsart, kFeeIndividual);
    EXPECT_TRUE(d->kindButton(kFeeIndividual)->isChecked());
}

TEST_F(BillingDialogTest, LeasePricesAreRoundedAndAChangedDialogAsksOnClosing) {
    auto d = open<TFAbStammPacht>();
    EXPECT_EQ(d->priceEdit("Pachtpreis1")->text(), QStringLiteral("0,0000"));
    // Rounded to four significant digits on saving: 0,33333 becomes 0.3333 and 12,34567 becomes
    // 12.35, as in the command-line prices.
    type(d->priceEdit("Pachtpreis1"), "0,33333");
    type(d->priceEdit("Wohnpreis"), "12,34567");
    // OK saves and closes the dialog.
    child<QPushButton>(d.get(), "BitBtnOK")->click();
    EXPECT_EQ(loadPrices(db).Pachtpreis[0], 0.3333);
    EXPECT_EQ(loadPrices(db).Wohnpreis, 12.35);
    EXPECT_FALSE(d->isVisible());

    auto again = open<TFAbStammPacht>();
    type(again->priceEdit("Pachtpreis2"), "1,5");
    // A changed dialog asks on closing; answering No discards the edit, so Pachtpreis[1] stays 0.
    ui.answerYesNo(false);
    again->close();
    EXPECT_EQ(ui.texts("confirmYesNo"), QStringList{"Wollen Sie die Änderungen speichern?"});
    EXPECT_EQ(loadPrices(db).Pachtpreis[1], 0.0);
}

TEST_F(BillingDialogTest, ContributionsArePostedWhenMovingToTheNextKey) {
    auto d = open<TFAbStammBeitrag>();
    EXPECT_EQ(d->label("Beitrag1")->text(), QStringLiteral("Beitrag 1"));  // stored on opening
    EXPECT_EQ(d->currentKey(), QStringLiteral("a"));
    type(d->amountEdit("BeitragVerein"), "40");
    type(d->amountEdit("BeitragLand"), "12,5");
    // Moving to key "f" posts the values typed for "a" without any OK, then loads "f".
    d->selectKey("f");
    EXPECT_EQ(contributionOf(db, "a")->BeitragVerein, eur("40"));
    EXPECT_EQ(contributionOf(db, "a")->BeitragLand, eur("12,50"));
    // Key "f" has no stored fee yet, so its field shows 0,00.
    EXPECT_EQ(d->amountEdit("BeitragVerein")->text(), QStringLiteral("0,00"));  // "f" has none yet
}

TEST_F(BillingDialogTest, AnEmptyWorkTextKeepsTheFocus) {
    auto d = open<TFAbStammRechnungstext>();
    // The focus check runs only in an active window, so the test waits until the window is active.
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    EXPECT_EQ(d->blockTabs()->count(), 5);
    EXPECT_EQ(d->blockTabs()->tabText(1), QStringLiteral("Überweisung"));
    EXPECT_EQ(d->blockTabs()->tabText(3), QStringLiteral("Barzahlung"));
    // The field is first entered and then emptied, so that leaving it with Tab triggers the
    // empty-text check.
    type(d->workText(), "");
    d->workText()->clear();
    QTest::keyClick(d->workText(), Qt::Key_Tab);
    // A few event-loop passes let the check, and the message it shows, run before the asserts.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(ui.texts("information"), QStringList{"Bitte geben Sie einen Rechnungstext für Gemeinschaftsarbeit ein!"});
    // After the message the focus is back on the empty field.
    EXPECT_EQ(QApplication::focusWidget(), d->workText());

    type(d->workText(), "Gemeinschaftsstunden");
    type(d->line("l", 2), "Der Betrag wird abgebucht.");
    child<QPushButton>(d.get(), "BitBtnOK")->click();
    // The block line is stored per year and block key in RECHNUNGSTEXT; the community-work text is
    // stored in VEREIN.
    EXPECT_EQ(field("RECHNUNGSTEXT", "Zeile2", "Jahr = ? AND Kennzeichen = 'l'", {year}).toString(),
              QStringLiteral("Der Betrag wird abgebucht."));
    EXPECT_EQ(field("VEREIN", "TextGemArbeit", "1 = 1", {}).toString(), QStringLiteral("Gemeinschaftsstunden"));
}

// An empty payment text shows the wording the letter prints in its place; the dates are checked
// as every date field, and a refused one keeps the window with nothing posted.
TEST_F(BillingDialogTest, PaymentTextsShowWhatIsPrintedAndTakeTheirDates) {
    // Clears every line of block "l" so the dialog has to show its printed wording.
    db.exec("UPDATE RECHNUNGSTEXT SET Zeile1 = NULL, Zeile2 = NULL, Zeile3 = NULL, Zeile4 = NULL, Zeile5 = NULL, "
            "Zeile6 = NULL, Zeile7 = NULL, Zeile8 = NULL, Zeile9 = NULL, Zeile10 = NULL WHERE Kennzeichen = 'l'");
    auto d = open<TFAbStammRechnungstext>();
    EXPECT_EQ(d->line("l", 1)->text(), QStringLiteral("SEPA-Lastschrift: Wir ziehen {Betrag} am {Fälligkeit} ein."));
    // Only blocks l, u and b have a date field; a and z have none.
    ASSERT_TRUE(d->date("l") && d->date("u") && d->date("b"));
    EXPECT_FALSE(d->date("a") || d->date("z"));

    // 30 February does not exist. The check shows exactly one message, of either kind, and OK then
    // posts nothing, not even the typed line.
    type(d->date("b"), "30.02.2026");
    type(d->line("b", 1), "Bar im Vereinsheim: {Betrag}.");
    child<QPushButton>(d.get(), "BitBtnOK")->click();
    EXPECT_EQ(ui.texts("error").size() + ui.texts("information").size(), 1);
    EXPECT_TRUE(field("RECHNUNGSTEXT", "Termin", "Jahr = ? AND Kennzeichen = 'b'", {year}).toString().isEmpty());
    EXPECT_NE(field("RECHNUNGSTEXT", "Zeile1", "Jahr = ? AND Kennzeichen = 'b'", {year}).toString(),
              QStringLiteral("Bar im Vereinsheim: {Betrag}."));

    // A short date "1.4.26" is taken and stored as "01.04.2026", together with the line.
    type(d->date("b"), "1.4.26");
    child<QPushButton>(d.get(), "BitBtnOK")->click();
    EXPECT_EQ(field("RECHNUNGSTEXT", "Termin", "Jahr = ? AND Kennzeichen = 'b'", {year}).toString(), QStringLiteral("01.04.2026"));
    EXPECT_EQ(field("RECHNUNGSTEXT", "Zeile1", "Jahr = ? AND Kennzeichen = 'b'", {year}).toString(),
              QStringLiteral("Bar im Vereinsheim: {Betrag}."));
    // what the window showed for the empty block is what it posted
    EXPECT_EQ(field("RECHNUNGSTEXT", "Zeile1", "Jahr = ? AND Kennzeichen = 'l'", {year}).toString(), d->line("l", 1)->text());
}

TEST_F(BillingDialogTest, IndividualAmountsOfTheChosenMember) {
    person(1, "Adler", "Anna");
    person(2, "Bauer", "Bea");
    auto d = open<TFAbStammIndividual>();
    // Typing "Ba" into the search moves the selection to member 2 (Bauer).
    QTest::keyClicks(d->searchEdit(), "Ba");
    EXPECT_EQ(d->currentMember(), 2);
    // Field TextInd1 is stored at index 0.
    type(child<QLineEdit>(d.get(), "TextInd1"), "Schluessel");
    type(child<QLineEdit>(d.get(), "BetragInd1"), "15");
    // While editing, the member list is locked; OK unlocks it.
    EXPECT_FALSE(d->memberView()->isEnabled());
    d->state().ok()->click();
    EXPECT_EQ(loadIndividualAmounts(db, 2)->BetragInd[0], eur("15"));
    EXPECT_EQ(loadIndividualAmounts(db, 2)->TextInd[0], QStringLiteral("Schluessel"));
    EXPECT_TRUE(d->memberView()->isEnabled());
}

TEST_F(BillingDialogTest, AssignmentWindowAddsThroughTheChoiceAndRemoves) {
    const int wege = levy("Wege");
    levy("Zaun");
    person(1, "Adler", "Anna");
    person(2, "Bauer", "Bea");
    auto d = open<TFAbJahresUmlage>();
    d->selectPerson(2);
    // The choice dialog first offers both levies. Assigning the current one ("Wege") removes it
    // from the list, so only "Zaun" is left.
    d->setDialogRunner([&](QDialog& inner) {
        auto& choice = dynamic_cast<ItemChoiceDialog&>(inner);
        EXPECT_EQ(choice.windowTitle(), QStringLiteral("Jahresrechnung: Umlage zuordnen"));
        EXPECT_EQ(choice.itemView()->model()->rowCount(), 2);
        choice.assignCurrent();  // "Wege", the first
        EXPECT_EQ(choice.itemView()->model()->rowCount(), 1);
        return int(QDialog::Accepted);
    });
    d->button("Umlage hinzufügen")->click();
    EXPECT_EQ(d->assignmentView()->model()->rowCount(), 1);
    EXPECT_EQ(count("MITGLIED_UMLAGE", "UNr = ? AND MNr = 2", {wege}), 1);

    // Removal asks an OK/cancel question, answered OK here.
    ui.answerOkCancel(true);
    d->button("Umlage entfernen")->click();
    EXPECT_EQ(count("MITGLIED_UMLAGE"), 0);
    EXPECT_EQ(d->assignmentView()->model()->rowCount(), 0);
}

TEST_F(BillingDialogTest, InsuranceMassAssignmentAsksEachPersonsIndividualFee) {
    const int unfall = insurance("Unfall");
    person(1, "Adler", "Anna", "a");
    person(2, "Bauer", "Bea", "e");
    person(3, "Celik", "Cem", "f");
    auto d = open<TFAbJahresVersicherungZuordnen>();
    // Keys a and e match persons 1 and 2; person 3 with key f stays out.
    d->keyBox("a")->setChecked(true);
    d->keyBox("e")->setChecked(true);
    EXPECT_EQ(d->countLabel()->text(), QStringLiteral("2 Personen"));
    // For an individual insurance, neither the uniform nor the step panel is shown.
    EXPECT_FALSE(d->uniformPanel()->isVisibleTo(d.get()));
    EXPECT_FALSE(d->stepPanel()->isVisibleTo(d.get()));
    QStringList persons;
    // The fee dialog comes once per matched person, in the order Adler then Bauer, each answered
    // with 3,30.
    d->setDialogRunner([&](QDialog& inner) {
        auto& fee = dynamic_cast<TFAbJahresVersicherungBeitragInd&>(inner);
        persons << fee.findChild<QLabel*>("LabelPerson")->text();
        fee.feeEdit()->setText("3,30");
        return int(QDialog::Accepted);
    });
    d->button("Zuordnen")->click();
    EXPECT_EQ(persons, (QStringList{"Adler, Anna", "Bauer, Bea"}));
    EXPECT_EQ(ui.texts("information"), QStringList{"Die Versicherung wurde 2 Personen zugeordnet."});
    EXPECT_EQ(count("MITGLIED_VERSICHERUNG", "VNr = ? AND Betrag = ?", {unfall, qlonglong(eur("3,30").units())}), 2);
}

TEST_F(BillingDialogTest, CommunityWorkWindowKeepsSharesAndCleansUpOnClosing) {
    person(1, "Adler", "Anna", "a");
    person(2, "Ernst", "Eva", "e");
    auto d = open<TFAbJahresArbeit>();
    // Person 1 with key "a" is shown as an active member.
    EXPECT_EQ(d->statusLabel()->text(), QStringLiteral("Aktives Mitglied"));
    type(d->shareEdit(), "30");
    type(d->creditEdit(), "10");
    // Editing locks the member list until OK.
    EXPECT_FALSE(d->memberView()->isEnabled());
    d->okButton()->click();
    EXPECT_EQ(workOf(db, 1, year)->Anteil, eur("30"));

    // The assign button leads to two kinds of dialog. A share dialog is answered with amount 0.
    // The "many" dialog gets its empty-key choice checked and is confirmed through its own OK,
    // whose result is returned.
    d->setDialogRunner([&](QDialog& inner) {
        if (auto* share = dynamic_cast<TFAbJahresArbeitAnteil*>(&inner)) {
            share->amountEdit()->setText("0");
            return int(QDialog::Accepted);
        }
        auto& many = dynamic_cast<TFAbJahresArbeitViele&>(inner);
        EXPECT_EQ(many.windowTitle(), QStringLiteral("Gemeinschaftsarbeit zuweisen"));
        many.choice("")->setChecked(true);
        many.okButton()->click();
        return many.result();
    });
    d->assignButton()->click();
    // Person 2 now has a zero share, and person 1's credited hours from before are untouched.
    EXPECT_EQ(workOf(db, 2, year)->Anteil, Money());
    EXPECT_EQ(workOf(db, 1, year)->Geleistet, eur("10"));

    // An unconfirmed change is asked about when the window closes; the empty row goes.
    d->selectMember(1);
    type(d->creditEdit(), "12");
    // Closing with an unconfirmed edit asks; No keeps the stored 10. Person 2's row, with only
    // zero values, is removed on closing.
    ui.answerYesNo(false);
    d->close();
    EXPECT_EQ(ui.texts("confirmYesNo"), QStringList{"Wollen Sie die Änderungen speichern?"});
    EXPECT_EQ(workOf(db, 1, year)->Geleistet, eur("10"));
    EXPECT_FALSE(workOf(db, 2, year).has_value());
}

// Display mode: every dialog says so; where the data may not change, its fields are off.
TEST_F(BillingDialogTest, DisplayModeInEveryDialog) {
    levy("Wege");
    insurance("Unfall");
    person(1, "Adler", "Anna");
    enterDisplayMode();
    // The message every display-mode dialog is expected to show.
    const QStringList shown{storage::displayModeText()};

    {
        auto d = open<TFAbStammPacht>();
        EXPECT_FALSE(d->dataPanel()->isEnabled());
    }
    {
        auto d = open<TFAbStammBeitrag>();
        for (const char* f : {"BeitragLand", "BeitragVerein", "Beitrag1", "Beitrag2"})
            EXPECT_FALSE(d->amountEdit(f)->isEnabled()) << f;
    }
    {
        auto d = open<TFAbStammRechnungstext>();
        EXPECT_FALSE(d->dataPanel()->isEnabled());
    }
    {
        auto d = open<TFAbStammIndividual>();
        EXPECT_FALSE(d->dataPanel()->isEnabled());
    }
    {
        auto d = open<TFAbJahresArbeit>();
        EXPECT_FALSE(d->shareEdit()->isEnabled());
        EXPECT_FALSE(d->creditEdit()->isEnabled());
        EXPECT_FALSE(d->assignButton()->isEnabled());
    }
    {
        auto d = open<TFAbJahresUmlage>();
        // In display mode the levy window keeps only its overview group visible.
        EXPECT_FALSE(d->group("Mitglied")->isVisibleTo(d.get()));
        EXPECT_FALSE(d->group("Umlage")->isVisibleTo(d.get()));
        EXPECT_FALSE(d->group("Sortierung")->isVisibleTo(d.get()));
        EXPECT_TRUE(d->group("Uebersicht")->isVisibleTo(d.get()));
    }
    {
        auto d = open<TFAbJahresVersicherung>();
        EXPECT_FALSE(d->group("Mitglied")->isVisibleTo(d.get()));
        EXPECT_FALSE(d->group("Uebersicht")->isVisibleTo(d.get()));
    }
    // Each of the seven dialogs above showed the display-mode message exactly once.
    EXPECT_EQ(ui.texts("information"), QStringList(7, shown.front()));
    ui.clearRecord();
    {
        // Levies and insurances only tell it and stay editable.
        auto d = open<TFAbStammUmlage>();
        // Levy and insurance master data stay editable in display mode and only show the message.
        EXPECT_TRUE(d->state().anlegen()->isEnabled());
        auto v = open<TFAbStammVersicherung>();
        EXPECT_TRUE(v->state().anlegen()->isEnabled());
    }
    EXPECT_EQ(ui.texts("information"), QStringList(2, shown.front()));
}

TEST_F(BillingDialogTest, TheListButtonsHandOnTheirReports) {
    const int wege = levy("Wege");
    const int laube = insurance("Laube", kFeeGraduated);
    ASSERT_TRUE(addStep(app, laube, "klein", eur("18,00")));
    // The second step "groß" is kept because the assignment and the later step choice use it.
    const int gross = *addStep(app, laube, "groß", eur("32,00"));
    person(1, "Adler", "Anna");
    ASSERT_TRUE(assignItem(app, ItemKind::Levy, wege, 1));
    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, laube, 1, {gross, std::nullopt}));
    ui.clearRecord();
    QStringList shown;  // report: heading
    // Records "report: heading" instead of showing a preview.
    auto capture = [&](const reports::ReportRequest& r) { shown << r.report + ": " + r.parameter("P_Ueberschrift"); };
    QStringList windows;
    // Written into the start directory, and read back to check the participants.
    const QString controlFilePath = assoc.paths().startDir + "/versicherte.txt";
    QStringList controlFiles;
    // The participant list window previews its current item; a graduated insurance asks for the
    // step first, and the second one is taken.
    auto runner = [&](QDialog& inner) {
        windows << inner.windowTitle();
        // The step choice takes row 1, the second step "groß".
        if (auto* steps = dynamic_cast<TFListSonderVersicherungStaffelAus*>(&inner)) {
            ui::selectRow(steps->stepView(), 1);
            return int(QDialog::Accepted);
        }
        auto& list = dynamic_cast<ParticipantListDialog&>(inner);
        EXPECT_TRUE(list.previewButton()->isEnabled());
        list.previewButton()->click();
        // Only a list with a control-file button takes this path. Its own runner picks step "groß"
        // again and is not recorded in windows.
        if (auto* controlFile = list.findChild<QPushButton*>("BitBtnSteuerdatei")) {
            // the participants of the step go to a mail-merge control file as well
            list.setDialogRunner([](QDialog& d) {
                ui::selectRow(dynamic_cast<TFListSonderVersicherungStaffelAus&>(d).stepView(), 1);
                return int(QDialog::Accepted);
            });
            // Returns the fixed path instead of asking for a file.
            list.chooseControlFile = [&] { return controlFilePath; };
            controlFile->click();
            // Takes the second line of the file and its semicolon fields 1 to 2, expected as
            // "Adler;Anna".
            controlFiles << test::readTextLines(controlFilePath).value(1).section(u';', 1, 2);
        }
        return int(QDialog::Accepted);
    };
    {
        auto d = open<TFAbJahresUmlage>();
        d->showPreview = capture;
        d->setDialogRunner(runner);
        d->button("Teinehmer pro Umlage")->click();
        d->button("Umlagen pro Mitglied")->click();
    }
    {
        auto d = open<TFAbJahresVersicherung>();
        d->showPreview = capture;
        d->setDialogRunner(runner);
        d->button("Versicherungsnehmer")->click();
        d->button("Versicherungen pro Mitglied")->click();
    }
    // Each unique_ptr is moved into a shared_ptr so both dialogs fit in one list.
    for (auto d : std::initializer_list<std::shared_ptr<ItemDialog>>{open<TFAbStammUmlage>(), open<TFAbStammVersicherung>()}) {
        d->showPreview = capture;
        child<QPushButton>(d.get(), "butUebersicht")->click();
    }
    // The outer runner saw only three windows: the two participant lists and the step choice of
    // the insurance list.
    EXPECT_EQ(windows, (QStringList{"Liste der Umlagenteilnehmer", "Liste der Versicherungsteilnehmner",
                                    "Liste: Staffelbeitrag auswählen"}));
    // The order of the clicks above: the levy previews, then the insurance ones with the chosen
    // step in the heading, then the two definition overviews.
    EXPECT_EQ(shown, (QStringList{"RepUmlage: Wege", "RepUmlagenteilnehmer: Umlagenteilnehmer Jahresrechnung 2026",
                                  "RepVersicherung: Laube - Staffelbeitrag: groß",
                                  "RepVersicherungsnehmer: Versicherungsnehmer Jahresrechnung 2026",
                                  "RepUmlagenDef: Umlagen Jahresrechnung 2026",
                                  "RepVersicherungenDef: Versicherungen Jahresrechnung 2026"}));
    EXPECT_EQ(controlFiles, QStringList{"Adler;Anna"});
    // Creating the control file reports its path once and shows no error.
    EXPECT_EQ(ui.texts("information"), QStringList{"Die Datei " + controlFilePath + " wurde erstellt."});
    EXPECT_EQ(ui.texts("error"), QStringList{});
}

TEST_F(BillingDialogTest, AnAssignmentWindowWithoutItemsHidesItsButtons) {
    person(1, "Adler", "Anna");
    auto d = open<TFAbJahresVersicherung>();
    // With no insurance defined, opening tells so and hides the member and insurance groups.
    EXPECT_EQ(ui.texts("information"), QStringList{"Es sind noch keine Versicherungsdaten definiert!"});
    EXPECT_FALSE(d->group("Mitglied")->isVisibleTo(d.get()));
    EXPECT_FALSE(d->group("Versicherung")->isVisibleTo(d.get()));
}

TEST(BillingCommand, JahresRgOpensTheInvoiceWindow) {
    test::guiApp();
    // Keeps the application running when the modal dialog closes.
    QApplication::setQuitOnLastWindowClosed(false);
    test::TestAssociation a;
    app::TFMain w(a.paths().startDir, a.clock, a.ui);
    // The login grants all rights, so the "JahresRg" command button is enabled after start-up.
    w.setLoginHandler([] { return app::CurrentUser{std::nullopt, app::Rights::all(), true}; });
    app::registerCommandDialogs(w);
    w.startUp();
    ASSERT_NE(w.commandButton("JahresRg"), nullptr);
    EXPECT_TRUE(w.commandButton("JahresRg")->isEnabled());
    // The command shows the window modally; it is closed as soon as it is there.
    QString seen;
    // Runs once the modal dialog's event loop is turning. It records the active modal dialog's
    // object name and rejects the dialog, so runCommand can return.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            seen = d->objectName();
            d->reject();
        }
    });
    EXPECT_TRUE(w.runCommand("JahresRg"));
    EXPECT_EQ(seen, QStringLiteral("TFAbJahresErstellung"));
}

}  // namespace
