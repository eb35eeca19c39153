// The garden, colony and association dialogs driven as a user drives them: focus moves, typing,
// clicks. The rules themselves are tested in garden_test, colony_test and verein_test.
#include "widgets/kit.h"
#include "garden_fixture.h"
#include "masterdata/association_record.h"
#include "masterdata/colonies.h"
#include "masterdata/ui/colony_dialog.h"
#include "masterdata/ui/garden_dialog.h"
#include "masterdata/ui/verein_dialog.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"
#include "storage/program_status.h"
#include "support/dialog_driver.h"
#include "support/pdf_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace plvx;
using namespace plvx::masterdata;

namespace {

using Shown = ScriptedInteraction::Shown;
using test::child;
using test::focus;
using test::type;

class GardenDialogTest : public test::GardenTest {
protected:
    // Makes sure a GUI application exists before any widget is created.
    GardenDialogTest() { test::guiApp(); }

    template <typename D>
    std::unique_ptr<D> open() {
        return test::showDialog<D>(app);
    }
    // Tab out of the focused field and let the deferred checks and their follow-ups run.
    static void tab() {
        // If focus changes during the checks, later key clicks go to the new focus widget, which
        // is why the tests use focusName after each tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // Returns an empty string when no widget has focus, so a comparison fails instead of
    // dereferencing null.
    static QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
};

TEST_F(GardenDialogTest, CreateAGardenWithTheKeyboardAndOpenTheNextOne) {
    auto d = open<TFStammGartenPflegen>();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Stammdaten Gärten"));
    EXPECT_FALSE(d->dataPanel()->isEnabled());  // no garden yet
    // "Anlegen" shows the number field and puts the focus in it.
    d->state().anlegen()->click();
    EXPECT_TRUE(d->numberEdit()->isVisible());
    EXPECT_EQ(focusName(), QStringLiteral("GartenNr"));

    // An empty number keeps the focus.
    tab();
    EXPECT_EQ(ui.texts("information"), QStringList{"Bitte die Gartennummer eingeben!"});
    EXPECT_EQ(focusName(), QStringLiteral("GartenNr"));
    // "12ab" is shortened to "12a", the number field hides again, and focus moves on to the
    // colony.
    QTest::keyClicks(d->numberEdit(), QStringLiteral("12ab"));
    tab();
    EXPECT_FALSE(d->numberEdit()->isVisible());
    EXPECT_EQ(d->designation()->text(), QStringLiteral("12a"));
    EXPECT_EQ(focusName(), QStringLiteral("Kolonie"));

    // Tab in "Fläche" before the colony: back to "Kolonie Nr.".
    ui.clearRecord();
    // Area typed before a colony number is refused: the information appears and focus returns to
    // "Kolonie".
    type(d.get(), "Flaeche", "412,5");
    tab();
    EXPECT_EQ(ui.texts("information"), QStringList{"Kolonienummer eingeben!"});
    EXPECT_EQ(focusName(), QStringLiteral("Kolonie"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
    tab();
    EXPECT_EQ(focusName(), QStringLiteral("Flaeche"));
    tab();
    EXPECT_EQ(focusName(), QStringLiteral("Pachtpreis"));
    // Down selects the second entry of the combo box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // "Pachtpreis 2"

    auto* publicCharges = child<QComboBox>(d.get(), "GBerechnung");
    focus(publicCharges);
    // Choosing "pauschal" swaps the visible field from Grundflaeche to GrundPauschal.
    QTest::keyClick(publicCharges, Qt::Key_Down);  // "pauschal"
    EXPECT_TRUE(child(d.get(), "GrundPauschal")->isVisible());
    EXPECT_FALSE(child(d.get(), "Grundflaeche")->isVisible());

    // Leaving the last charge field posts the garden and asks for the next one: Yes opens it.
    ui.clearRecord();
    ui.answerYesNo(true);
    // "25" is stored as 2500 cents. Leaving this field saves the garden before the question, so
    // cancelling the next new record keeps "12a".
    type(d.get(), "GrundPauschal", "25");
    tab();
    // The question text contains a literal "\n\r".
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"confirmYesNo", "Möchten Sie noch \n\reinen Datensatz eingeben"}}));
    EXPECT_TRUE(d->state().isNew());
    EXPECT_EQ(focusName(), QStringLiteral("GartenNr"));
    d->state().abbrechen()->click();
    EXPECT_FALSE(d->state().editing());
    EXPECT_FALSE(db.inTransaction());
    // In the keys used here, the number is zero-padded to nine digits and followed by its
    // one-character suffix, or a space when there is none: "12a" becomes "000000012a" and "8"
    // becomes "000000008 ".
    const auto g = loadGarden(db, QStringLiteral("000000012a"));
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->Kolonie, 3);
    EXPECT_EQ(g->Flaeche, 412.5);
    EXPECT_EQ(g->Pachtpreis, 2);
    EXPECT_EQ(g->GBerechnung, QStringLiteral("p"));
    EXPECT_EQ(g->GrundPauschal, Money::fromCents(2500));
    EXPECT_EQ(d->currentGarden(), QStringLiteral("000000012a"));
}

