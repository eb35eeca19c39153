/*
 * Drives the member dialog TFStammMitgliedPflegen and its partner and mandate dialogs through real
 * widgets: clicks, typed text, Tab keys and focus changes. ScriptedInteraction answers each
 * question and records every message, so each test checks both the screen and the database. The
 * tests pin several rules. A confirmed step commits, with no transaction left open. "butAbbrechen"
 * undoes everything since the last confirmation. Display mode allows only viewing and printing.
 * Printing and the mandate dialog are observed through the showPreview and setMandateRunner hooks,
 * so no window blocks.
 */
#include "masterdata/relations.h"
#include "masterdata/tenancy.h"
#include "masterdata/mandate.h"
#include "masterdata/ui/mandate_dialog.h"
#include "masterdata/ui/member_dialog.h"
#include "masterdata/ui/partner_dialog.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"
#include "member_fixture.h"
#include "storage/program_status.h"
#include "support/dialog_driver.h"
#include "support/pdf_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <set>

using namespace plvx;
using namespace plvx::masterdata;

namespace {

using Shown = ScriptedInteraction::Shown;
using test::child;
using test::click;
using test::type;

// This is the question asked when the entry of one person ends. The newline and carriage return
// are part of the text, so comparisons must match exactly.
const QString kNextPerson = QStringLiteral("Möchten Sie noch \n\reinen Datensatz eingeben");

class MemberDialogTest : public test::MemberTest {
protected:
    // A GUI application must exist before any widget of the dialog is built.
    MemberDialogTest() { test::guiApp(); }

    std::unique_ptr<TFStammMitgliedPflegen> open() { return test::showDialog<TFStammMitgliedPflegen>(app); }
    // Tab out of a field, and the check and flow that follow it.
    void tabOut(QWidget* d, const char* field) {
        QTest::keyClick(child(d, field), Qt::Key_Tab);
        // The check on leaving a field runs only once queued events are delivered, so assertions
        // after tabOut see its effects.
        QCoreApplication::processEvents();
    }
    // The remarks of a member ("Bemerkungen") typed on the status page, then Tab.
    void remarksThenTab(TFStammMitgliedPflegen* d, int pnr, const QString& text) {
        // The person is selected first so that the remarks field belongs to them. Page 1 holds the
        // "Text" field, and it gets the focus so the typed keys reach it.
        d->selectPerson(pnr);
        child<QTabWidget>(d, "PageControl")->setCurrentIndex(1);
        auto* remarks = child(d, "Text");
        remarks->setFocus();
        QTest::keyClicks(remarks, text);
        tabOut(d, "Text");
    }
};

// Create a person, make them a member, give them a garden: each step confirmed and committed.
TEST_F(MemberDialogTest, CreateJoinAndAssignAGarden) {
    garden("12");
    garden("13");
    auto d = open();
    click(d.get(), "butAnlegen");
    EXPECT_EQ(QApplication::focusWidget(), child(d.get(), "Mitgliedsnummer"));
    type(d.get(), "Name", "Huber");
    type(d.get(), "Vorname", "Eva");
    click(d.get(), "butOK");
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(field("PERSON", "Vorname", "Name = 'Huber'", {}).toString(), "Eva");
    EXPECT_EQ(field("PERSON", "Beitragsschluessel", "Name = 'Huber'", {}).toString(), "b");
    const int pnr = d->currentPerson();

    click(d.get(), "BtnEintreten");
    EXPECT_TRUE(child<QPushButton>(d.get(), "butOK")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), child(d.get(), "Eintrittsdatum"));
    type(d.get(), "Eintrittsdatum", "1.2.2026");
    click(d.get(), "butOK");
    EXPECT_EQ(field("MITGLIED", "Eintrittsdatum", "MNr = ?", {pnr}).toString(), "01.02.2026");
    EXPECT_EQ(field("PERSON", "Beitragsschluessel", "PNr = ?", {pnr}).toString(), "-");

