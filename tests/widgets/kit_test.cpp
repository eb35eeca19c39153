// The dialog kit driven like a user would: focus moves, key presses, clicks.
#include "widgets/kit.h"
#include "common/scripted_interaction.h"
#include "support/gui_app.h"
#include "storage/schema.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::ui;

namespace {

// A small editing dialog assembled as kit.h describes.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApp();
        auto* layout = new QVBoxLayout(&dialog);
        grid = new QTableView(&dialog);
        // `add` only sets the object name. The binder finds each widget by that name, so the name
        // must equal the field name passed to `bind`.
        name = add(new QLineEdit(&dialog), "Name");
        eintritt = add(new DateEdit(&dialog), "Eintritt");
        betrag = add(new MoneyEdit(&dialog), "Betrag");
        aktiv = add(new QCheckBox(QStringLiteral("aktiv"), &dialog), "Aktiv");
        art = add(new QComboBox(&dialog), "Art");
        art->addItem(QStringLiteral("Wasser"), QStringLiteral("w"));
        art->addItem(QStringLiteral("Strom"), QStringLiteral("s"));
        notiz = add(new QPlainTextEdit(&dialog), "Notiz");
        for (QWidget* w : std::initializer_list<QWidget*>{grid, name, eintritt, betrag, aktiv, art, notiz})
            layout->addWidget(w);

        binder = new FieldBinder(&dialog, ui);
        binder->bind({"Name", "Eintritt", "Betrag", "Aktiv", "Art", "Notiz"});
        // The check reports its own error and returns false. The binder then keeps the focus on
        // the field, which the tests below rely on.
        binder->setCheck(QStringLiteral("Name"), [this](QVariant& v) {
            if (!v.toString().trimmed().isEmpty()) return true;
            ui.error(QStringLiteral("Bitte einen Namen eingeben."));
            return false;
        });
        // EditState follows the binder's edits to switch between browsing and editing, and
        // `lockWhileEditing` disables the grid during an edit.
        state = new EditState(&dialog);
        state->follow(*binder);
        state->lockWhileEditing(grid);
        layout->addLayout(state->buttonLayout());

        // Focus and key-click tests need an active window, because focus changes only take effect
        // in one; the assertion stops the test early if the window never becomes active.
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    template <typename W>
    W* add(W* w, const char* field) {
        w->setObjectName(QString::fromLatin1(field));
        return w;
    }

    // Leaves the focused field with Tab and lets the deferred check run.
    void tabOut() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }

    void focus(QWidget* w) {
        w->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w);
    }

    // Members are initialised in declaration order, so this runs before `dialog` is constructed.
    QApplication* app = test::guiApp();  // before the first widget
    ScriptedInteraction ui;
    QDialog dialog;
    QTableView* grid;
    QLineEdit* name;
    DateEdit* eintritt;
    MoneyEdit* betrag;
    QCheckBox* aktiv;
    QComboBox* art;
    QPlainTextEdit* notiz;
    FieldBinder* binder;
    EditState* state;
};

// The name starts empty, so leaving it fails the required-name check each time until text is
// typed.
TEST_F(KitTest, FailingCheckKeepsTheFocusOnTheFieldLeft) {
    focus(name);
    tabOut();
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("Bitte einen Namen eingeben.")});

    // A click into another field of the dialog is a leaving, too.
    QTest::mouseClick(eintritt, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(ui.texts(QStringLiteral("error")).size(), 2);

    // With a name present the check passes, the focus moves on to the next field in tab order, and
    // no new error is added.
    QTest::keyClicks(name, QStringLiteral("Meier"));
    tabOut();
    EXPECT_EQ(QApplication::focusWidget(), eintritt);
    EXPECT_EQ(ui.texts(QStringLiteral("error")).size(), 2);
}

