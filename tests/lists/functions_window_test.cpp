// The functions window: catalogues with allocated numbers, entries still held are kept, the
// stewards and the board edited in one transaction that "OK" keeps and closing asks about once;
// and the special lists it opens.
#include "lists/ui/functions_window.h"
#include "lists/ui/special_list_dialog.h"
#include "storage/row_writer.h"
#include "support/gui_app.h"
#include "support/test_support.h"
#include "widgets/query_model.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace plvx;
using namespace plvx::lists;
using storage::insertRow;
using Group = lists::ui::TfrFunktion::Group;

namespace {

class FunctionsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApp();
        // Each table is emptied first, so every test below sees only the rows inserted here,
        // whatever the association brought along.
        for (const char* t : {"KOLONIE", "SONDERFUNKTION", "FUNKTIONSTRAEGER", "AUSZEICHNUNG", "AUSZEICHNUNGSTRAEGER", "VORSTAND"})
            db.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        // Persons 1 and 2 are undeleted members. Person 3 is deleted and person 4 is not a member,
        // so the steward choices later list only Adler and Berg.
        person(1, "Berg", "Bea");
        person(2, "Adler", "Anton");
        person(3, "Zorn", "Zoe", {{"Geloescht", true}});
        person(4, "Gast", "Gerd", {{"Mitglied", false}});
        // Colony 1 has Berg as its steward and colony 2 has none; the closing test gives colony 2
        // a steward and checks whether it was kept.
        insertRow(db, "KOLONIE", {{"KolonieNr", 1}, {"Text", "Nord"}, {"MNr", 1}});
        insertRow(db, "KOLONIE", {{"KolonieNr", 2}, {"Text", "Süd"}});
        insertRow(db, "SONDERFUNKTION", {{"Nr", 1}, {"Bezeichnung", "Kassenprüfer"}});
        // Berg holds special function 1, so deleting "Kassenprüfer" must be refused.
        insertRow(db, "FUNKTIONSTRAEGER", {{"PNr", 1}, {"Funktion", 1}});
        insertRow(db, "AUSZEICHNUNG", {{"Nr", 1}, {"Bezeichnung", "Ehrennadel"}});
        // The gap between 1 and 7 shows how new numbers are allocated: the next award gets 8, one
        // past the highest, not 3 for the row count.
        insertRow(db, "AUSZEICHNUNG", {{"Nr", 7}, {"Bezeichnung", "Goldene Nadel"}});
        // Both members hold award 1, so the refusal names "2 Mitgliedern"; each MITGLIED row also
        // carries the Auszeichnung flag.
        for (int pnr : {1, 2}) {
            insertRow(db, "MITGLIED", {{"MNr", pnr}, {"Auszeichnung", true}});
            insertRow(db, "AUSZEICHNUNGSTRAEGER", {{"PNr", pnr}, {"Auszeichnung", 1}});
        }
        // The board ranks 1 and 2 make nextBoardRank answer 3.
        insertRow(db, "VORSTAND", {{"RangNr", 1}, {"Aufgabe", "Vorsitzender"}, {"MNr", 1}});
        insertRow(db, "VORSTAND", {{"RangNr", 2}, {"Aufgabe", "Kassierer"}, {"MNr", 2}});
    }
    // Fills in Mitglied (true) and Geloescht (false) only when `more` does not give them, then
    // appends `more`. For example, person(3, …, {{"Geloescht", true}}) gets Mitglied true from the
    // defaults and Geloescht true from `more`, with no duplicate key.
    void person(int pnr, const char* name, const char* vorname, storage::Values more = {}) {
        storage::Values v{{"PNr", pnr}, {"Name", name}, {"Vorname", vorname}};
        for (const char* flag : {"Mitglied", "Geloescht"}) {
            const auto given = std::find_if(more.begin(), more.end(), [&](const auto& m) { return m.first == flag; });
            if (given == more.end()) v.push_back({flag, QString::fromLatin1(flag) == u"Mitglied"});
        }
        v.insert(v.end(), more.begin(), more.end());
        insertRow(db, "PERSON", v);
    }
    // The first column of every row the query returns, as text, in the query's order.
    QStringList column(const QString& sql) {
        QStringList out;
        for (const auto& r : db.select(sql)) out << r.value(0).toString();
        return out;
    }
    // Makes the cell with exactly this text current. The assertion only leaves this helper, so a
    // missing text fails the test but does not stop the caller.
    static void selectText(QTableWidget* grid, const QString& text) {
        const auto found = grid->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        grid->setCurrentItem(found.front());
    }
    // Every entry of the combo in order, including an empty first entry where the combo has one.
    static QStringList items(const QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    }

    // `a` must stay declared before `db` and `app`, because both are initialised from it.
    test::TestAssociation a;
    storage::Database& db = a.db();
    AppContext app = a.app();
};

