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
    // The bookkeeping windows open once the closing form of the year is confirmed.
    const test::CliResult confirmed = test::runCli(
        root.path(), {"--verein", "Sonnenschein", "--today", "01.03.2026", "--yes", "closing", "confirm", "b", "--year", "2026"});
    ASSERT_EQ(confirmed.exitCode, 0) << confirmed.err.toStdString();
    // The payment window opens once the payment accounts are chosen.
    const test::CliResult accounts = test::runCli(
        root.path(), {"--verein", "Sonnenschein", "--today", "01.03.2026", "--yes", "payment-accounts", "default"});
    ASSERT_EQ(accounts.exitCode, 0) << accounts.err.toStdString();
    // The water and electricity windows in their fuller state: billed by meter, with a main
    // meter and a meter, so every group of their buttons shows.
    for (const QStringList& step :
         {QStringList{"consumption", "settings", "w", "--method", "o"}, QStringList{"consumption", "settings", "s", "--method", "o"},
          QStringList{"mainmeter", "add", "w", "--name", "HZ-W"}, QStringList{"mainmeter", "add", "s", "--name", "HZ-S"},
          // Main meters are numbered across both kinds: the second one is the electricity one.
          QStringList{"meter", "add", "w", "--garten", "1", "--nummer", "W1", "--hauptzaehler", "1", "--stand", "120", "--date", "01.03.2026"},
          QStringList{"meter", "add", "s", "--garten", "1", "--nummer", "S1", "--hauptzaehler", "2", "--stand", "800", "--date", "01.03.2026"}}) {
        const test::CliResult done = test::runCli(
            root.path(), QStringList{"--verein", "Sonnenschein", "--today", "01.03.2026", "--yes"} + step);
        ASSERT_EQ(done.exitCode, 0) << step.join(u' ').toStdString() << ": " << done.err.toStdString() << done.out.toStdString();
    }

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
