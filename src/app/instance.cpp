#include "app/instance.h"

#include "common/protocol_log.h"

#include <QDir>
#include <QProcess>

namespace plvx::app {

InstanceLock::InstanceLock(const QString& startDir) : lock_(QDir(startDir).filePath(QStringLiteral("plvx.lock"))) {
    // A program may run for days; only a lock whose process is gone counts as stale.
    lock_.setStaleLockTime(0);
}

bool InstanceLock::tryLock() { return lock_.tryLock(0); }

void InstanceLock::unlock() {
    if (lock_.isLocked()) lock_.unlock();
}

bool neuStart(const ProtocolLog* log, InstanceLock& lock, const QString& executable, const QString& startDir) {
    if (log) log->entry(QStringLiteral("Neu"), QStringLiteral("Start"));
    // Released first, so that the new process finds the start directory free.
    lock.unlock();
    return QProcess::startDetached(executable, {}, startDir);
}

}  // namespace plvx::app
