// The annual invoice run with its posting on the same demo association twice in one run: once in
// its file and once moved onto a PostgreSQL server on this machine (the throwaway cluster that
// PLVX_PG_CLUSTER names; scripts/bench-report starts one). Counters: file_s (the run on the file),
// ratio (server / file; the target is within 3) and cpu_ratio over the process's CPU time (the
// server's own work is in its processes, not in ours).
#include "bench_association.h"
#include "bench_registration.h"
#include "bench_rows.h"
#include "billing/invoice_run.h"
#include "storage/association_database.h"
#include "support/server_engine.h"
#include "yearly/demo.h"

#include <benchmark/benchmark.h>
#include <optional>

using namespace plvx;
using namespace plvx::bench;

namespace {

// The demo association of `members`, created afresh (the same seed: the same association).
bool filled(BenchAssociation& a, int members) { return a.create() && yearly::fillDemoAssociation(*a.app, {members, 1}); }

std::optional<Timing> invoiceRun(AppContext& app) {
    std::optional<billing::InvoiceRunResult> result;
    const Timing t = timed([&] { result = billing::runInvoiceCreation(app, QStringLiteral("01.03.2026")); });
    if (!result || !result->posted || result->invoices == 0) return std::nullopt;
    return t;
}

void BM_InvoiceRunOnServer(benchmark::State& state) {
    const int members = int(state.range(0));
    for (auto _ : state) {
        BenchAssociation file, server;
        if (!filled(file, members) || !filled(server, members)) {
            state.SkipWithError("the demo association could not be made");
            return;
        }
        storage::moveAssociationToServer(*server.db, server.paths, test::freshServerSchema());
        server.db = storage::openAssociationDatabase(server.paths);
        server.app.emplace(AppContext{*server.db, server.ui, *server.log, server.clock, server.paths});

        const auto onFile = invoiceRun(*file.app);
        const auto onServer = invoiceRun(*server.app);
        if (!onFile || !onServer) {
            state.SkipWithError("the run did not create and post the invoices");
            return;
        }
        state.SetIterationTime(onServer->wall);
        state.counters["file_s"] = onFile->wall;
        state.counters["ratio"] = onServer->wall / onFile->wall;
        state.counters["cpu_ratio"] = onServer->cpu / onFile->cpu;
    }
    state.SetItemsProcessed(state.iterations() * members);
}

const bool registered = [] {
    // Two processes on a shared machine vary more from run to run than one: the median of three.
    if (test::onServerEngine())
        bench::registerWholeRun("BM_InvoiceRunOnServer", BM_InvoiceRunOnServer, {1000, 10000})
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    return true;
}();

}  // namespace