TEST_F(GardenDialogTest, ChangeCancelAndDeleteWithItsRefusal) {
    const QString seven = garden("7", 1, 300);
    garden("8", 1, 300);
    tenancy(1, seven);
    auto d = open<TFStammGartenPflegen>();
    EXPECT_EQ(d->currentGarden(), seven);

    // Typing in a field starts editing and disables the garden list.
    type(d.get(), "Flaeche", "333");
    EXPECT_TRUE(d->state().editing());
    EXPECT_FALSE(d->gardenView()->isEnabled());
    // A click in the tenant list while changing is refused.
    person(1, QStringLiteral("Huber"), QStringLiteral("Eva"));
    // While editing, both a click in the tenant list and typing in the name search give the same
    // refusal.
    d->tenantView()->clicked(QModelIndex());
    QTest::keyClicks(d->nameSearch(), QStringLiteral("H"));
    EXPECT_EQ(ui.texts("information"), QStringList{"Bitte erst die Änderung beenden!"});
    // "Abbrechen" restores both the field and the stored area.
    d->state().abbrechen()->click();
    EXPECT_EQ(child<QLineEdit>(d.get(), "Flaeche")->text(), QStringLiteral("300"));
    EXPECT_EQ(loadGarden(db, seven)->Flaeche, 300);

    type(d.get(), "Flaeche", "333");
    d->state().ok()->click();
    EXPECT_EQ(loadGarden(db, seven)->Flaeche, 333);

    ui.clearRecord();
    // The garden with a tenancy cannot be deleted. After confirming, the tenant-free garden 8 is
    // deleted and the selection returns to garden 7.
    d->state().loeschen()->click();
    EXPECT_EQ(ui.texts("error"), QStringList{"Garten ist Pächter zugeordnet, löschen nicht möglich!"});
    d->selectGarden(QStringLiteral("000000008 "));
    ui.answerOkCancel(true);
    d->state().loeschen()->click();
    EXPECT_FALSE(loadGarden(db, QStringLiteral("000000008 ")).has_value());
    EXPECT_EQ(d->currentGarden(), seven);
}