    child<QTabWidget>(d.get(), "PageControl")->setCurrentIndex(1);
    click(d.get(), "BtnGartenAendern");
    auto* gardens = child<QTableView>(d.get(), "DBGridGarten");
    ASSERT_TRUE(gardens->isVisible());
    QTest::keyClick(gardens, Qt::Key_Down);
    ui.answerYesNo(false);  // chosen by key, the entry goes on: no further person
    QTest::keyClick(gardens, Qt::Key_Return);
    EXPECT_FALSE(gardens->isVisible());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(gardensOf(db, pnr), QStringList{gnr("13")});
    EXPECT_TRUE(tenantFlag("13"));
    // The label keeps the trailing blanks of the designation plus padding, so the comparison
    // includes them.
    EXPECT_EQ(child<QLabel>(d.get(), "LabelGarten")->text(), "Garten : 13   ");
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"confirmYesNo", kNextPerson}}));
}

// "Abbrechen" takes back everything since the last confirmation: field changes, the new
// membership, the removed garden.
TEST_F(MemberDialogTest, CancelLeavesNothingBehind) {
    garden("12");
    const int eva = person("Huber", "Eva", "w");
    const int max = person("Maier", "Max", "m", "a");
    storage::insertRow(db, "PAECHTER", {{"MNr", max}, {"GNr", gnr("12")}});
    syncAllTenantFlags(db);
    auto d = open();

    d->selectPerson(eva);
    type(d.get(), "Strasse", "Neuer Weg 1");
    click(d.get(), "BtnEintreten");
    EXPECT_TRUE(isMember(db, eva));
    click(d.get(), "butAbbrechen");
    EXPECT_FALSE(db.inTransaction());
    EXPECT_FALSE(isMember(db, eva));
    EXPECT_EQ(field("PERSON", "Strasse", "PNr = ?", {eva}).toString(), "");
    EXPECT_EQ(field("PERSON", "Beitragsschluessel", "PNr = ?", {eva}).toString(), "b");

    d->selectPerson(max);
    ui.answerOkCancel(true);
    click(d.get(), "BtnGartenLoeschen");
    EXPECT_FALSE(tenantFlag("12"));
    click(d.get(), "butAbbrechen");
    EXPECT_EQ(gardensOf(db, max), QStringList{gnr("12")});
    EXPECT_TRUE(tenantFlag("12"));

    // A new person that is cancelled leaves no row.
    click(d.get(), "butAnlegen");
    type(d.get(), "Name", "Neu");
    click(d.get(), "butAbbrechen");
    EXPECT_EQ(count("PERSON"), 2);
    EXPECT_EQ(ui.shown(),
              (std::vector<Shown>{{"confirmOkCancel", "Soll die Gartenzuordnung wirklich gelöscht werden?\nGarten 12 – Maier, Max"}}));
}

TEST_F(MemberDialogTest, DeleteRemovesEveryTenancy) {
    garden("12");
    garden("13");
    const int pnr = person("Huber", "Eva", "w", "a");
    storage::insertRow(db, "PAECHTER", {{"MNr", pnr}, {"GNr", gnr("12")}});
    storage::insertRow(db, "PAECHTER", {{"MNr", pnr}, {"GNr", gnr("13")}});
    // Opening the dialog brings the tenant flags into line with the PAECHTER rows inserted
    // directly above.
    auto d = open();  // opening sets the flags from the tenancies
    EXPECT_TRUE(tenantFlag("12") && tenantFlag("13"));
    d->selectPerson(pnr);
    ui.answerYesNo(true);
    // Deleting asks first, then removes every tenancy of the person and clears each garden's flag.
    // The person is only marked with Geloescht = 1, yet the list no longer shows them.
    click(d.get(), "butLoeschen");
    EXPECT_EQ(ui.texts("confirmYesNo"), QStringList{"Soll die Person wirklich gelöscht werden?\nHuber, Eva"});
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count("PAECHTER"), 0);
    EXPECT_FALSE(tenantFlag("12"));
    EXPECT_FALSE(tenantFlag("13"));
    EXPECT_EQ(field("PERSON", "Geloescht", "PNr = ?", {pnr}).toInt(), 1);
    EXPECT_EQ(child<QLabel>(d.get(), "LabelAnzahl")->text(), "Anzahl: 0");
}

// A birth date in the future is refused with an error, and the focus goes back to the field. While
// that edit is unconfirmed, changing page is refused too: the page stays at 0 and an information
// says why. The master-sheet button is hidden while an edit is open.
TEST_F(MemberDialogTest, FieldChecksKeepTheFocusAndPagesWaitForConfirmation) {
    const int pnr = person("Huber", "Eva", "w");
    auto d = open();
    d->selectPerson(pnr);
    type(d.get(), "GebDat", "1.1.2099");
    QTest::keyClick(child(d.get(), "GebDat"), Qt::Key_Tab);
    QCoreApplication::processEvents();  // the check runs after the focus has left
    EXPECT_EQ(QApplication::focusWidget(), child(d.get(), "GebDat"));
    child<QTabWidget>(d.get(), "PageControl")->setCurrentIndex(2);
    EXPECT_EQ(child<QTabWidget>(d.get(), "PageControl")->currentIndex(), 0);
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"error", "Bitte kein Datum in der Zukunft eingeben."},
                                              {"information", "Bitte zuerst Eingaben bestätigen!"}}));
    EXPECT_FALSE(child<QPushButton>(d.get(), "BitBtnStammblatt")->isVisible());  // a thing of browsing
}

TEST_F(MemberDialogTest, DisplayModeAfterTheInvoiceRun) {
    person("Huber", "Eva", "w", "a");
    // A non-zero JErstellung in PROGRAMMSTATUS puts the dialog into display mode when it opens,
    // with one information message.
    storage::updateRows(db, "PROGRAMMSTATUS", {{"JErstellung", 2026}}, "1 = 1", {});
    auto d = open();
    EXPECT_TRUE(d->displayMode());
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"information", storage::displayModeText()}}));
    EXPECT_FALSE(child<QPushButton>(d.get(), "butAnlegen")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(d.get(), "butLoeschen")->isEnabled());
    EXPECT_FALSE(child(d.get(), "Beitragsschluessel")->isEnabled());
    EXPECT_TRUE(child(d.get(), "LabelAnzeigemodus")->isVisible());
    // The master sheet changes nothing: it can be printed while nothing else can change.
    int previews = 0;
    d->showPreview = [&](const reports::ReportRequest&) { ++previews; };
    auto* stammblatt = child<QPushButton>(d.get(), "BitBtnStammblatt");
    EXPECT_TRUE(stammblatt->isEnabled());
    // The preview callback runs once, and the print leaves no transaction open.
    stammblatt->click();
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(db.inTransaction());
}

// The partner choice offers men to a woman; OK links both and confirms.
TEST_F(MemberDialogTest, PartnerChoiceLinksBothAndCancellingItUndoesTheEdit) {
    const int eva = person("Huber", "Eva", "w", "a");
    const int max = person("Maier", "Max", "m", "a");
    person("Frau", "Frida", "w", "a");
    auto d = open();
    d->selectPerson(eva);
    // A pending change is undone when the choice ends without a partner.
    type(d.get(), "Ort", "Halle");
    // whenShown runs the handler once the partner dialog appears, so the modal choice is answered
    // from inside.
    test::whenShown<TFStammMitgliedPartner>([](TFStammMitgliedPartner* p) { p->reject(); });
    click(d.get(), "BtnPartnerZuordnen");
    EXPECT_EQ(field("PERSON", "Ort", "PNr = ?", {eva}).toString(), "");

    int offered = 0;
    test::whenShown<TFStammMitgliedPartner>([&](TFStammMitgliedPartner* p) {
        offered = p->findChild<QTableView*>("DBGridPartner")->model()->rowCount();
        EXPECT_EQ(p->chosen(), max);
        p->findChild<QPushButton*>("BitBtnOK")->click();
    });
    click(d.get(), "BtnPartnerZuordnen");
    EXPECT_EQ(offered, 1);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count("PERSON", "Partner = 1"), 2);
    EXPECT_EQ(partnerOf(db, max), eva);
    EXPECT_TRUE(child<QLabel>(d.get(), "LabelPartner")->text().startsWith("Maier, Max"));
}

