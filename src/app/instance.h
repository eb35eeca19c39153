#pragma once
// One running program per start directory, and the restart after a load or an association switch.

#include <QLockFile>
#include <QString>

namespace plvx {
class ProtocolLog;
}

namespace plvx::app {

// The lock file "plvx.lock" in the start directory. A lock left by a program that no longer runs
// is taken over.
class InstanceLock {
public:
    explicit InstanceLock(const QString& startDir);
    // False when another program holds the lock.
    bool tryLock();
    void unlock();
    bool isLocked() const { return lock_.isLocked(); }

private:
    QLockFile lock_;
};

inline constexpr const char* kAlreadyRunning = "Anwendung läuft bereits";

// `neuStart`: protocol entry "Neu" / "Start" (when there is a log), the lock released, then the
// program `executable` started again in the start directory. The caller quits right after.
// False when the new process could not be started.
bool neuStart(const ProtocolLog* log, InstanceLock& lock, const QString& executable, const QString& startDir);

}  // namespace plvx::app