TEST_F(GardenDialogTest, TheNameFieldFindsTheTenantsGarden) {
    const QString twelve = garden("12");
    garden("13");
    person(1, QStringLiteral("Bauer"), QStringLiteral("Eva"), QStringLiteral("e"));
    person(2, QStringLiteral("Müller"), QStringLiteral("Jan"));
    tenancy(2, twelve);
    auto d = open<TFStammGartenPflegen>();
    d->selectGarden(QStringLiteral("000000013 "));
    focus(d->nameSearch());
    // Typing "Mu" finds the tenant Müller and selects his garden.
    QTest::keyClicks(d->nameSearch(), QStringLiteral("Mu"));
    EXPECT_EQ(d->currentGarden(), twelve);
    EXPECT_EQ(child<QLabel>(d.get(), "Paechtername")->text(), QStringLiteral("Müller, Jan"));
    d->nameSearch()->clear();
    // "B" matches Bauer, who holds no tenancy, so only the information appears and the selection
    // stays.
    QTest::keyClicks(d->nameSearch(), QStringLiteral("B"));
    EXPECT_EQ(ui.texts("information"), QStringList{"keine Garten Nr. , weil Partner vom Pächter"});
    EXPECT_EQ(d->currentGarden(), twelve);
}

TEST_F(GardenDialogTest, DisplayModeShowsOnly) {
    garden("7");
    // Display mode is entered before the dialog opens. The dialog announces it and leaves data,
    // "Anlegen" and "Löschen" disabled.
    enterDisplayMode();
    auto d = open<TFStammGartenPflegen>();
    EXPECT_EQ(ui.texts("information"), QStringList{storage::displayModeText()});
    EXPECT_FALSE(d->dataPanel()->isEnabled());
    EXPECT_FALSE(d->state().anlegen()->isEnabled());
    EXPECT_FALSE(d->state().loeschen()->isEnabled());
}

TEST_F(GardenDialogTest, ColonyTargetsRunThroughTheColoniesAndRecalculate) {
    garden("1", 2, 1200);
    garden("2", 2, 1300);
    garden("3", 2, 2400);
    garden("4", 5, 100);
    auto d = open<TFStammKolonie>();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Stammdaten Kolonie"));
    // Opening the dialog creates a KOLONIE row for each colony number used by the gardens (2 and
    // 5) and starts at colony 2.
    EXPECT_EQ(count("KOLONIE"), 2);  // created on opening
    EXPECT_EQ(d->currentColony(), 2);

    d->editButton()->click();
    EXPECT_EQ(focusName(), QStringLiteral("Text"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Am Anger"));
    type(d.get(), "QMSoll", "5000");
    // Leaving QMSoll saves the colony and moves on to the next one, colony 5, with focus back on
    // "Text".
    tab();
    EXPECT_EQ(d->currentColony(), 5);
    EXPECT_EQ(focusName(), QStringLiteral("Text"));
    type(d.get(), "QMSoll", "100");
    tab();
    // After the last colony: back to the first, the information, the recalculation.
    EXPECT_EQ(ui.texts("information"), QStringList{"Fertig alle Kolonien bearbeitet"});
    EXPECT_EQ(d->currentColony(), 2);
    // Colony 2 recalculates as 1200 + 1300 + 2400 = 4900 against 5000, giving Differenz 100 over
    // three gardens. BerDatum comes from the association's clock.
    EXPECT_EQ(d->shown("QMSumme")->text(), QStringLiteral("4900"));
    EXPECT_EQ(d->shown("Differenz")->text(), QStringLiteral("100"));
    EXPECT_EQ(d->shown("Gaerten")->text(), QStringLiteral("3"));
    EXPECT_EQ(d->shown("BerDatum")->text(), QStringLiteral("01.03.2026"));
    EXPECT_FALSE(db.inTransaction());

    // A later change is undone by "Abbrechen".
    type(d.get(), "Text", "Anger");
    // A change made after the recalculation is rolled back, and no transaction stays open.
    d->cancelButton()->click();
    EXPECT_EQ(loadColony(db, 2)->Text, QStringLiteral("Am Anger"));
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(GardenDialogTest, ColonyOkCommitsTheEdit) {
    garden("1", 1, 300);
    auto d = open<TFStammKolonie>();
    // Typing opens a transaction, and OK commits it.
    type(d.get(), "Text", "Nord");
    EXPECT_TRUE(db.inTransaction());
    d->okButton()->click();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(loadColony(db, 1)->Text, QStringLiteral("Nord"));
}

TEST_F(GardenDialogTest, VereinChecksBankDataWhereItIsLeftAndAsksOnClosing) {
    auto d = open<TFStammVereinPflegen>();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Stammdaten Verein"));
    // An IBAN with spaces is refused where it is left, and focus stays in the field. The
    // lower-case form is accepted and shown in upper case.
    type(d.get(), "IBAN", "DE89 3704 0044 0532 0130 00");
    tab();
    EXPECT_EQ(ui.texts("information"), QStringList{"Die IBAN darf ab der dritten Stelle nur Zahlen enthalten."});
    EXPECT_EQ(focusName(), QStringLiteral("IBAN"));
    type(d.get(), "IBAN", "de89370400440532013000");
    tab();
    EXPECT_EQ(child<QLineEdit>(d.get(), "IBAN")->text(), QStringLiteral("DE89370400440532013000"));
    // The creditor identifier is also upper-cased when the field is left.
    type(d.get(), "GlaeubigerID", "de98zzz09999999999");
    tab();
    EXPECT_EQ(child<QLineEdit>(d.get(), "GlaeubigerID")->text(), QStringLiteral("DE98ZZZ09999999999"));
    type(d.get(), "Ort", "Leipzig");

    // Closing the window with these changes: the question, and Yes saves them.
    ui.clearRecord();
    ui.answerYesNo(true);
    // Closing with unsaved changes asks the question, and the Yes prepared above stores all three
    // fields.
    d->close();
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"confirmYesNo", "Wollen Sie die Änderungen speichern?"}}));
    const AssociationRecord stored = loadAssociationRecord(db);
    EXPECT_EQ(stored.IBAN, QStringLiteral("DE89370400440532013000"));
    EXPECT_EQ(stored.GlaeubigerID, QStringLiteral("DE98ZZZ09999999999"));
    EXPECT_EQ(stored.Ort, QStringLiteral("Leipzig"));

    // "Abbrechen" discards without a question.
    ui.clearRecord();
    auto again = open<TFStammVereinPflegen>();
    type(again.get(), "Ort", "Halle");
    again->cancelButton()->click();
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(loadAssociationRecord(db).Ort, QStringLiteral("Leipzig"));
}

