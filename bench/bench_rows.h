#pragma once
// What the benchmarks of a run compare with: wall and CPU time of a piece of work, and the rows a
// run wrote, taken out of their tables and written again with SQLite's own prepared statements
// in one transaction (the raw insert a run is measured against).

#include "storage/database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <ctime>
#include <sqlite3.h>
#include <string>
#include <variant>
#include <vector>

namespace plvx::bench {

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

// A row's values as SQLite takes them.
inline std::vector<Cell> cellsOf(const storage::Row& r) {
    std::vector<Cell> cells;
    for (int i = 0; i < r.columnCount(); ++i) {
        const QVariant& v = r.value(i);
        if (v.isNull()) cells.emplace_back(std::monostate{});
        else if (v.typeId() == QMetaType::QString) cells.emplace_back(v.toString().toStdString());
        else if (v.typeId() == QMetaType::Double) cells.emplace_back(v.toDouble());
        else cells.emplace_back(v.toLongLong());
    }
    return cells;
}

// Every row of `table` with every column, then the table emptied.
inline TableRows takeRows(storage::Database& db, const QString& table, const QString& key) {
    TableRows t;
    const auto rows = db.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY ") + key);
    if (rows.empty()) return t;
    QStringList names;
    for (int i = 0; i < rows.front().columnCount(); ++i) names << rows.front().columnName(i);
    t.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(table, names.join(u','), QStringLiteral("?,").repeated(names.size() - 1) + u'?')
                   .toStdString();
    for (const storage::Row& r : rows) t.rows.push_back(cellsOf(r));
    db.exec(QStringLiteral("DELETE FROM ") + table);
    return t;
}

// The rows of `query` as parameters of `statement` (an insert or an update by key), for
// rawInsert.
inline TableRows rowsFor(storage::Database& db, const QString& query, const QVariantList& params, const std::string& statement) {
    TableRows t;
    t.insert = statement;
    for (const storage::Row& r : db.select(query, params)) t.rows.push_back(cellsOf(r));
    return t;
}

// The rows written again with SQLite's own prepared statements in one transaction. False when
// SQLite refused a row.
inline bool rawInsert(storage::Database& db, const std::vector<TableRows>& tables) {
    sqlite3* h = db.sqliteHandle();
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

}  // namespace plvx::bench
