// The desktop program's start on a large association, up to a main window the user can work in:
// the window built, the start-up run (checks, report files, years, rights) and the first paint.
// Offscreen when there is no display.
#include "app/ui/command_dialogs.h"
#include "app/ui/main_window.h"
#include "common/clock.h"
#include "common/protocol_log.h"
#include "common/scripted_interaction.h"
#include "yearly/demo.h"
#include "storage/association_setup.h"
#include "storage/database.h"

#include "bench_app.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace plvx;

namespace {

void BM_DesktopStartup(benchmark::State& state) {
    bench::ensureApplication();
    const int members = int(state.range(0));
    QTemporaryDir dir;
    const AssociationPaths paths{dir.path(), QStringLiteral("Verein")};
    FixedClock clock(QDate(2026, 3, 1));
    {
        ScriptedInteraction ui;
        ui.answerYesNo(true);  // "Jahr … korrekt?"
        if (!storage::createAssociation(paths, clock, ui)) {
            state.SkipWithError("the association could not be created");
            return;
        }
        auto db = storage::Database::open(paths.databaseFile());
        ProtocolLog log(paths.associationDir(), clock);
        AppContext app{*db, ui, log, clock, paths};
        if (!yearly::fillDemoAssociation(app, {members, 1})) {
            state.SkipWithError("the demo association was refused");
            return;
        }
    }
    for (auto _ : state) {
        // A question would stop the start: scripted answers make it fail loudly instead of waiting.
        ScriptedInteraction ui;
        app::TFMain window(paths.startDir, clock, ui);
        app::registerCommandDialogs(window);
        window.setLoginHandler([] { return app::CurrentUser{std::nullopt, app::Rights::all(), true}; });
        if (window.startUp() != app::StartupResult::Ready) {
            state.SkipWithError("the start-up stopped");
            return;
        }
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.grab());
    }
    state.SetLabel(std::to_string(members) + " Mitglieder");
}

BENCHMARK(BM_DesktopStartup)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