TEST_F(KitTest, LeavingTowardsAbbrechenSkipsTheCheck) {
    focus(name);
    QTest::keyClicks(name, QStringLiteral("x"));
    // Typing and then deleting makes the state "editing" while the field is empty again. Leaving
    // it towards any other widget would fail the check.
    QTest::keyClick(name, Qt::Key_Backspace);  // edited, and now empty
    ASSERT_TRUE(state->editing());
    QSignalSpy cancelled(state, &EditState::cancelRequested);

    // Clicking Abbrechen moves the focus off the empty name field, yet no error is shown, and the
    // edit ends through `cancelRequested`.
    QTest::mouseClick(state->abbrechen(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(state->editing());

    // By keyboard as well: the focus moving onto "Abbrechen" runs no check.
    focus(name);
    QTest::keyClicks(name, QStringLiteral("y"));
    QTest::keyClick(name, Qt::Key_Backspace);
    // `TabFocusReason` imitates a Tab press landing on Abbrechen.
    state->abbrechen()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), state->abbrechen());
    EXPECT_TRUE(ui.shown().empty());
}

TEST_F(KitTest, OkRunsEveryCheckAndStopsAtTheFirstFailure) {
    QTest::keyClicks(betrag, QStringLiteral("12,3x"));
    EXPECT_FALSE(binder->checkAll());
    // `checkAll` walks the fields in bind order, so the empty Name fails before the bad amount
    // typed into Betrag. The first failure gets the focus and the walk stops there.
    EXPECT_EQ(QApplication::focusWidget(), name);  // the first field in order, not the last typed
    EXPECT_EQ(ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("Bitte einen Namen eingeben.")});
    name->setText(QStringLiteral("Meier"));
    // Once Name passes, the walk reaches Betrag and fails there, so the error list gets one more
    // entry.
    EXPECT_FALSE(binder->checkAll());
    EXPECT_EQ(QApplication::focusWidget(), betrag);
    EXPECT_EQ(ui.texts(QStringLiteral("error")).last(), QStringLiteral("'12,3x' ist kein gültiger Betrag!"));
}

// The amount field sits on a tab page that is not shown. `checkAll` must still find it and switch
// to its page.
TEST(KitTabs, OkChecksFieldsOnPagesNotShownAndShowsTheirPage) {
    test::guiApp();
    ScriptedInteraction ui;
    QDialog dialog;
    auto* tabs = new QTabWidget(&dialog);
    // These widgets are created without a parent; `addTab` reparents them into the tab widget,
    // which belongs to the dialog.
    auto* first = new QLineEdit;
    first->setObjectName(QStringLiteral("Name"));
    auto* betrag = new MoneyEdit;
    betrag->setObjectName(QStringLiteral("Betrag"));
    tabs->addTab(first, QStringLiteral("Person"));
    tabs->addTab(betrag, QStringLiteral("Beitrag"));
    FieldBinder binder(&dialog, ui);
    binder.bind({"Name", "Betrag"});
    betrag->setText(QStringLiteral("zwölf"));
    dialog.show();
    ASSERT_EQ(tabs->currentIndex(), 0);

    EXPECT_FALSE(binder.checkAll());  // an amount nobody sees is still no amount
    EXPECT_EQ(ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("'zwölf' ist kein gültiger Betrag!")});
    EXPECT_EQ(tabs->currentIndex(), 1);
}