TEST_F(FunctionsWindowTest, InsertsWithAllocatedNumbersAndKeepsEntriesStillHeld) {
    lists::ui::TwFunktionen w(app);
    EXPECT_EQ(w.windowTitle(), "PLV-Funktionen");
    EXPECT_EQ(w.frame()->title(), "Funktionen");
    lists::ui::TfrFunktion& f = *w.frame();

    // "Einfügen" adds a row and makes it current, and the text typed there is stored at once. The
    // SELECTs show special function 2 after 1 and award 8 after 7.
    f.button(Group::Sonderfunktion, "Einfügen")->click();
    f.grid(Group::Sonderfunktion)->currentItem()->setText("Schriftführer");
    f.button(Group::Auszeichnung, "Einfügen")->click();
    f.grid(Group::Auszeichnung)->currentItem()->setText("Ehrenmitglied");
    EXPECT_EQ(column("SELECT Nr || ' ' || Bezeichnung FROM SONDERFUNKTION ORDER BY Nr"),
              (QStringList{"1 Kassenprüfer", "2 Schriftführer"}));
    EXPECT_EQ(column("SELECT Nr || ' ' || Bezeichnung FROM AUSZEICHNUNG ORDER BY Nr"),
              (QStringList{"1 Ehrennadel", "7 Goldene Nadel", "8 Ehrenmitglied"}));

    // held: refused without a question, the holders keep their entry
    selectText(f.grid(Group::Sonderfunktion), "Kassenprüfer");
    f.button(Group::Sonderfunktion, "Löschen")->click();
    selectText(f.grid(Group::Auszeichnung), "Ehrennadel");
    f.button(Group::Auszeichnung, "Löschen")->click();
    // The special-function refusal gives no count, while the award refusal counts the holders of
    // award 1, which is two.
    EXPECT_EQ(a.ui.texts("error"), (QStringList{"Diese Sonderfunktion ist noch Mitgliedern zugeordnet\n\rLöschen ist nicht möglich!",
                                                "Diese Auszeichnung ist noch 2 Mitgliedern zugeordnet\n\rLöschen ist nicht möglich!"}));
    // A refused deletion shows no confirmation, and award 1 is still in the table.
    EXPECT_TRUE(a.ui.texts("confirmOkCancel").isEmpty());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM AUSZEICHNUNG WHERE Nr = 1").toInt(), 1);

    // not held: asked, then gone
    selectText(f.grid(Group::Auszeichnung), "Goldene Nadel");
    // The answer is queued before the click, so the confirmation the click opens takes it.
    a.ui.answerOkCancel(true);
    f.button(Group::Auszeichnung, "Löschen")->click();
    EXPECT_EQ(a.ui.texts("confirmOkCancel"), QStringList{"Wollen Sie die Auszeichnung wirklich löschen?"});
    // Ehrennadel and Ehrenmitglied are left.
    EXPECT_EQ(f.grid(Group::Auszeichnung)->rowCount(), 2);

    // "OK" of a group keeps everything typed in the window
    f.button(Group::Auszeichnung, "OK")->click();
    // The "OK" of the award group ends the transaction, and the special-function text typed
    // earlier is kept along with it.
    EXPECT_FALSE(db.inTransaction());
    EXPECT_FALSE(f.hasChanges());
    EXPECT_EQ(column("SELECT Nr FROM AUSZEICHNUNG ORDER BY Nr"), (QStringList{"1", "8"}));
    EXPECT_EQ(column("SELECT Bezeichnung FROM SONDERFUNKTION WHERE Nr = 2"), QStringList{"Schriftführer"});

    // the last special function deleted: "Löschen" goes off
    db.exec("DELETE FROM FUNKTIONSTRAEGER");
    for (int i = 0; i < 2; ++i) {
        a.ui.answerOkCancel(true);
        f.button(Group::Sonderfunktion, "Löschen")->click();
    }
    EXPECT_EQ(f.grid(Group::Sonderfunktion)->rowCount(), 0);
    // An empty grid leaves nothing to delete, so the button is disabled.
    EXPECT_FALSE(f.button(Group::Sonderfunktion, "Löschen")->isEnabled());
    // "Abbrechen" undoes the two deletions made since the "OK", bringing both rows back.
    f.button(Group::Sonderfunktion, "Abbrechen")->click();
    EXPECT_EQ(f.grid(Group::Sonderfunktion)->rowCount(), 2);
    // All three queued answers were consumed, so no confirmation was skipped.
    EXPECT_TRUE(a.ui.allAnswersUsed());
}

