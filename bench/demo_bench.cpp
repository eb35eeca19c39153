// Generating demo associations of growing size: the path every other benchmark takes to get its
// data, and a measure of the member rules at scale (each person, tenancy, partnership and mandate
// goes through the dialog's rules).
#include "bench_association.h"
#include "yearly/demo.h"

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

}  // namespace