// The lists behind the garden dialog's "Übersicht" and the colony dialog's "Gärten" and
// "Übersicht", drawn as PDF and read back.
TEST_F(GardenDialogTest, GardenAndColonyListsPrint) {
    // The report files are placed in the start directory before any engine reads them.
    reports::ensureReportFiles(assoc.paths().startDir);
    db.exec("UPDATE VEREIN SET Name = 'KGV Sonnenschein'");
    person(1, "Huber", "Eva");
    person(2, "Özdemir", "Ayşe");
    const QString g7 = garden("7", 1, 300);
    garden("12a", 1, 412.5);
    const QString g3 = garden("3", 2, 250);
    tenancy(1, g7);
    tenancy(2, g3);
    createMissingColonies(app);
    ASSERT_TRUE(saveColony(app, 1, "Am Anger", 1000));
    ASSERT_TRUE(saveColony(app, 2, "Seeblick", 0));
    // Member 2 becomes the colony's contact, and Özdemir, Ayşe appears in the overview line of
    // colony 1.
    db.exec("UPDATE KOLONIE SET MNr = 2 WHERE KolonieNr = 1");
    ASSERT_TRUE(recalculateColonies(app));

    std::vector<QStringList> printed;  // the lines of each list
    // Replaces the preview: each request is written to its own numbered PDF (liste0.pdf,
    // liste1.pdf, …), and its text is stored as lines in call order.
    const auto capture = [&](const reports::ReportRequest& r) {
        const QString pdf = QDir(assoc.paths().startDir).filePath(QStringLiteral("liste%1.pdf").arg(printed.size()));
        reports::ReportEngine engine(assoc.paths().reportsDir(), ui, assoc.clock);
        ASSERT_TRUE(engine.writePdf(r, pdf)) << ui.texts("error").join(u'\n').toStdString();
        printed.push_back(test::squeezedLines(test::pdfText(pdf)));
    };
    {
        // Each dialog lives only inside its own block, so it is destroyed before the next one
        // opens.
        auto d = open<TFStammGartenPflegen>();
        d->showPreview = capture;
        ASSERT_TRUE(d->overviewButton()->isEnabled());
        const QList<QAction*> lists = d->overviewButton()->menu()->actions();
        ASSERT_EQ(lists.size(), 2);
        // Menu entry 0 is the list of all gardens and entry 1 the list of free gardens; two
        // entries are asserted above.
        lists[0]->trigger();  // "alle Gärten"
        lists[1]->trigger();  // "freie Gärten"
    }
    {
        auto d = open<TFStammKolonie>();
        d->showPreview = capture;
        d->selectColony(1);
        d->gardensButton()->click();
        d->overviewButton()->click();
    }
    // Four lists: all gardens, free gardens, colony 1's gardens, and the colony overview.
    ASSERT_EQ(printed.size(), 4u);
    const auto has = [](const QStringList& lines, const QString& line) { return lines.contains(line); };

    const QStringList& all = printed[0];
    EXPECT_TRUE(has(all, "KGV Sonnenschein")) << all.join(u'\n').toStdString();
    EXPECT_TRUE(has(all, "Gärten"));
    EXPECT_TRUE(has(all, "Garten Kolonie Fläche m² Pachtpr. Pächter"));
    EXPECT_TRUE(has(all, "7 1 Am Anger 300 1 Huber, Eva"));
    EXPECT_TRUE(has(all, "12a 1 Am Anger 412,5 1"));
    EXPECT_TRUE(has(all, "3 2 Seeblick 250 1 Özdemir, Ayşe"));
    // 300 + 412,5 + 250 = 962,5 m² over three gardens.
    EXPECT_TRUE(has(all, "Anzahl Gärten: 3 962,5"));

    const QStringList& free = printed[1];
    EXPECT_TRUE(has(free, "Freie Gärten")) << free.join(u'\n').toStdString();
    // Only 12a has no tenancy, so it is the only free garden.
    EXPECT_TRUE(has(free, "12a 1 Am Anger 412,5 1"));
    EXPECT_TRUE(has(free, "Anzahl Gärten: 1 412,5"));
    EXPECT_FALSE(free.join(u'\n').contains("Huber"));

    const QStringList& colony = printed[2];
    EXPECT_TRUE(has(colony, "Gärten der Kolonie 1(Am Anger)")) << colony.join(u'\n').toStdString();
    EXPECT_TRUE(has(colony, "7 1 Am Anger 300 1 Huber, Eva"));
    // Colony 1 holds 7 and 12a: 300 + 412,5 = 712,5.
    EXPECT_TRUE(has(colony, "Anzahl Gärten: 2 712,5"));
    EXPECT_FALSE(colony.join(u'\n').contains("Seeblick"));

    const QStringList& overview = printed[3];
    EXPECT_TRUE(has(overview, "Übersicht Kolonien")) << overview.join(u'\n').toStdString();
    // Colony 1's target of 1.000 minus 712,5 leaves 287,5. Colony 2's target of 0 minus 250 gives
    // -250. The totals are 3 gardens, 1.000, 962,5 and 37,5.
    EXPECT_TRUE(has(overview, "1 Am Anger Özdemir, Ayşe 2 1.000 712,5 287,5 01.03.2026"));
    EXPECT_TRUE(has(overview, "2 Seeblick 1 0 250 -250 01.03.2026"));
    EXPECT_TRUE(has(overview, "Anzahl Kolonien: 2 3 1.000 962,5 37,5"));
    // Printing must not have shown any message.
    EXPECT_TRUE(ui.shown().empty());
}

}  // namespace
