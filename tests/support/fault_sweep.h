#pragma once
// A run swept over a failing disk: run once to count its writes and syncs, then once for each of
// them with that one failing (full disk, I/O error), each time from the state before. Afterwards the
// database as on the disk must be as before the run, or, where the run reported success, as after
// it (or in a state `resumable` accepts: one a later run completes).

#include "storage/database.h"
#include "support/faulty_disk.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace plvx::test {

inline void copyDatabase(sqlite3* to, sqlite3* from) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    ASSERT_NE(b, nullptr);
    sqlite3_backup_step(b, -1);
    ASSERT_EQ(sqlite3_backup_finish(b), SQLITE_OK);
}

// `onDisk` reads the database with a connection of its own (a hot journal is played back).
inline void sweepFailingDisk(FaultyDisk& disk, storage::Database& db, const char* name, const std::function<QStringList()>& onDisk,
                             const std::function<bool()>& work, const std::function<bool()>& resumable = [] { return false; }) {
    const auto saved = storage::Database::open(QStringLiteral(":memory:"), storage::Database::Mode::CreateNew);
    copyDatabase(saved->sqliteHandle(), db.sqliteHandle());
    const QStringList before = onDisk();
    disk.count();
    ASSERT_TRUE(work()) << name;
    const int operations = disk.operations();
    const QStringList after = onDisk();
    ASSERT_NE(after, before) << name;
    for (FaultyDisk::Fault fault : {FaultyDisk::Full, FaultyDisk::IoError}) {
        for (int n = 1; n <= operations; ++n) {
            SCOPED_TRACE(QStringLiteral("%1: fault %2 at %3 of %4").arg(QLatin1String(name)).arg(int(fault)).arg(n).arg(operations).toStdString());
            copyDatabase(db.sqliteHandle(), saved->sqliteHandle());
            disk.failAt(n, fault);
            const bool done = work();
            disk.off();
            ASSERT_TRUE(disk.fired());
            const QStringList now = onDisk();
            if (done) EXPECT_EQ(now, after);
            else EXPECT_TRUE(now == before || resumable()) << "the books are neither before nor after the run";
        }
    }
}

}  // namespace plvx::test