// "Stammblatt" prints the person shown, marked alone for the list print while the sheet is made.
TEST_F(MemberDialogTest, StammblattPrintsTheCurrentPersonAlone) {
    reports::ensureReportFiles(assoc.paths().startDir);
    const int eva = person("Huber", "Eva", "w", "a");
    person("Maier", "Max", "m", "a");
    storage::updateRows(db, "PERSON", {{"Beruf", "Gärtnerin"}}, "PNr = ?", {eva});
    auto d = open();
    d->selectPerson(eva);
    const QString pdf = QDir(assoc.paths().startDir).filePath("stammblatt.pdf");
    QList<int> marked;
    d->showPreview = [&](const reports::ReportRequest& r) {
        // The marks are read inside the callback, the only moment they are set.
        for (const storage::Row& row : db.select("SELECT PNr FROM PERSON WHERE RNr <> 0")) marked << row.toInt("PNr");
        reports::ReportEngine engine(assoc.paths().reportsDir(), ui, assoc.clock);
        EXPECT_TRUE(engine.writePdf(r, pdf));
    };
    click(d.get(), "BitBtnStammblatt");
    EXPECT_EQ(marked, QList<int>{eva});
    EXPECT_EQ(count("PERSON", "RNr <> 0"), 0);
    EXPECT_FALSE(db.inTransaction());
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains("Frau Eva Huber")) << text.toStdString();
    EXPECT_TRUE(text.contains("Gärtnerin"));
    EXPECT_TRUE(text.contains("Blatt 1 von 1"));
    EXPECT_FALSE(text.contains("Maier"));
    EXPECT_TRUE(ui.shown().empty());
}

// Tab out of "Beruf" stores the person and goes on to the status; leaving it otherwise stores it
// and leaves the page where it is.
TEST_F(MemberDialogTest, LeavingBerufStoresThePerson) {
    auto d = open();
    click(d.get(), "butAnlegen");
    type(d.get(), "Name", "Huber");
    type(d.get(), "Vorname", "Eva");
    type(d.get(), "Beruf", "Floristin");
    tabOut(d.get(), "Beruf");
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(field("PERSON", "Beruf", "Name = 'Huber'", {}).toString(), "Floristin");
    EXPECT_FALSE(child(d.get(), "butOK")->isVisible());
    EXPECT_EQ(child<QTabWidget>(d.get(), "PageControl")->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), child(d.get(), "Beitragsschluessel"));

    child<QTabWidget>(d.get(), "PageControl")->setCurrentIndex(0);
    type(d.get(), "Beruf", "Imkerin");
    child(d.get(), "Ort")->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(field("PERSON", "Beruf", "Name = 'Huber'", {}).toString(), "Imkerin");
    EXPECT_EQ(child<QTabWidget>(d.get(), "PageControl")->currentIndex(), 0);
    EXPECT_TRUE(ui.shown().empty());
}

// After an applicant's "Bemerkung" the entry asks for the next person: No stores and ends the
// entry, Yes stores and starts the next one.
TEST_F(MemberDialogTest, ApplicantsRemarkAsksForTheNextPerson) {
    const int eva = person("Huber", "Eva", "w");
    auto d = open();
    d->selectPerson(eva);
    child<QTabWidget>(d.get(), "PageControl")->setCurrentIndex(1);
    type(d.get(), "Bemerkung", "Warteliste");
    ui.answerYesNo(false);
    tabOut(d.get(), "Bemerkung");
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"confirmYesNo", kNextPerson}}));
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(field("PERSON", "Bemerkung", "PNr = ?", {eva}).toString(), "Warteliste");
    EXPECT_FALSE(child(d.get(), "butOK")->isVisible());

    type(d.get(), "Bemerkung", "Warteliste 2026");
    ui.answerYesNo(true);
    tabOut(d.get(), "Bemerkung");
    EXPECT_EQ(field("PERSON", "Bemerkung", "PNr = ?", {eva}).toString(), "Warteliste 2026");
    EXPECT_EQ(count("PERSON"), 2);
    EXPECT_NE(d->currentPerson(), eva);
    EXPECT_TRUE(child(d.get(), "butOK")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), child(d.get(), "Mitgliedsnummer"));
    EXPECT_TRUE(ui.allAnswersUsed());
}

