#include "app/instance.h"

#include "common/protocol_log.h"
#include "storage/database.h"
#include "storage/server_address.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <map>

namespace plvx::app {

namespace {
const QString kLockFileName = QStringLiteral("plvx.lock");
}

InstanceLock::InstanceLock(const QString& startDir, const Clock& clock)
    : clock_(clock), lock_(QDir(startDir).filePath(kLockFileName)) {}

bool InstanceLock::tryLock() { return lock_.tryLock(clock_); }

void InstanceLock::unlock() { lock_.unlock(); }

AssociationLock::AssociationLock(const QString& associationDir, const Clock& clock)
    : file_(QDir::cleanPath(QDir(associationDir).absoluteFilePath(kLockFileName))), clock_(clock) {}

bool AssociationLock::tryLock(int waitMs) {
    if (held_) return true;
    // An association on a server is worked on by several programs at once: the server keeps its
    // rows consistent, and its runs take the server's run lock (storage/run_lock.h).
    if (storage::readServerAddress(QFileInfo(file_).path())) return true;
    // The locks this program holds, by file; the last holder to go releases it. (Two kernel locks
    // of one program on one file would shut each other out.)
    static std::map<QString, std::weak_ptr<ProcessLock>> held;
    if (auto existing = held[file_].lock()) {
        held_ = existing;
        return true;
    }
    auto lock = std::make_shared<ProcessLock>(file_);
    QElapsedTimer waited;
    waited.start();
    while (!lock->tryLock(clock_)) {
        problem_ = lock->problem();
        if (!problem_.isEmpty() || waited.elapsed() >= waitMs) return false;
        QThread::msleep(100);
    }
    problem_.clear();
    held[file_] = lock;
    held_ = std::move(lock);
    return true;
}

QString AssociationLock::busyMessage() const {
    // Not in use, but the lock cannot be taken: that is what to mend.
    if (!problem_.isEmpty()) return problem_;
    QString text = QString::fromUtf8(storage::kDatabaseBusy);
    if (const auto holder = readLockHolder(file_)) text += u'\n' + lockHolderText(*holder);
    return text;
}

QStringList startArguments(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

bool neuStart(const ProtocolLog* log, InstanceLock& lock, const QString& executable, const QStringList& arguments,
              const QString& startDir) {
    if (log) log->entry(QStringLiteral("Neu"), QStringLiteral("Start"));
    // Released first, so that the new process finds the start directory free.
    lock.unlock();
    return QProcess::startDetached(executable, arguments, startDir);
}

}  // namespace plvx::app
