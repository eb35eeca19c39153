// The batch water settlement of n meters whose readings are captured, against a raw SQLite write
// of the same settlement rows into the same table in the same run. The counter "ratio" is the
// batch's time over the raw write's, "cpu_ratio" the same in CPU time; the batch also reads
// every meter's tenant, garden, readings and main meter and writes its credit and protocol lines.
#include "common/clock.h"
#include "common/protocol_log.h"
#include "common/scripted_interaction.h"
#include "consumption/settlements.h"
#include "storage/association_setup.h"
#include "storage/database.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <sqlite3.h>

using namespace plvx;
using namespace plvx::storage;

namespace {

// n gardens, each with a tenant and a water meter read at the end of 2024 and 2025.
void fillMeters(Database& db, int n) {
    Transaction tx(db);
    db.exec("UPDATE VERBRAUCHSABRECHNUNG SET Abrechnungsverfahren = 'o', VPreis1 = 15000, Mehrwertsteuersatz = 7 "
            "WHERE Kennzeichen = 'w'");
    db.exec("UPDATE HAUPTZAEHLER SET Grundpreis = 1000000, VorausProzent = 50 WHERE IHZNr = 1");
    db.exec("INSERT INTO WZEITRAUM (AbrJahr, Zaehler1, Zaehler2) VALUES (2026, 2024, 2025)");
    RowInserter garden(db, "GARTEN", {"GNr", "GBez", "Kolonie", "Flaeche", "Pachtpreis", "Paechter", "Wasserzaehler"});
    RowInserter person(db, "PERSON", {"PNr", "Name", "Vorname", "Geschlecht", "Beitragsschluessel", "Geloescht"});
    RowInserter tenant(db, "PAECHTER", {"MNr", "GNr"});
    RowInserter meter(db, "WASSERZAEHLER", {"IZNr", "ZNr", "ZBez", "GNr", "Guthaben", "Geloescht", "VPreis", "HZNr"});
    RowInserter reading(db, "WZAEHLERSTAND", {"ENr", "ZNr", "Ablesedatum", "Stand", "Jahr", "Art"});
    for (int i = 1; i <= n; ++i) {
        const QString bez = QString::number(i) + u' ';
        const QString gnr = bez.rightJustified(10, u'0');
        garden.insert({gnr, bez, 1, 300.0, 1, true, true});
        person.insert({i, QStringLiteral("Name%1").arg(i), QStringLiteral("Vorname"), QStringLiteral("m"),
                       QStringLiteral("a"), false});
        tenant.insert({i, gnr});
        meter.insert({i, bez.rightJustified(12, u'0'), bez, gnr, mv(Money()), false, 1, 1});
        reading.insert({2 * i - 1, i, QStringLiteral("31.12.2024"), 100.0, 2024, QStringLiteral("j")});
        reading.insert({2 * i, i, QStringLiteral("31.12.2025"), 100.0 + (i % 50), 2025, QStringLiteral("j")});
    }
    tx.commit();
}

// CPU time of this process: on a machine shared with builds the wall-clock ratio swings with
// the load, the CPU ratio much less.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The rows the batch wrote, written again with SQLite's own prepared statement.
struct Seconds {
    double wall = 0, cpu = 0;
};

Seconds rawWriteSeconds(Database& db) {
    const auto rows = db.select("SELECT * FROM WABRECHNUNG ORDER BY RNr");
    db.exec("DELETE FROM WABRECHNUNG");
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    sqlite3* h = db.sqliteHandle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    const QStringList names{"ZNr", "ZNrSort", "PNr", "RTyp", "Jahr", "RDatum", "Bezeichnung", "Anrede", "Stand_Alt",
                            "Stand_Neu", "VerbrTage", "Verbrauch", "Schwund", "Anteil_Sch", "VerbrSumme", "Grund_HWW",
                            "CbmPreis", "NVerbrBetrag", "NettoBetrag", "ProzentS", "AnteilSteuer", "BruttoBetrag",
                            "Voraus", "Guthaben", "Schwundpauschale", "TextInd1", "BetragInd1", "TextInd2",
                            "BetragInd2", "RBetrag", "RFNr"};
    const QString sql = QStringLiteral("INSERT INTO WABRECHNUNG (%1) VALUES (%2)")
                            .arg(names.join(", "), QString("?, ").repeated(names.size() - 1) + "?");
    sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
    for (const Row& r : rows) {
        for (int i = 0; i < names.size(); ++i) {
            const QVariant& v = r.value(names[i]);
            if (v.typeId() == QMetaType::QString) {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(st, i + 1, v.toDouble());
            } else {
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            }
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpuSeconds() - cpuStart};
}

void BM_WaterBatchSettlement(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        const AssociationPaths paths{dir.path(), QStringLiteral("Bench")};
        FixedClock clock(QDate(2026, 3, 1));
        ScriptedInteraction ui;
        ui.answerYesNo(true);  // "Jahr … korrekt?"
        if (!createAssociation(paths, clock, ui)) {
            state.SkipWithError("the association could not be created");
            return;
        }
        auto db = Database::open(paths.databaseFile());
        ProtocolLog log(paths.associationDir(), clock);
        AppContext app{*db, ui, log, clock, paths};
        fillMeters(*db, n);

        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        const auto result = consumption::settleAll(app, consumption::MeterKind::Water, QStringLiteral("01.03.2026"));
        const double settle = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double settleCpu = cpuSeconds() - cpuStart;
        if (!result || result->created != n) {
            state.SkipWithError("the batch did not settle every meter");
            return;
        }
        const Seconds raw = rawWriteSeconds(*db);
        state.SetIterationTime(settle);
        state.counters["raw_s"] = raw.wall;
        state.counters["ratio"] = settle / raw.wall;
        state.counters["cpu_ratio"] = settleCpu / raw.cpu;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_WaterBatchSettlement)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