// After a member's "Bemerkungen": a supporting member or one who has a garden is asked for the
// next person; the others are offered the free gardens, or told there are none.
TEST_F(MemberDialogTest, MembersRemarksOfferAFreeGardenThenTheNextPerson) {
    garden("12");
    garden("13");
    const int frida = person("Frank", "Frida", "w", "f");
    const int max = person("Maier", "Max", "m", "a");
    const int eva = person("Huber", "Eva", "w", "a");
    const int hugo = person("Ober", "Hugo", "m", "a");
    storage::insertRow(db, "PAECHTER", {{"MNr", max}, {"GNr", gnr("13")}});
    auto d = open();
    auto* gardens = child<QTableView>(d.get(), "DBGridGarten");

    for (int pnr : {frida, max}) {
        ui.answerYesNo(false);
        remarksThenTab(d.get(), pnr, "gut");
        EXPECT_EQ(shownAndClear(), (std::vector<Shown>{{"confirmYesNo", kNextPerson}})) << pnr;
        EXPECT_FALSE(gardens->isVisible());
        EXPECT_EQ(field("PERSON", "Text", "PNr = ?", {pnr}).toString(), "gut");
    }
    EXPECT_EQ(gardensOf(db, max), QStringList{gnr("13")});

    remarksThenTab(d.get(), eva, "neu");
    EXPECT_TRUE(ui.shown().empty());
    ASSERT_TRUE(gardens->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), gardens);
    ui.answerYesNo(false);
    QTest::keyClick(gardens, Qt::Key_Return);
    EXPECT_EQ(gardensOf(db, eva), QStringList{gnr("12")});
    EXPECT_EQ(field("PERSON", "Text", "PNr = ?", {eva}).toString(), "neu");
    EXPECT_EQ(shownAndClear(), (std::vector<Shown>{{"confirmYesNo", kNextPerson}}));

    ui.answerYesNo(false);
    remarksThenTab(d.get(), hugo, "wartet");
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"information", "Es sind keine Gärten mehr frei!"},
                                              {"confirmYesNo", kNextPerson}}));
    EXPECT_EQ(field("PERSON", "Text", "PNr = ?", {hugo}).toString(), "wartet");
    EXPECT_FALSE(db.inTransaction());
}

// The choice, the list and the count agree: on opening, after choosing, after "Anlegen".
TEST_F(MemberDialogTest, TheChoiceTheListAndTheCountAgree) {
    person("Adler", "Anna", "w", "a");
    person("Bauer", "Bernd", "m", "a");
    person("Huber", "Eva", "w");  // an applicant
    auto d = open();
    auto* box = child<QComboBox>(d.get(), "ComboBoxAuswahl");
    auto* list = child<QTableView>(d.get(), "DBGridPerson");
    auto* count = child<QLabel>(d.get(), "LabelAnzahl");
    EXPECT_EQ(box->currentText(), "Alle Personen");
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(count->text(), "Anzahl: 3");

    box->setCurrentIndex(2);
    Q_EMIT box->activated(2);
    EXPECT_EQ(box->currentText(), "Aktive Mitglieder");
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(count->text(), "Anzahl: 2");

    click(d.get(), "butAnlegen");
    EXPECT_EQ(box->currentText(), "Alle Personen");
    EXPECT_EQ(list->model()->rowCount(), 4);  // the new one among them
    click(d.get(), "butAbbrechen");
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(count->text(), "Anzahl: 3");
}

// An applicant who joins leaves the applicant list: the list changes to all persons, shows
// them selected and says so.
TEST_F(MemberDialogTest, ASavedPersonStaysInSight) {
    person("Adler", "Anna", "w");
    const int eva = person("Huber", "Eva", "w");
    auto d = open();
    auto* box = child<QComboBox>(d.get(), "ComboBoxAuswahl");
    const int applicants = box->findText("Bewerber");
    box->setCurrentIndex(applicants);
    Q_EMIT box->activated(applicants);
    d->selectPerson(eva);
    click(d.get(), "BtnEintreten");
    type(d.get(), "Eintrittsdatum", "1.2.2026");
    click(d.get(), "butOK");
    EXPECT_EQ(d->currentPerson(), eva);
    EXPECT_EQ(box->currentText(), "Alle Personen");
    auto* list = child<QTableView>(d.get(), "DBGridPerson");
    EXPECT_EQ(list->model()->index(list->currentIndex().row(), 0).data().toString(), "Huber");
    auto* hint = child<QLabel>(d.get(), "LabelHinweis");
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().contains("Huber, Eva")) << hint->text().toStdString();
    EXPECT_TRUE(hint->text().contains("Bewerber"));

    // Choosing again takes the hint away.
    Q_EMIT box->activated(0);
    EXPECT_FALSE(hint->isVisible());
}

