// The annual invoice run with its posting ("Erstellen Buchen") on a demo association, against a
// raw SQLite insert of the very rows it wrote (invoices, detail lines, bookings, posting rows) in
// one transaction, in the same run on the same file; then the take-back of the run on the same
// data. Counters: raw_s (the raw insert), ratio (run / raw), takeback_s and takeback_ratio
// (take-back / raw), backup_s (the automatic backup the run makes first, measured on its own),
// us_per_member (run time per generated member, to compare sizes); the cpu_ counters are the same
// over the process's CPU time, steadier on a busy machine.
//
// 10,000 members run by default; PLVX_BENCH_LARGE=1 adds 100,000 (several minutes).
#include "bench_association.h"
#include "bench_registration.h"
#include "bench_rows.h"
#include "billing/invoice_run.h"
#include "billing/invoice_takeback.h"
#include "yearly/demo.h"
#include "storage/backup.h"

#include <benchmark/benchmark.h>
#include <optional>
#include <vector>

using namespace plvx;
using namespace plvx::bench;

namespace {

void BM_InvoiceRun(benchmark::State& state) {
    const int members = int(state.range(0));
    for (auto _ : state) {
        bench::BenchAssociation a;
        if (!a.create()) {
            state.SkipWithError("the association could not be created");
            return;
        }
        AppContext& app = *a.app;
        storage::Database* db = a.db.get();
        ScriptedInteraction& ui = a.ui;
        if (!yearly::fillDemoAssociation(app, {members, 1})) {
            state.SkipWithError("the demo association was refused");
            return;
        }

        bool ok = true;
        const Timing backup = timed([&] { ok = storage::automaticBackup(app, QStringLiteral(" - Messung")); });
        if (!ok) {
            state.SkipWithError("the backup failed");
            return;
        }

        std::optional<billing::InvoiceRunResult> result;
        const Timing run = timed([&] { result = billing::runInvoiceCreation(app, QStringLiteral("01.03.2026")); });
        if (!result || !result->posted || result->invoices == 0) {
            state.SkipWithError("the run did not create and post the invoices");
            return;
        }

        std::vector<TableRows> tables;
        tables.push_back(takeRows(*db, QStringLiteral("SOLLSTELLUNG"), QStringLiteral("SNr")));
        tables.push_back(takeRows(*db, QStringLiteral("BUCHUNG"), QStringLiteral("BNr")));
        tables.push_back(takeRows(*db, QStringLiteral("RECHNUNGSDETAIL"), QStringLiteral("ENr")));
        tables.push_back(takeRows(*db, QStringLiteral("JAHRESRECHNUNG"), QStringLiteral("Rechnungsnr")));
        std::reverse(tables.begin(), tables.end());
        const Timing raw = timed([&] { ok = rawInsert(*db, tables); });
        if (!ok) {
            state.SkipWithError("the raw insert failed");
            return;
        }

        // The rows are back as the run wrote them: the take-back works on the run's own data.
        ui.answerOkCancel(true);  // "Die Jahresrechnungen werden zurückgenommen!"
        const Timing takeback = timed([&] { ok = billing::takeBackInvoiceRun(app); });
        if (!ok || db->scalar(QStringLiteral("SELECT count(*) FROM JAHRESRECHNUNG")).toInt() != 0) {
            state.SkipWithError("the take-back failed");
            return;
        }

        state.SetIterationTime(run.wall);
        state.counters["invoices"] = result->invoices;
        state.counters["backup_s"] = backup.wall;
        state.counters["raw_s"] = raw.wall;
        state.counters["ratio"] = run.wall / raw.wall;
        state.counters["cpu_ratio"] = run.cpu / raw.cpu;
        state.counters["takeback_s"] = takeback.wall;
        state.counters["takeback_ratio"] = takeback.wall / raw.wall;
        state.counters["takeback_cpu_ratio"] = takeback.cpu / raw.cpu;
        state.counters["us_per_member"] = run.wall * 1e6 / members;
        state.counters["cpu_us_per_member"] = run.cpu * 1e6 / members;
    }
    state.SetItemsProcessed(state.iterations() * members);
}

const bool registered = [] {
    if (qEnvironmentVariableIsSet("PLVX_BENCH_LARGE"))
        bench::registerWholeRun("BM_InvoiceRun", BM_InvoiceRun, {10000, 100000});
    else
        bench::registerWholeRun("BM_InvoiceRun", BM_InvoiceRun, {10000});
    return true;
}();

}  // namespace
