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
#include "billing/invoice_run.h"
#include "billing/invoice_takeback.h"
#include "masterdata/demo.h"
#include "storage/backup.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <variant>
#include <vector>

using namespace plvx;

namespace {

// Wall time, and the process's CPU time, which other work on a shared machine disturbs less.
struct Stopwatch {
    using Clock = std::chrono::steady_clock;
    Clock::time_point wall = Clock::now();
    double cpu = cpuNow();

    static double cpuNow() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    double wallSeconds() const { return std::chrono::duration<double>(Clock::now() - wall).count(); }
    double cpuSeconds() const { return cpuNow() - cpu; }
};

struct Timing {
    double wall = 0, cpu = 0;
};

template <typename Work>
Timing timed(Work work) {
    const Stopwatch w;
    work();
    return {w.wallSeconds(), w.cpuSeconds()};
}

// One column value as SQLite takes it, converted before the clock starts.
using Cell = std::variant<std::monostate, qint64, double, std::string>;

struct TableRows {
    std::string insert;
    std::vector<std::vector<Cell>> rows;
};

// Every row of `table` with every column, then the table emptied.
TableRows takeRows(storage::Database& db, const QString& table, const QString& key) {
    TableRows t;
    const auto rows = db.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY ") + key);
    if (rows.empty()) return t;
    QStringList names;
    for (int i = 0; i < rows.front().columnCount(); ++i) names << rows.front().columnName(i);
    t.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(table, names.join(u','), QStringLiteral("?,").repeated(names.size() - 1) + u'?')
                   .toStdString();
    for (const storage::Row& r : rows) {
        std::vector<Cell> cells;
        for (int i = 0; i < r.columnCount(); ++i) {
            const QVariant& v = r.value(i);
            if (v.isNull()) cells.emplace_back(std::monostate{});
            else if (v.typeId() == QMetaType::QString) cells.emplace_back(v.toString().toStdString());
            else if (v.typeId() == QMetaType::Double) cells.emplace_back(v.toDouble());
            else cells.emplace_back(v.toLongLong());
        }
        t.rows.push_back(std::move(cells));
    }
    db.exec(QStringLiteral("DELETE FROM ") + table);
    return t;
}

// The rows written again with SQLite's own prepared statements in one transaction. False when
// SQLite refused a row.
bool rawInsert(storage::Database& db, const std::vector<TableRows>& tables) {
    sqlite3* h = db.handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    for (const TableRows& t : tables) {
        if (t.rows.empty()) continue;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, t.insert.c_str(), -1, &st, nullptr);
        for (const auto& row : t.rows) {
            for (int i = 0; i < int(row.size()); ++i) {
                const Cell& c = row[size_t(i)];
                if (const auto* n = std::get_if<qint64>(&c)) sqlite3_bind_int64(st, i + 1, *n);
                else if (const auto* d = std::get_if<double>(&c)) sqlite3_bind_double(st, i + 1, *d);
                else if (const auto* s = std::get_if<std::string>(&c))
                    sqlite3_bind_text(st, i + 1, s->data(), int(s->size()), SQLITE_STATIC);
                else sqlite3_bind_null(st, i + 1);
            }
            if (sqlite3_step(st) != SQLITE_DONE) {
                sqlite3_finalize(st);
                sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
                return false;
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    return sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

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
        if (!masterdata::fillDemoAssociation(app, {members, 1})) {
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
    auto* b = benchmark::RegisterBenchmark("BM_InvoiceRun", BM_InvoiceRun)->Arg(10000);
    if (qEnvironmentVariableIsSet("PLVX_BENCH_LARGE")) b->Arg(100000);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace
