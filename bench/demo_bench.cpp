// Generating demo associations of growing size: the path every other benchmark takes to get its
// data, and a measure of the member rules at scale (each person, tenancy, partnership and mandate
// goes through the dialog's rules).
#include "bench_association.h"
#include "yearly/demo.h"
#include "yearly/demo_year.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace plvx;

namespace {

void BM_DemoAssociation(benchmark::State& state) {
    const int members = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        bench::BenchAssociation a;
        if (!a.create()) {
            state.SkipWithError("the association could not be created");
            return;
        }
        state.ResumeTiming();
        if (!yearly::fillDemoAssociation(*a.app, {members, 1})) {
            state.SkipWithError("the demo association was refused");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * members);
}

BENCHMARK(BM_DemoAssociation)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

// The demo as the command line and the first start make it: the master data and then a whole
// year through the program's runs (meters, settlements, invoice run, direct debit, payments,
// vouchers, closings) and this year's readings.
void BM_LivedDemo(benchmark::State& state) {
    const int members = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        FixedClock clock{QDate(2026, 3, 1)};
        ScriptedInteraction ui;
        state.ResumeTiming();
        if (!yearly::createLivedDemo({dir.path(), QStringLiteral("Demo")}, clock, ui, {members, 1})) {
            state.SkipWithError("the demo association was refused");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * members);
}

BENCHMARK(BM_LivedDemo)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
