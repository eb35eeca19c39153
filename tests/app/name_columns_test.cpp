// Names are read whole: the grids and lists of tenants, levies, insurances, relations and account
// groups show their longest name without cutting it.
#include "billing/ui/assignment_window.h"
#include "billing/ui/item_dialogs.h"
#include "bookkeeping/ui/account_dialogs.h"
#include "yearly/demo.h"
#include "masterdata/ui/child_dialogs.h"
#include "masterdata/ui/garden_dialog.h"
#include "storage/database.h"
#include "support/gui_app.h"
#include "support/test_support.h"

#include <QAbstractItemView>
#include <QListView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

using namespace plvx;

namespace {

// Grid is one grid or list to check. It holds the window's caption for the trace, a factory
// building its dialog, the view's object name, and the columns to measure.
struct Grid {
    const char* window;
    std::function<std::unique_ptr<QDialog>(AppContext&)> make;
    const char* view;   // object name of the grid or list
    QList<int> columns;
};

// The widest text of the column and how much of it the view shows.
struct Seen {
    QString text;
    // needed is the text's width plus margin, and shown is the width of its cell inside the
    // viewport. Both are in pixels.
    int needed = 0;
    int shown = 0;
};

// widestEntry walks all rows and measures each text with the view's font. Only a row wider than
// the widest so far is scrolled into view and measured on screen. For widths 80, 120 and 100, rows
// 0 and 1 are scrolled to, and row 1 is returned. An empty model returns zeros.
Seen widestEntry(QAbstractItemView* view, int column) {
    Seen widest;
    const QFontMetrics fm(view->font());
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        const QString text = index.data().toString();
        // The item's margins on both sides (style-dependent, a few pixels) come on top.
        const int needed = fm.horizontalAdvance(text) + 6;
        // Rows that are not wider are skipped, so the view is scrolled only for new maxima.
        if (needed <= widest.needed) continue;
        view->scrollTo(index);
        // The scroll must be applied before visualRect reports where the cell now lies.
        QApplication::processEvents();
        // The cell is clipped to the viewport, so any part outside the visible area does not count
        // as shown.
        widest = {text, needed, view->visualRect(index).intersected(view->viewport()->rect()).width()};
    }
    return widest;
}

TEST(NameColumns, NoGridCutsAName) {
    test::guiApp();
    test::TestAssociation a;
    AppContext app = a.app();
    // The demo association with 25 members and a fixed seed gives the same rows in every run.
    ASSERT_TRUE(yearly::fillDemoAssociation(app, {.members = 25, .seed = 7}));
    // Long, but what the fields take and real people carry.
    a.db().exec("UPDATE PERSON SET Name = 'Abendroth-Girokowski', Vorname = 'Hans-Jürgen Maximilian' "
                "WHERE PNr = (SELECT MIN(MNr) FROM PAECHTER)");
    a.db().exec("UPDATE KIND SET Name = 'Abendroth-Girokowski', Vorname = 'Anna-Katharina Luise' "
                "WHERE KindNr = (SELECT MIN(KindNr) FROM KIND)");
    a.db().exec("UPDATE UMLAGE SET Bezeichnung = 'Wegebau und Wasserleitung der Kolonie Am Bach' "
                "WHERE UNr = (SELECT MIN(UNr) FROM UMLAGE)");
    a.db().exec("UPDATE VERSICHERUNG SET Bezeichnung = 'Laubenversicherung Glas' "
                "WHERE VNr = (SELECT MIN(VNr) FROM VERSICHERUNG)");
    // The child grid needs at least one child to measure.
    ASSERT_GT(a.db().scalar("SELECT count(*) FROM KIND").toInt(), 0);
    // The first tenant's number is used to open the child window for that person.
    const int pnr = a.db().scalar("SELECT MIN(MNr) FROM PAECHTER").toInt();

    const Grid grids[] = {
        {"Gärten: Pächter", [](AppContext& c) { return std::make_unique<masterdata::TFStammGartenPflegen>(c); },
         "DBGridPaechter", {0, 1}},
        {"Gärten", [](AppContext& c) { return std::make_unique<masterdata::TFStammGartenPflegen>(c); },
         "DBGridGarten", {3, 4}},
        {"Umlagen zuordnen", [](AppContext& c) { return std::make_unique<billing::TFAbJahresUmlage>(c); },
         "DBGridPerson", {0}},
        {"Umlagen", [](AppContext& c) { return std::make_unique<billing::TFAbStammUmlage>(c); }, "DBGrid", {1}},
        {"Versicherungen", [](AppContext& c) { return std::make_unique<billing::TFAbStammVersicherung>(c); },
         "DBGrid", {1}},
        {"Kind zuordnen", [pnr](AppContext& c) { return std::make_unique<masterdata::TFStammMitgliedKind>(c, pnr); },
         "DBGridKind", {0, 1}},
        {"Konto hinzufügen: Posten", [](AppContext& c) { return std::make_unique<bookkeeping::TFKontoHinzufuegen>(c, 2026); },
         "lbPosten", {0}},
    };
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.window);
        // Each dialog is built fresh and destroyed at the end of its round.
        const std::unique_ptr<QDialog> w = g.make(app);
        auto* view = w->findChild<QAbstractItemView*>(QString::fromLatin1(g.view));
        ASSERT_TRUE(view);
        // A grid on a tab page is looked at with its page turned up.
        for (QTabWidget* tabs : w->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(view)) tabs->setCurrentIndex(i);
        w->show();
        // The checks must wait until the window is exposed, because only then are the column
        // widths laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // Without rows, widestEntry would return zeros, and the check would pass without measuring
        // anything.
        ASSERT_GT(view->model()->rowCount(), 0);
        for (int column : g.columns) {
            const Seen s = widestEntry(view, column);
            // The view must show at least as many pixels as the widest text needs.
            EXPECT_GE(s.shown, s.needed) << "column " << column << ": \"" << s.text.toStdString() << '"';
        }
        w->close();
    }
}

}  // namespace
