#include "app/instance.h"

#include "common/protocol_log.h"

#include <QDir>
#include <QProcess>
#include <map>

namespace plvx::app {

InstanceLock::InstanceLock(const QString& startDir) : lock_(QDir(startDir).filePath(QStringLiteral("plvx.lock"))) {
    // A program may run for days; only a lock whose process is gone counts as stale.
    lock_.setStaleLockTime(0);
}

bool InstanceLock::tryLock() { return lock_.tryLock(0); }

void InstanceLock::unlock() {
    if (lock_.isLocked()) lock_.unlock();
}

AssociationLock::AssociationLock(const QString& associationDir)
    : file_(QDir::cleanPath(QDir(associationDir).absoluteFilePath(QStringLiteral("plvx.lock")))) {}

bool AssociationLock::tryLock(int waitMs) {
    if (held_) return true;
    // The locks this program holds, by file; the last holder to go releases it.
    static std::map<QString, std::weak_ptr<QLockFile>> held;
    if (auto existing = held[file_].lock()) {
        held_ = existing;
        return true;
    }
    auto lock = std::make_shared<QLockFile>(file_);
    lock->setStaleLockTime(0);  // only a lock whose process is gone is taken over
    if (!lock->tryLock(waitMs)) return false;
    held[file_] = lock;
    held_ = std::move(lock);
    return true;
}

bool neuStart(const ProtocolLog* log, InstanceLock& lock, const QString& executable, const QString& startDir) {
    if (log) log->entry(QStringLiteral("Neu"), QStringLiteral("Start"));
    // Released first, so that the new process finds the start directory free.
    lock.unlock();
    return QProcess::startDetached(executable, {}, startDir);
}

}  // namespace plvx::app
