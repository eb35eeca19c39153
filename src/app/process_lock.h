#pragma once
// A lock on a file that the system holds for this process: taken on an open descriptor, it ends
// with the descriptor, so a process that is killed or crashes leaves nothing locked behind.
// What the file says (program, process, machine, since when) is for people only: a file that is
// empty, unreadable or written by someone else locks nothing.

#include "common/lock_holder.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace plvx {
class Clock;
}

namespace plvx::app {

// The holder a lock file names (as its holder wrote it); nothing when the file is missing, empty or says something else.
std::optional<LockHolder> readLockHolder(const QString& file);

class ProcessLock {
public:
    explicit ProcessLock(QString file) : file_(std::move(file)) {}
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // Takes the lock without waiting. False when another holder has it (another process, or another
    // ProcessLock of this one: the kernel lock belongs to the open file, not to the process), or
    // when the file cannot be opened; problem() then says why. The file then names this process,
    // holding since `clock`'s now.
    [[nodiscard]] bool tryLock(const Clock& clock);
    // Releases the lock and removes the file.
    void unlock();
    bool isLocked() const { return fd_ >= 0; }
    const QString& file() const { return file_; }
    // Why the last tryLock could not even try: the file cannot be opened. Empty when it was held.
    const QString& problem() const { return problem_; }

private:
    int openLockFile();
    QString file_;
    int fd_ = -1;
    QString problem_;
};

}  // namespace plvx::app
