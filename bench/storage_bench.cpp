// Writing many rows: the storage layer (catalogue checks, text cutting, money conversion,
// cached statements) against raw SQLite prepared statements on the same table. Every mass
// run of the program writes through this path.
#include "storage/row_writer.h"
#include "storage/schema.h"
#include "storage/transaction.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace plvx;
using namespace plvx::storage;

namespace {

// Rows written per iteration by each of the three benchmarks, and the factor behind items
// processed.
constexpr int kRows = 100000;

// Opens an empty in-memory database and creates the program's schema in it, so BUCHUNG exists and
// BNr 1 to kRows never collides with earlier rows.
std::unique_ptr<Database> freshDatabase() {
    auto db = Database::open(QStringLiteral(":memory:"), Database::Mode::CreateNew);
    createSchema(*db);
    return db;
}

void BM_InsertThroughStorageLayer(benchmark::State& state) {
    for (auto _ : state) {
        // Leaves the database's creation out of the timing, so only the writes are measured.
        state.PauseTiming();
        auto db = freshDatabase();
        state.ResumeTiming();
        // One transaction around all rows, matching the BEGIN and COMMIT of the raw variant, so
        // only the per-row path differs.
        Transaction tx(*db);
        // The column list is given once, and each insert call passes its values in this same
        // order.
        RowInserter insert(*db, QStringLiteral("BUCHUNG"),
                           {"BNr", "Jahr", "Konto", "Betrag", "Buchungstyp", "Gegenkonto", "Belegnr", "Datum", "Text",
                            "Steuerschluessel", "Gebucht"});
        for (int i = 1; i <= kRows; ++i) {
            insert.insert({i, 2026, 17, mv(Money::fromCents(i)), QStringLiteral("s"), 42, QString::number(i),
                           QStringLiteral("13.12.2026"), QStringLiteral("Jahresrechnung Meier"), QStringLiteral("0"),
                           true});
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertRawSqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto db = freshDatabase();
        state.ResumeTiming();
        // Uses the same database and schema through SQLite's own handle, which keeps the
        // comparison on equal terms.
        sqlite3* h = db->sqliteHandle();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        // Prepared once and reused for every row. After each step, reset lets the next row's binds
        // replace the values.
        sqlite3_prepare_v2(h,
                           "INSERT INTO BUCHUNG (BNr, Jahr, Konto, Betrag, Buchungstyp, Gegenkonto, Belegnr, Datum, "
                           "Text, Steuerschluessel, Gebucht) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            const std::string beleg = std::to_string(i);
            sqlite3_bind_int64(st, 1, i);
            sqlite3_bind_int64(st, 2, 2026);
            sqlite3_bind_int64(st, 3, 17);
            sqlite3_bind_int64(st, 4, i * 100LL);
            sqlite3_bind_text(st, 5, "s", -1, SQLITE_STATIC);
            sqlite3_bind_int64(st, 6, 42);
            // The number's text lives only for this loop pass, so SQLite must copy it (TRANSIENT),
            // while the literals stay valid and are bound as STATIC.
            sqlite3_bind_text(st, 7, beleg.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 8, "13.12.2026", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 9, "Jahresrechnung Meier", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 10, "0", -1, SQLITE_STATIC);
            // The flag is written as the integer 1.
            sqlite3_bind_int64(st, 11, 1);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(BM_InsertThroughStorageLayer)->Unit(benchmark::kMillisecond)->MinTime(2);
// The convenience path of single writes (dialogs), for comparison.
void BM_InsertRowByRow(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto db = freshDatabase();
        state.ResumeTiming();
        Transaction tx(*db);
        for (int i = 1; i <= kRows; ++i) {
            // Each row is passed by column name and value, without a prepared inserter, inside the
            // same single transaction.
            insertRow(*db, QStringLiteral("BUCHUNG"),
                      {{"BNr", i}, {"Jahr", 2026}, {"Konto", 17}, {"Betrag", mv(Money::fromCents(i))},
                       {"Buchungstyp", QStringLiteral("s")}, {"Gegenkonto", 42}, {"Belegnr", QString::number(i)},
                       {"Datum", QStringLiteral("13.12.2026")}, {"Text", QStringLiteral("Jahresrechnung Meier")},
                       {"Steuerschluessel", QStringLiteral("0")}, {"Gebucht", true}});
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_InsertRowByRow)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_InsertRawSqlite)->Unit(benchmark::kMillisecond)->MinTime(2);
// Defines main, which runs every benchmark registered in this binary.
BENCHMARK_MAIN();
