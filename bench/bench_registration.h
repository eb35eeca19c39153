#pragma once
// The long runs measured once per size: each is one whole run (an invoice run, a SEPA file, a
// print) that the benchmark times itself, reported in seconds.

#include <benchmark/benchmark.h>
#include <cstdint>
#include <initializer_list>

namespace plvx::bench {

inline benchmark::internal::Benchmark* registerWholeRun(const char* name, void (*run)(benchmark::State&),
                                                        std::initializer_list<int64_t> sizes) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, run);
    for (int64_t n : sizes) b->Arg(n);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    return b;
}

}  // namespace plvx::bench