TEST_F(FunctionsWindowTest, ClosingWithAChangedStewardAsksOnceYesKeepsNoUndoes) {
    // The same edits are closed once with "no" and once with "yes", each in a fresh window.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "yes" : "no");
        a.ui.clearRecord();
        lists::ui::TwFunktionen w(app);
        lists::ui::TfrFunktion& f = *w.frame();
        // Row 1 of the steward grid is colony 2, which has no steward yet.
        QComboBox* south = f.personChoice(Group::Obmann, 1);
        ASSERT_TRUE(south);
        // members not deleted, by name
        EXPECT_EQ(items(south), (QStringList{"", "Adler, Anton", "Berg, Bea"}));
        EXPECT_EQ(f.personChoice(Group::Obmann, 0)->currentText(), "Berg, Bea");
        south->setCurrentIndex(south->findText("Adler, Anton"));
        f.grid(Group::Vorstand)->item(1, 1)->setText("Kassenwart");
        // The edits are held in an open transaction until the window is closed or confirmed.
        EXPECT_TRUE(db.inTransaction());

        // Closing asks exactly once. "Yes" commits, giving colony 2 steward 2, while "no" rolls
        // back to no steward and "Kassierer"; either way no transaction stays open.
        a.ui.answerYesNo(keep);
        w.reject();
        EXPECT_EQ(a.ui.texts("confirmYesNo"), QStringList{"Wollen Sie die Änderungen speichern?"});
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(db.scalar("SELECT coalesce(MNr, 0) FROM KOLONIE WHERE KolonieNr = 2").toInt(), keep ? 2 : 0);
        EXPECT_EQ(column("SELECT Aufgabe FROM VORSTAND ORDER BY RangNr"),
                  (QStringList{"Vorsitzender", keep ? "Kassenwart" : "Kassierer"}));
    }
    // nothing changed: no question
    a.ui.clearRecord();
    lists::ui::TwFunktionen w(app);
    w.reject();
    EXPECT_TRUE(a.ui.shown().empty());
}

TEST_F(FunctionsWindowTest, BoardRowsAreDeletedWithoutQuestionAndAddedInTheEmptyLastRow) {
    lists::ui::TwFunktionen w(app);
    lists::ui::TfrFunktion& f = *w.frame();
    QTableWidget* board = f.grid(Group::Vorstand);
    ASSERT_EQ(board->rowCount(), 3);  // two members and the empty row
    EXPECT_EQ(f.personChoice(Group::Vorstand, 0)->currentText(), "Berg, Bea");

    // Deleting a board row asks nothing and writes at once, so only Kassierer remains.
    board->setCurrentCell(0, 1);
    f.button(Group::Vorstand, "Löschen")->click();
    EXPECT_TRUE(a.ui.shown().empty());
    EXPECT_EQ(column("SELECT Aufgabe FROM VORSTAND"), QStringList{"Kassierer"});

    // After the deletion row 1 is the empty last row. Typing a task there adds a board row, and
    // events are processed before its member choice is fetched.
    board->item(1, 1)->setText("Beisitzer");
    QCoreApplication::processEvents();
    QComboBox* member = f.personChoice(Group::Vorstand, 1);
    member->setCurrentIndex(member->findText("Berg, Bea"));
    // a rank typed moves the row
    board->item(1, 0)->setData(Qt::EditRole, 0);
    QCoreApplication::processEvents();
    // Rank 0 moves the new row ahead of rank 2, and a new empty row keeps the count at three.
    EXPECT_EQ(board->rowCount(), 3);
    EXPECT_EQ(board->item(0, 1)->text(), "Beisitzer");

    // The new row is stored with rank 0 and member 1 alongside the untouched rank 2.
    f.button(Group::Vorstand, "OK")->click();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(column("SELECT RangNr || ' ' || Aufgabe || ' ' || MNr FROM VORSTAND ORDER BY RangNr"),
              (QStringList{"0 Beisitzer 1", "2 Kassierer 2"}));

    // the steward's "Löschen" empties the colony's steward and keeps it at once
    f.grid(Group::Obmann)->setCurrentCell(0, 0);
    f.button(Group::Obmann, "Löschen")->click();
    // The steward is cleared and committed without waiting for "OK".
    EXPECT_FALSE(db.inTransaction());
    EXPECT_TRUE(db.scalar("SELECT MNr FROM KOLONIE WHERE KolonieNr = 1").isNull());
}