// Dates that cannot lie ahead read a two-digit year that would as 19xx.
TEST_F(MemberDialogTest, ATwoDigitBirthYearAheadIsTheLastCentury) {
    const int eva = person("Huber", "Eva", "w");
    auto d = open();
    d->selectPerson(eva);
    type(d.get(), "GebDat", "1.2.60");
    tabOut(d.get(), "GebDat");
    EXPECT_EQ(child<QLineEdit>(d.get(), "GebDat")->text(), "01.02.1960");
    type(d.get(), "GebDat", "1.2.25");  // 2025 lies behind the clock's 1 March 2026
    tabOut(d.get(), "GebDat");
    EXPECT_EQ(child<QLineEdit>(d.get(), "GebDat")->text(), "01.02.2025");
    EXPECT_TRUE(ui.shown().empty());
    click(d.get(), "butOK");
    EXPECT_EQ(field("PERSON", "GebDat", "PNr = ?", {eva}).toString(), "01.02.2025");
}

// The mandate dialog starts from the bank data typed on the page and clears nothing it did
// not change; a new mandate carries the association's creditor identifier.
TEST_F(MemberDialogTest, TheMandateDialogKeepsTheBankData) {
    db.exec("UPDATE VEREIN SET GlaeubigerID = 'DE98ZZZ09999999999', Kurzname = 'KGV Sonnenschein'");
    const int eva = person("Huber", "Eva", "w", "a");
    auto d = open();
    d->selectPerson(eva);
    child<QTabWidget>(d.get(), "PageControl")->setCurrentIndex(2);
    auto* payment = child<QComboBox>(d.get(), "Zahlungsartschluessel");
    payment->setCurrentIndex(payment->findData("l"));
    type(d.get(), "IBAN", "DE89370400440532013000");
    type(d.get(), "BIC", "COBADEFFXXX");
    type(d.get(), "Bankname", "Commerzbank");
    int ibanWidth = 0;
    QString ibanShown;
    // The runner takes the place of running the mandate dialog, and its return value is used as
    // the dialog's result.
    d->setMandateRunner([&](QDialog& m) {
        auto* iban = m.findChild<QLineEdit*>("IBAN");
        ibanShown = iban->text();
        ibanWidth = iban->minimumWidth() - iban->fontMetrics().horizontalAdvance(iban->text());
        auto* id = m.findChild<QLineEdit*>("MandatID");
        id->setText("EVA-2026-1");
        m.findChild<QPushButton*>("BitBtnOK")->click();
        return m.result();
    });
    click(d.get(), "BtnMandat");
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(ibanShown, "DE89370400440532013000");
    EXPECT_GT(ibanWidth, 0);  // the whole IBAN fits
    EXPECT_EQ(child<QLineEdit>(d.get(), "IBAN")->text(), "DE89370400440532013000");
    EXPECT_EQ(child<QLineEdit>(d.get(), "BIC")->text(), "COBADEFFXXX");
    EXPECT_EQ(child<QLineEdit>(d.get(), "Bankname")->text(), "Commerzbank");
    EXPECT_EQ(child<QLineEdit>(d.get(), "MandatID")->text(), "EVA-2026-1");
    click(d.get(), "butOK");
    EXPECT_EQ(field("MANDAT", "IBAN", "PNr = ?", {eva}).toString(), "DE89370400440532013000");
    EXPECT_EQ(field("MANDAT", "Bankname", "PNr = ?", {eva}).toString(), "Commerzbank");
    EXPECT_EQ(field("MANDAT", "CreditorID", "PNr = ?", {eva}).toString(), "DE98ZZZ09999999999");
    EXPECT_FALSE(field("MANDAT", "CreditorName", "PNr = ?", {eva}).toString().isEmpty());
    EXPECT_EQ(field("PERSON", "Zahlungsartschluessel", "PNr = ?", {eva}).toString(), "l");
}

