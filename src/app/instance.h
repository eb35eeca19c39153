#pragma once
// One running program per start directory, and the restart after a load or an association switch.

#include <QLockFile>
#include <QString>
#include <memory>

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

// The lock file "plvx.lock" in an association's folder: one PLVX program at a time works on an
// association (the desktop for its whole session, a command line run for its command), whichever
// start directory or front end it came from. Released when the object goes.
// Sessions inside one program share the lock: it keeps other programs out, not the program's own
// parts (a restart of the session, a second window).
class AssociationLock {
public:
    explicit AssociationLock(const QString& associationDir);
    // Waits up to `waitMs` for another program to finish. False when it still holds the association.
    [[nodiscard]] bool tryLock(int waitMs);
    bool isLocked() const { return held_ != nullptr; }

private:
    QString file_;
    std::shared_ptr<QLockFile> held_;
};

inline constexpr const char* kAlreadyRunning = "Anwendung läuft bereits";

// `neuStart`: protocol entry "Neu" / "Start" (when there is a log), the lock released, then the
// program `executable` started again in the start directory. The caller quits right after.
// False when the new process could not be started.
bool neuStart(const ProtocolLog* log, InstanceLock& lock, const QString& executable, const QString& startDir);

}  // namespace plvx::app