// boardRank trims spaces and accepts whole numbers from 0 to 32767, with empty text meaning 0.
// Anything else yields no rank and one error, so "-1", "32768" and "2,5" are refused alike.
TEST_F(FunctionsWindowTest, BoardRanksTypedAndTheRankOfARowAddedWithoutOne) {
    struct Case {
        const char* typed;
        std::optional<int> rank;
    };
    for (const Case& c : {Case{"", 0}, Case{" 3 ", 3}, Case{"0", 0}, Case{"32767", 32767}, Case{"x", std::nullopt},
                          Case{"-1", std::nullopt}, Case{"32768", std::nullopt}, Case{"2,5", std::nullopt}}) {
        SCOPED_TRACE(c.typed);
        a.ui.clearRecord();
        EXPECT_EQ(lists::boardRank(QString::fromUtf8(c.typed), a.ui), c.rank);
        // Exactly one error per refused input and none for an accepted one.
        EXPECT_EQ(a.ui.texts("error").size(), c.rank ? 0 : 1);
    }
    // The record is cleared every pass, so only the last refusal, "2,5", remains.
    EXPECT_EQ(a.ui.texts("error"), QStringList{"'2,5' ist keine gültige Reihenfolge!"});
    // One past the highest rank, so 2 gives 3, and an empty board gives 1.
    EXPECT_EQ(lists::nextBoardRank(db), 3);  // after the ranks 1 and 2
    db.exec("DELETE FROM VORSTAND");
    EXPECT_EQ(lists::nextBoardRank(db), 1);
}

TEST_F(FunctionsWindowTest, PrintOpensTheGroupsSpecialListForTheRowShown) {
    lists::ui::TwFunktionen w(app);
    lists::ui::TfrFunktion& f = *w.frame();
    QStringList opened;
    // Each list opened by "Drucken" is handed here instead of being shown. Its "Vorschau" is
    // clicked to capture the heading of the request.
    f.showDialog = [&](QDialog& d) {
        auto& list = dynamic_cast<lists::ui::SpecialListDialog&>(d);
        QString heading;
        list.showPreview = [&](const reports::ReportRequest& r) { heading = r.parameter("P_Ueberschrift"); };
        list.vorschau()->click();
        opened << d.objectName() + u'|' + heading;
        // The steward list has one row per colony: colony 1 with Berg Bea, and colony 2 with an
        // empty name.
        if (d.objectName() == u"TFListSonderObmann") {
            const auto& m = *list.gridModel();
            ASSERT_EQ(m.rowCount(), 2);
            EXPECT_EQ(m.data(m.index(0, 0)).toString() + u' ' + m.data(m.index(0, 1)).toString() + u' ' +
                          m.data(m.index(0, 2)).toString(),
                      "1 Berg Bea");
            EXPECT_EQ(m.data(m.index(1, 1)).toString(), "");
            EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Kol. Nr.");
        }
    };
    // The award list is headed with the award selected here. The special-function list uses the
    // current row, Kassenprüfer, its only row.
    selectText(f.grid(Group::Auszeichnung), "Ehrennadel");
    for (Group g : {Group::Sonderfunktion, Group::Auszeichnung, Group::Obmann, Group::Vorstand})
        f.button(g, "Drucken")->click();
    EXPECT_EQ(opened, (QStringList{"TFListSonderSonder|Kassenprüfer", "TFListSonderAuszeichnung|Auszeichnungsträger Ehrennadel",
                                   "TFListSonderObmann|Obleute", "TFListSonderVorstand|Vorstand"}));
}

