#pragma once
// Runs one at a time per association. In its file, the association's lock file already keeps every
// other program out. On a server several programs work at once, so a run (invoice run, settlement,
// SEPA file, closings, year change, statement booking, restoring a backup) holds the server's
// advisory lock of the association's schema: the server releases it when the run ends, and when
// the program's connection ends, killed or not. Who holds it is told to the one who waits.

#include "common/lock_holder.h"

#include <QString>
#include <optional>

namespace plvx {
class Clock;
}

namespace plvx::storage {

class Database;

class RunLock {
public:
    RunLock(Database& db, const Clock& clock) : db_(db), clock_(clock) {}
    // Releases the lock if held.
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock, waiting as long as for a busy database (always true in a file). A run of
    // the same program inside this one takes it again at once. False when another program's run
    // holds it; refusal() then says so, naming the holder.
    [[nodiscard]] bool acquire();
    void release();
    // "Die Datenbank wird gerade von einem anderen Programm benutzt. …" and the holder's line.
    QString refusal() const;

private:
    std::optional<LockHolder> holder();
    Database& db_;
    const Clock& clock_;
    bool held_ = false;
    std::optional<LockHolder> refusedBy_;
};

// The holder as the server keeps it in the connection's application name, and back: program,
// process, since and machine (cut to the server's 63 bytes, so the machine comes last).
QString holderTag(const LockHolder& holder);
std::optional<LockHolder> holderFromTag(const QString& tag);

}  // namespace plvx::storage