// Each case types into an empty field, then leaves with Tab. On success the field shows the
// normalised text and the focus moves on; on failure the raw text stays, the error is shown and
// the focus stays.
TEST_F(KitTest, DateAndAmountFieldsCheckAndNormaliseOnLeaving) {
    struct Case {
        QWidget* field;
        QString typed;
        QString shown;  // after leaving
        QString error;  // empty: none, and the focus went on
    };
    // Worked examples: "311222" is read as day, month and two-digit year, giving 31.12.2022;
    // "1234,5" gains a thousands dot and two decimals. "31.02.22" keeps its text because no such
    // date exists. An empty amount is no error.
    const Case cases[] = {
        {eintritt, QStringLiteral("311222"), QStringLiteral("31.12.2022"), QString()},
        {eintritt, QStringLiteral("1.3.22"), QStringLiteral("01.03.2022"), QString()},
        {eintritt, QStringLiteral("31.02.22"), QStringLiteral("31.02.2022"),
         QStringLiteral("'31.02.22'  ist kein gültiges Datum!")},
        {betrag, QStringLiteral("1234,5"), QStringLiteral("1.234,50"), QString()},
        {betrag, QStringLiteral("-0,12"), QStringLiteral("-0,12"), QString()},
        {betrag, QStringLiteral("-0,1234"), QStringLiteral("-0,1234"),
         QStringLiteral("Der Betrag '-0,1234' hat mehr als zwei Nachkommastellen. Bitte auf den Cent genau eingeben!")},
        {betrag, QStringLiteral("12,3x"), QStringLiteral("12,3x"), QStringLiteral("'12,3x' ist kein gültiger Betrag!")},
        {betrag, QString(), QString(), QString()},
    };
    name->setText(QStringLiteral("Meier"));
    for (const Case& c : cases) {
        ui.clearRecord();
        // The cast relies on both the date and the amount field being line edits.
        auto* edit = static_cast<QLineEdit*>(c.field);
        edit->clear();
        focus(edit);
        QTest::keyClicks(edit, c.typed);
        tabOut();
        EXPECT_EQ(edit->text(), c.shown) << c.typed.toStdString();
        if (c.error.isEmpty()) {
            EXPECT_TRUE(ui.shown().empty()) << c.typed.toStdString();
            EXPECT_NE(QApplication::focusWidget(), edit) << c.typed.toStdString();
        } else {
            EXPECT_EQ(ui.texts(QStringLiteral("error")), QStringList{c.error});
            EXPECT_EQ(QApplication::focusWidget(), edit) << c.typed.toStdString();
        }
        // A field left in an invalid state would refuse the next case's leaving, so it is emptied
        // first.
        edit->clear();  // so that going on to the next field passes
    }
}

TEST_F(KitTest, RecordGoesIntoTheWidgetsAndBackIntoATable) {
    const storage::TableDef def = storage::table(
        QStringLiteral("PROBE"), {storage::autonumber(QStringLiteral("ID")), storage::text(QStringLiteral("Name"), 10),
                                  storage::text(QStringLiteral("Eintritt"), 10), storage::money(QStringLiteral("Betrag")),
                                  storage::boolean(QStringLiteral("Aktiv")), storage::text(QStringLiteral("Art"), 1),
                                  storage::memo(QStringLiteral("Notiz"))},
        {QStringLiteral("ID")});
    auto db = storage::Database::open(QStringLiteral(":memory:"));
    for (const QString& sql : storage::createStatements(def)) db->exec(sql);
    // Amounts are stored as whole numbers: the asserts below show 12345000 as "1.234,50" and 0,05
    // back as 500, so one cent is 100 stored units.
    db->exec(QStringLiteral("INSERT INTO PROBE (Name, Eintritt, Betrag, Aktiv, Art) VALUES (?, ?, ?, ?, ?)"),
             {QStringLiteral("Özdemir"), QStringLiteral("2022-03-01"), qlonglong(12345000), 1, QStringLiteral("s")});
    // Maximum lengths come from the table definition, so the text column of width 10 limits the
    // Name field to 10 characters.
    binder->applyWidths(def);
    EXPECT_EQ(name->maxLength(), 10);

    QSignalSpy edited(binder, &FieldBinder::edited);
    // Loading sets the widgets without emitting `edited`, so EditState stays in browse mode.
    binder->load(*db->selectOne(QStringLiteral("SELECT * FROM PROBE")));
    EXPECT_EQ(edited.count(), 0);  // loading is no editing
    EXPECT_FALSE(state->editing());
    EXPECT_EQ(name->text(), QStringLiteral("Özdemir"));
    EXPECT_EQ(eintritt->text(), QStringLiteral("01.03.2022"));
    EXPECT_EQ(betrag->text(), QStringLiteral("1.234,50"));
    EXPECT_TRUE(aktiv->isChecked());
    EXPECT_EQ(art->currentText(), QStringLiteral("Strom"));
    EXPECT_EQ(notiz->toPlainText(), QString());  // NULL

    // The click lands 6 pixels from the left edge, on the check box's indicator rather than its
    // label text.
    QTest::mouseClick(aktiv, Qt::LeftButton, {}, QPoint(6, aktiv->height() / 2));  // on the box
    EXPECT_EQ(edited.count(), 1);
    EXPECT_TRUE(state->editing());
    betrag->setText(QStringLiteral("0,05"));
    notiz->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
    // The values come in bind order: Name, Eintritt, Betrag, Aktiv, Art, Notiz. Index 2 is the
    // amount as Money and index 4 is the combo item's data "s", not its text "Strom".
    const storage::Values values = binder->values();
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[2].second.value<Money>(), Money::fromCents(5));
    EXPECT_EQ(values[3].second, QVariant(false));
    EXPECT_EQ(values[4].second, QVariant(QStringLiteral("s")));

    // The new row gets ID 2 from the autonumber. The date goes back into the table as the widget's
    // German text, not the ISO text that was loaded.
    storage::insertRow(*db, def, values);
    const auto back = db->selectOne(QStringLiteral("SELECT * FROM PROBE WHERE ID = 2"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->integer(QStringLiteral("Betrag")), 500);
    EXPECT_EQ(back->integer(QStringLiteral("Aktiv")), 0);
    EXPECT_EQ(back->text(QStringLiteral("Eintritt")), QStringLiteral("01.03.2022"));
    EXPECT_EQ(back->text(QStringLiteral("Notiz")), QStringLiteral("Zeile 1\nZeile 2"));

    // A row without a bound field clears it.
    binder->load(*db->selectOne(QStringLiteral("SELECT Name FROM PROBE WHERE ID = 1")));
    EXPECT_TRUE(betrag->text().isEmpty());
    EXPECT_FALSE(aktiv->isChecked());
}