TEST_F(FunctionsWindowTest, ChildrenListShowsEachMembersChildrenAndKeepsAChildWithoutBirthDate) {
    // Both members are flagged as having children. Child 2 below has no birth date.
    db.exec("UPDATE PERSON SET Kinder = 1 WHERE PNr IN (1, 2)");
    insertRow(db, "KIND", {{"KindNr", 1}, {"Name", "Berg"}, {"Vorname", "Bianca"}, {"GebDat", "01.01.2000"}});
    insertRow(db, "KIND", {{"KindNr", 2}, {"Name", "Adler"}, {"Vorname", "Ali"}});
    insertRow(db, "BEZIEHUNG", {{"PNr", 1}, {"KindNr", 1}, {"Bezeichnung", "Tochter"}});
    insertRow(db, "BEZIEHUNG", {{"PNr", 2}, {"KindNr", 2}, {"Bezeichnung", "Sohn"}});

    lists::ui::SpecialListDialog d(app, SpecialList::Kinder);
    const auto& parents = *d.gridModel();
    // The parents are ordered by name, Adler before Berg.
    ASSERT_EQ(parents.rowCount(), 2);
    EXPECT_EQ(parents.rowAt(0).text("Name") + u'|' + parents.rowAt(1).text("Name"), "Adler|Berg");
    // Selecting Berg's row fills the children model with her child alone.
    d.grid()->setCurrentIndex(parents.index(1, 0));
    const auto& kids = *d.kinderModel();
    ASSERT_EQ(kids.rowCount(), 1);
    QStringList shown;
    for (int c = 0; c < kids.columnCount(); ++c) shown << kids.data(kids.index(0, c)).toString();
    EXPECT_EQ(shown, (QStringList{"Berg", "Bianca", "01.01.2000", "Tochter"}));

    // leaving the limits: a wrong date keeps the focus, an empty one gets the widest limit
    d.show();
    // The dialog is shown and must be active, or the focus changes below would not take effect.
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.vom()->setFocus();
    // Leaving "vom" with an impossible date shows the error and keeps the focus there.
    QTest::keyClicks(d.vom(), "31.02.2010");
    d.bis()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(a.ui.texts("error"), QStringList{"'31.02.2010'  ist kein gültiges Datum!"});
    EXPECT_EQ(QApplication::focusWidget(), d.vom());
    // A valid short date is written out in full when the field is left.
    d.vom()->setText("1.1.2010");
    d.bis()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.vom()->text(), "01.01.2010");
    d.vom()->setFocus();
    QCoreApplication::processEvents();
    // Leaving an empty "bis" fills in 01.01.2400.
    EXPECT_EQ(d.bis()->text(), "01.01.2400");

    // a wrong date and a click on "Vorschau": one message, nothing listed
    d.showPreview = [](const reports::ReportRequest&) {};
    a.ui.clearRecord();
    d.vom()->setFocus();
    d.vom()->setText("32.01.2010");
    // A real mouse click moves the focus out of "vom". Even so, only one message appears and the
    // focus returns to "vom".
    QTest::mouseClick(d.vorschau(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(a.ui.texts("error"), QStringList{"'32.01.2010'  ist kein gültiges Datum!"});
    EXPECT_EQ(QApplication::focusWidget(), d.vom());
    d.vom()->setText("01.01.2010");

    // from 2010 on: only the member whose child has no birth date
    d.vorschau()->click();
    // Persons in the list have RNr > 0. Bianca, born 2000, is before the limit, while Ali without
    // a birth date is kept, so only Adler's PNr 2 is listed.
    EXPECT_EQ(column("SELECT PNr FROM PERSON WHERE RNr > 0"), QStringList{"2"});
}

}  // namespace
