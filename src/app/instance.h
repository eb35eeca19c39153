#pragma once
// One running program per start directory, and the restart after a load or an association switch.

#include "app/process_lock.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace plvx {
class Clock;
class ProtocolLog;
}

namespace plvx::app {

// The lock file "plvx.lock" in the start directory, held by the system for the running program:
// a program that ended, however it ended, holds nothing.
class InstanceLock {
public:
    InstanceLock(const QString& startDir, const Clock& clock);
    // False when another program holds the lock.
    bool tryLock();
    void unlock();
    bool isLocked() const { return lock_.isLocked(); }

private:
    const Clock& clock_;
    ProcessLock lock_;
};

// The lock file "plvx.lock" in an association's folder: one PLVX program at a time works on an
// association (the desktop for its whole session, a command line run for its command), whichever
// start directory or front end it came from. Released when the object goes.
// Sessions inside one program share the lock: it keeps other programs out, not the program's own
// parts (a restart of the session, a second window).
class AssociationLock {
public:
    AssociationLock(const QString& associationDir, const Clock& clock);
    // Waits up to `waitMs` for another program to finish. False when it still holds the association.
    [[nodiscard]] bool tryLock(int waitMs);
    bool isLocked() const { return held_ != nullptr; }
    // After a failed tryLock: that the database is in use, and by whom and since when as far as the
    // lock file tells; or why the lock file cannot be used at all.
    QString busyMessage() const;

private:
    QString file_;
    const Clock& clock_;
    std::shared_ptr<ProcessLock> held_;
    QString problem_;
};

inline constexpr const char* kAlreadyRunning = "Anwendung läuft bereits";

// The arguments the program was started with, after its own name, exactly as given. Read from
// argv before the application object exists: that takes out the toolkit's own ("-platform xcb",
// "-display :1"), which a restart must hand on all the same.
QStringList startArguments(int argc, const char* const* argv);

// `neuStart`: protocol entry "Neu" / "Start" (when there is a log), the lock released, then the
// program `executable` started again in the start directory with the arguments it was started
// with. The caller quits right after. False when the new process could not be started.
bool neuStart(const ProtocolLog* log, InstanceLock& lock, const QString& executable, const QStringList& arguments,
              const QString& startDir);

}  // namespace plvx::app