// The garden group names the colony's steward as such; the free-garden choice shows a good part
// of the free gardens at once, within a 1366 x 768 screen.
TEST_F(MemberDialogTest, GardenGroupNamesTheStewardAndTheChoiceShowsManyGardens) {
    for (int g = 1; g <= 30; ++g) garden(QString::number(g));
    const int max = person("Maier", "Max", "m", "a");
    const int eva = person("Huber", "Eva", "w", "a");
    // The steward comes from KOLONIE.MNr. The row is updated if colony 1 exists and inserted if
    // not, so it is there either way.
    db.exec("UPDATE KOLONIE SET MNr = ? WHERE KolonieNr = 1", {max});
    if (count("KOLONIE", "KolonieNr = 1") == 0) storage::insertRow(db, "KOLONIE", {{"KolonieNr", 1}, {"MNr", max}});
    storage::insertRow(db, "PAECHTER", {{"MNr", eva}, {"GNr", gnr("1")}});
    syncAllTenantFlags(db);
    auto d = open();
    d->selectPerson(eva);
    child<QTabWidget>(d.get(), "PageControl")->setCurrentIndex(1);
    EXPECT_EQ(child<QLabel>(d.get(), "LabelObmann")->text(), "Obmann: Maier, Max");

    d->selectPerson(max);  // no garden yet: the choice opens
    click(d.get(), "BtnGartenAendern");
    auto* gardens = child<QTableView>(d.get(), "DBGridGarten");
    ASSERT_TRUE(gardens->isVisible());
    QCoreApplication::processEvents();
    // Visible rows are the viewport height divided by the row height, and at least 8 of the 29
    // free gardens must show. The dialog must fit 768 pixels less 40 for a panel, and its minimum
    // size hint must leave a further 30.
    const int rows = gardens->viewport()->height() / gardens->verticalHeader()->defaultSectionSize();
    EXPECT_GE(rows, 8);
    EXPECT_LE(d->frameGeometry().height(), 768 - 40);  // a panel at the screen's edge
    EXPECT_LE(d->minimumSizeHint().height(), 768 - 40 - 30);
}

// The mandate dialog's captions stand in one column, and a direct debit without a reference
// gets one proposed that the checks accept and no other mandate holds.
TEST_F(MemberDialogTest, TheMandateDialogLinesUpAndProposesAReference) {
    const int eva = person("Huber", "Eva", "w", "a");
    const int max = person("Maier", "Max", "m", "a");
    const QString own = QStringLiteral("PLV70-%1-2026").arg(eva);
    auto taken = mandateFor(db, assoc.clock, max, 2026);
    taken.MandatID = own;  // someone holds the first choice already
    taken.IBAN = "DE89370400440532013000";
    taken.BIC = "COBADEFFXXX";
    ASSERT_TRUE(saveMandate(app, taken));
    storage::updateRows(db, "PERSON", {{"Zahlungsartschluessel", "l"}}, "PNr = ?", {eva});

    TFStammMitgliedMandat dialog(app, eva, 2026);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    std::set<int> fieldColumn;
    for (const char* f : {"Jahr", "Name", "Vorname", "Zahlungsartschluessel", "MandatID", "MandatDatum", "IBAN", "BIC", "Bankname"})
        fieldColumn.insert(child(&dialog, f)->mapTo(&dialog, QPoint(0, 0)).x());
    EXPECT_EQ(fieldColumn.size(), 1u);

    EXPECT_EQ(dialog.value("MandatID").toString(), own + "-2");
    EXPECT_LE(own.size() + 2, 35);
    type(&dialog, "IBAN", "DE02120300000000202051");
    type(&dialog, "BIC", "BYLADEM1001");
    click(&dialog, "BitBtnOK");
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(field("MANDAT", "MandatID", "PNr = ?", {eva}).toString(), own + "-2");

    // Paying by transfer needs no reference: none is made up.
    const int hugo = person("Ober", "Hugo", "m", "a");
    storage::updateRows(db, "PERSON", {{"Zahlungsartschluessel", "u"}}, "PNr = ?", {hugo});
    TFStammMitgliedMandat transfer(app, hugo, 2026);
    EXPECT_EQ(transfer.value("MandatID").toString(), "");
}

// The search finds by name, else by first name.
TEST_F(MemberDialogTest, SearchFindsByNameOrFirstName) {
    person("Adler", "Anna", "w");
    const int felix = person("Fischer", "Felix");
    const int bauer = person("Bauer", "Berta", "w");
    auto d = open();
    const std::pair<const char*, int> cases[] = {{"Felix", felix}, {"bau", bauer}, {"Fis", felix}};
    // The field is cleared before each search. An exact first name finds by first name, and a
    // lower-case or partial prefix finds by name.
    for (const auto& [typed, pnr] : cases) {
        auto* search = child<QLineEdit>(d.get(), "EditSuche");
        search->setFocus();
        search->clear();
        QTest::keyClicks(search, QString::fromUtf8(typed));
        EXPECT_EQ(d->currentPerson(), pnr) << typed;
    }
}

}  // namespace