// In browse mode only Anlegen and Löschen are visible. Anlegen switches to a new-record edit,
// which shows OK and Abbrechen and locks the grid.
TEST_F(KitTest, BrowseAndEditShowTheirButtonsAndEscCancelsTheEdit) {
    auto shown = [this](QWidget* w) { return w->isVisibleTo(&dialog); };
    EXPECT_TRUE(shown(state->anlegen()));
    EXPECT_TRUE(shown(state->loeschen()));
    EXPECT_FALSE(shown(state->ok()));
    EXPECT_FALSE(shown(state->abbrechen()));
    EXPECT_TRUE(grid->isEnabled());

    QSignalSpy created(state, &EditState::createRequested);
    QSignalSpy cancelled(state, &EditState::cancelRequested);
    QSignalSpy saved(state, &EditState::saveRequested);
    QTest::mouseClick(state->anlegen(), Qt::LeftButton);
    EXPECT_EQ(created.count(), 1);
    EXPECT_TRUE(state->isNew());
    EXPECT_FALSE(shown(state->anlegen()));
    EXPECT_FALSE(shown(state->loeschen()));
    EXPECT_TRUE(shown(state->ok()));
    EXPECT_TRUE(shown(state->abbrechen()));
    EXPECT_FALSE(grid->isEnabled());

    // OK only emits `saveRequested`. The edit stays open until the owner calls `endEdit` after
    // storing the record.
    QTest::mouseClick(state->ok(), Qt::LeftButton);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(state->editing());  // until the dialog stored the record
    state->endEdit();
    EXPECT_TRUE(shown(state->anlegen()));
    EXPECT_TRUE(grid->isEnabled());

    // Typing starts editing a stored record; Esc is "Abbrechen" and keeps the dialog open.
    name->setText(QStringLiteral("Meier"));
    focus(name);
    QTest::keyClicks(name, QStringLiteral("s"));
    EXPECT_TRUE(state->editing());
    EXPECT_FALSE(state->isNew());
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(state->editing());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(ui.shown().empty());

    // While browsing Esc is the dialog's own: it closes.
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Closing while editing asks whether to save: Yes is "OK" (a refused save keeps the dialog and
// the edit), No is "Abbrechen".
TEST_F(KitTest, ClosingWithAPendingEditAsksWhetherToSave) {
    struct Case {
        const char* what;
        bool yes;
        bool saveSucceeds;
        bool mayClose;
        int saves;
        int cancels;
    };
    // Per case: whether the user answers yes, whether the save handler ends the edit, the expected
    // `mayClose` result, and the expected save and cancel counts.
    const Case cases[] = {{"yes, saved", true, true, true, 1, 0},
                          {"yes, refused", true, false, false, 1, 0},
                          {"no", false, true, true, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With nothing pending, `mayClose` returns true without asking, so no answer is taken from
        // the queue.
        EXPECT_TRUE(state->mayClose(ui));  // nothing pending: no question
        state->beginEdit();
        QSignalSpy cancelled(state, &EditState::cancelRequested);
        int saves = 0;
        // Only a successful save calls `endEdit`. In the "refused" case the edit stays open, so
        // `mayClose` must return false.
        auto saving = QObject::connect(state, &EditState::saveRequested, [&] {
            ++saves;
            if (c.saveSucceeds) state->endEdit();
        });
        ui.answerYesNo(c.yes);
        EXPECT_EQ(state->mayClose(ui), c.mayClose);
        EXPECT_EQ(ui.texts("confirmYesNo"), QStringList{"Wollen Sie die Änderungen speichern?"});
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(cancelled.count(), c.cancels);
        EXPECT_EQ(state->editing(), !c.mayClose);
        QObject::disconnect(saving);
        // Ends any edit the case left open and drops the recorded texts, so the next case starts
        // in browse mode.
        state->endEdit();
        ui.clearRecord();
    }
}

// --- grid model ---------------------------------------------------------------------------

class QueryModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApp();
        db->exec(QStringLiteral("CREATE TABLE P (Name TEXT, Betrag INTEGER, Datum TEXT, Aktiv INTEGER)"));
        const char* names[] = {"Otto", "Özdemir", "Pohl", "Obermann", "Müller", "Ost", "Meier", "Mueller"};
        int i = 0;
        // With i from 1 to 8, each row gets Betrag i × 1000000 (i × 100 euros), date 2022-03-0i,
        // and Aktiv i % 2. For example Meier, the seventh, gets 700,00, 07.03.2022 and active.
        for (const char* n : names)
            db->exec(QStringLiteral("INSERT INTO P VALUES (?, ?, ?, ?)"),
                     {QString::fromUtf8(n), qlonglong(++i * 1000000), QStringLiteral("2022-03-0%1").arg(i % 10), i % 2});
    }

    std::unique_ptr<storage::Database> db = storage::Database::open(QStringLiteral(":memory:"));
};

TEST_F(QueryModelTest, RowsInGermanOrderAndIncrementalSearch) {
    QueryModel model(*db, QStringLiteral("SELECT * FROM P ORDER BY Name COLLATE DE"), {},
                     {{QStringLiteral("Name"), QStringLiteral("Name")}});
    QStringList order;
    for (int r = 0; r < model.rowCount(); ++r) order << model.data(model.index(r, 0)).toString();
    // The DE collation sorts "Mueller" before "Müller", and "Özdemir" after every plain O name.
    EXPECT_EQ(order, (QStringList{"Meier", "Mueller", "Müller", "Obermann", "Ost", "Otto", "Özdemir", "Pohl"}));

    struct Case {
        const char* typed;
        int row;
    };
    // Rows index the sorted list above. "oz" and "ÖZDE" find Özdemir, so case and the umlaut's
    // dots are ignored. "mü" stops at Mueller (row 1) before Müller, while "mül" only matches
    // Müller. "Oe" finds nothing, because Ö is not read as "oe". Empty text gives -1.
    const Case cases[] = {{"Öz", 6}, {"oz", 6}, {"ÖZDE", 6}, {"O", 3}, {"Ot", 5}, {"mü", 1}, {"mül", 2}, {"mue", 1},
                          {"Oe", -1}, {"X", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(model.searchPrefix(QStringLiteral("Name"), QString::fromUtf8(c.typed)), c.row) << c.typed;

    // Typed into a search field, the grid follows.
    QTableView view;
    view.setModel(&model);
    QLineEdit search;
    connectIncrementalSearch(&search, &view, &model, QStringLiteral("Name"));
    QTest::keyClicks(&search, QStringLiteral("Öz"));
    EXPECT_EQ(view.currentIndex().row(), 6);
    // "Özq" matches no row, so the current row is left where it was.
    QTest::keyClicks(&search, QStringLiteral("q"));  // nothing begins so: the grid stays
    EXPECT_EQ(view.currentIndex().row(), 6);
}

// The rowid follows insertion order: Otto 1, Özdemir 2, Pohl 3, and so on up to Meier 7.
TEST_F(QueryModelTest, GridsFindTheirRowsByKey) {
    QueryModel model(*db, QStringLiteral("SELECT rowid AS Nr, Name FROM P ORDER BY Name COLLATE DE"), {},
                     {{QStringLiteral("Name"), QStringLiteral("Name")}});
    QTableView view;
    view.setModel(&model);
    // Before any row is current, the key is invalid and the integer form gives 0.
    EXPECT_FALSE(currentKey(&view, model, QStringLiteral("Nr")).isValid());
    EXPECT_EQ(currentKeyInt(&view, model, QStringLiteral("Nr")), 0);
    EXPECT_TRUE(selectKey(&view, model, QStringLiteral("Nr"), 3));  // Pohl
    EXPECT_EQ(view.currentIndex().row(), 7);
    EXPECT_EQ(currentKeyInt(&view, model, QStringLiteral("Nr")), 3);
    // A key no row holds: the first row.
    EXPECT_FALSE(selectKey(&view, model, QStringLiteral("Nr"), 99));
    EXPECT_EQ(currentKeyInt(&view, model, QStringLiteral("Nr")), 7);  // Meier
}

TEST_F(QueryModelTest, GermanFormattingCaptionsAndParameters) {
    // The date here is already German text; it is expected to show unchanged rather than be
    // converted like an ISO date.
    db->exec(QStringLiteral("INSERT INTO P VALUES ('Zander', 12345600, '01.03.2022', NULL)"));
    // Only Zander is above 8000000, since the largest generated amount is exactly 8000000.
    // Zander's 12345600 shows as "1.234,56", right-aligned.
    QueryModel model(*db, QStringLiteral("SELECT * FROM P WHERE Betrag > ? ORDER BY Betrag"), {qlonglong(8000000)},
                     {{QStringLiteral("Name"), QStringLiteral("Name")},
                      {QStringLiteral("Betrag"), QStringLiteral("Betrag €"), Column::Kind::Money},
                      {QStringLiteral("Datum"), QStringLiteral("Datum"), Column::Kind::Date},
                      {QStringLiteral("Aktiv"), QStringLiteral("aktiv"), Column::Kind::Boolean}});
    ASSERT_EQ(model.rowCount(), 1);  // Zander
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Betrag €"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("1.234,56"));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("01.03.2022"));  // text date stays
    EXPECT_EQ(model.data(model.index(0, 3), Qt::CheckStateRole), QVariant(Qt::Unchecked));

    // Lowering the bound re-runs the query. Meier (7000000), Mueller (8000000) and Zander now
    // match in amount order, so `find` puts Zander at row 2.
    model.setParams({qlonglong(6999999)});
    ASSERT_EQ(model.rowCount(), 3);  // Meier, Mueller, Zander
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Meier"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("700,00"));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("07.03.2022"));  // ISO shown German
    EXPECT_EQ(model.data(model.index(0, 3), Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_EQ(model.find(QStringLiteral("Name"), QStringLiteral("Zander")), 2);
}

}  // namespace
