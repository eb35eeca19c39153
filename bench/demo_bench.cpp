// Generating demo associations of growing size: the path every other benchmark takes to get its
// data, and a measure of the member rules at scale (each person, tenancy, partnership and mandate
// goes through the dialog's rules).
#include "common/clock.h"
#include "common/protocol_log.h"
#include "common/scripted_interaction.h"
#include "masterdata/demo.h"
#include "storage/association_setup.h"
#include "storage/database.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace plvx;

namespace {

void BM_DemoAssociation(benchmark::State& state) {
    const int members = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const AssociationPaths paths{dir.path(), QStringLiteral("Demo")};
        FixedClock clock(QDate(2026, 3, 1));
        ScriptedInteraction ui;
        ui.answerYesNo(true);  // "Jahr … korrekt?"
        if (!storage::createAssociation(paths, clock, ui)) {
            state.SkipWithError("the association could not be created");
            return;
        }
        auto db = storage::Database::open(paths.databaseFile());
        ProtocolLog log(paths.associationDir(), clock);
        AppContext app{*db, ui, log, clock, paths};
        state.ResumeTiming();
        if (!masterdata::fillDemoAssociation(app, {members, 1})) {
            state.SkipWithError("the demo association was refused");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * members);
}

BENCHMARK(BM_DemoAssociation)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
