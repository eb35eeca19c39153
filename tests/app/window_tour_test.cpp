// Every window a user can reach from the main window, opened on a demo association (with meter
// billing set up, so the consumption windows show all their buttons): none fails to
// open, none is larger than a small laptop screen and none with fields opens on a button. With
// PLVX_SCREENS_DIR set, the tour also leaves a picture of each window and a gallery page there
// (scripts/screenshots).
#include "app/ui/command_dialogs.h"
#include "app/ui/desktop_interaction.h"
#include "app/ui/main_window.h"
#include "common/clock.h"
#include "support/gui_app.h"
#include "support/test_support.h"
#include "window_tour.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::app;

namespace {

// Lists that show what is chosen elsewhere in their window, with nothing chosen when it opens,
// and the one whose year has nothing yet in the autumn.
struct EmptyByDesign {
    const char* className;
    const char* list;
};
constexpr EmptyByDesign kEmptyByDesign[] = {
    {"plvx::bookkeeping::TFKontoHinzufuegen", "lbKontengruppen"},      // the groups of the chosen item
    {"plvx::bookkeeping::TFBuchGuVAufbau", "DBGridZuordnung"},         // the accounts of the chosen line
    {"plvx::bookkeeping::TFBuchBilanzAufbau", "DBGridZuordnung"},
    {"plvx::bookkeeping::TFBuchKontenstand", "DBGridBuchungen"},       // the bookings of the chosen account
    {"plvx::bookkeeping::TFBuchKontenblatt", "DBGridBuchungen"},       // the sheets of the chosen account
    {"plvx::bookkeeping::TFBuchKontenblatt", "DBGridKontenblaetter"},
    {"plvx::app::TfwinDatei", "FileListBox"},                          // the files of the chosen folder
    {"plvx::billing::TFAbJahresVorschau", "GridZeilen"},               // the letter of the chosen member
    {"plvx::billing::TFAbJahresUmlageAuswahl", "DBGridAuswahl"},       // the chosen member has every levy
    {"plvx::bookkeeping::TFBuchOffeneJR", "DBGridJahresrechnungen"},   // this year's invoices come in November
};

bool emptyByDesign(const QString& className, const QString& list) {
    for (const EmptyByDesign& e : kEmptyByDesign)
        if (className == QLatin1String(e.className) && list == QLatin1String(e.list)) return true;
    return false;
}

// A small laptop screen, as treasurers have it.
constexpr int kMaxWidth = 1366;
constexpr int kMaxHeight = 768;

TEST(WindowTour, EveryWindowOpensOnTheDemoAssociationAndFitsTheScreen) {
    test::guiApp();
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const test::CliResult made = test::runCli(
        root.path(), {"--verein", "Sonnenschein", "--today", "01.03.2026", "--yes", "demo", "--members", "40"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    const QString pictures = qEnvironmentVariable("PLVX_SCREENS_DIR");
    if (!pictures.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(pictures));
    }

    FixedClock clock(QDate(2026, 3, 1));
    clock.set(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    DesktopInteraction ui;
    auto window = std::make_unique<TFMain>(root.path(), clock, ui);
    ui.setParent(window.get());
    registerCommandDialogs(*window);
    window->setLoginHandler([] { return CurrentUser{std::nullopt, Rights::all(), true}; });
    window->setRestartHandler([](TdmMain&) {});

    test::WindowTour tour(4, pictures);
    tour.walk(window.get(), [&] {
        window->show();
        window->startUp();
    });
    ASSERT_EQ(window->startupResult(), StartupResult::Ready);

    // The tour reached the windows behind the main commands.
    QStringList classes;
    for (const auto& w : tour.windows()) classes << w.className;
    for (const char* expected : {"plvx::app::TFMain", "plvx::masterdata::TFStammMitgliedPflegen",
                                 "plvx::billing::TFAbJahresErstellung", "plvx::bookkeeping::TFKontenplan",
                                 "plvx::consumption::ui::TFAbWasser", "plvx::consumption::ui::TFAbStrom"})
        EXPECT_TRUE(classes.contains(QString::fromLatin1(expected))) << expected;

    for (const auto& w : tour.windows()) {
        EXPECT_LE(w.size.width(), kMaxWidth) << w.className.toStdString() << " (" << w.path.toStdString() << ")";
        EXPECT_LE(w.size.height(), kMaxHeight) << w.className.toStdString() << " (" << w.path.toStdString() << ")";
    }
    // The demo has lived a year: what a window lists, it lists something of.
    for (const auto& w : tour.windows())
        for (const QString& list : w.emptyLists)
            EXPECT_TRUE(emptyByDesign(w.className, list)) << w.className.toStdString() << " (" << w.path.toStdString()
                                                          << "): " << list.toStdString() << " ist leer";
    // A dialog with fields opens on one of them: what a keyboard user types first must not be
    // lost to (or pressed as) a button.
    for (const auto& w : tour.windows()) {
        if (w.path.isEmpty() || !w.hasField) continue;
        EXPECT_FALSE(w.focusOnButton) << w.className.toStdString() << " (" << w.path.toStdString() << ")";
    }
    // Opening a window from the main window never ends in an error.
    for (const auto& m : tour.messages()) {
        if (!m.path.contains(QStringLiteral(" › "))) {
            EXPECT_NE(m.kind, QStringLiteral("Fehler")) << m.path.toStdString() << ": " << m.text.toStdString();
        }
    }

    if (!pictures.isEmpty()) {
        QFile gallery(QDir(pictures).filePath(QStringLiteral("README.md")));
        ASSERT_TRUE(gallery.open(QIODevice::WriteOnly | QIODevice::Truncate));
        gallery.write(tour.galleryMarkdown().toUtf8());
    }
    window->close();
}

}  // namespace
