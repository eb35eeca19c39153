#include "app/process_lock.h"

#include "common/clock.h"
#include "common/system_error_text.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plvx::app {

namespace {

const QString kProgram = QStringLiteral("Programm: ");
const QString kProcess = QStringLiteral("Prozess: ");
const QString kMachine = QStringLiteral("Rechner: ");
const QString kSince = QStringLiteral("Seit: ");
// More than a holder ever writes; a larger file is not ours.
constexpr qint64 kMaxInfoBytes = 4096;

QString oneLine(QString text) {
    text.replace(u'\n', u' ').replace(u'\r', u' ');
    return text.left(100);
}

QString errorText() { return germanSystemError(errno); }

// Opens a regular file without following a link and without waiting on a pipe.
int openRegular(const QByteArray& path, int flags, mode_t mode = 0) {
    const int fd = ::open(path.constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;  // a pipe, a device: no lock file
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<LockHolder> readLockHolder(const QString& file) {
    const int fd = openRegular(QFile::encodeName(file), O_RDONLY);
    if (fd < 0) return std::nullopt;
    QByteArray bytes(kMaxInfoBytes + 1, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    ::close(fd);
    if (n <= 0 || n > kMaxInfoBytes) return std::nullopt;
    bytes.truncate(n);
    LockHolder holder;
    for (const QString& line : QString::fromUtf8(bytes).split(u'\n')) {
        if (line.startsWith(kProgram)) holder.program = oneLine(line.mid(kProgram.size()));
        else if (line.startsWith(kProcess)) holder.process = line.mid(kProcess.size()).toLongLong();
        else if (line.startsWith(kMachine)) holder.machine = oneLine(line.mid(kMachine.size()));
        else if (line.startsWith(kSince)) holder.since = QDateTime::fromString(line.mid(kSince.size()), Qt::ISODate);
    }
    if (holder.program.isEmpty() || holder.process <= 0 || holder.machine.isEmpty() || !holder.since.isValid())
        return std::nullopt;
    return holder;
}

ProcessLock::~ProcessLock() { unlock(); }

int ProcessLock::openLockFile() {
    const QByteArray path = QFile::encodeName(file_);
    int error = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = openRegular(path, O_RDWR | O_CREAT, 0644);
        error = errno;
        // A lock file of another user that we may only read still takes a lock.
        if (fd < 0 && error == EACCES) {
            fd = openRegular(path, O_RDONLY);
            if (fd < 0 && errno != ENOENT) error = errno;  // ENOENT: no file, and none may be made here
        }
        if (fd >= 0) return fd;
        // A link, a pipe or a file nobody can open in the lock file's place is no lock: it goes.
        if ((error == ELOOP || error == EINVAL || error == EACCES) && attempt == 0 && ::unlink(path.constData()) == 0)
            continue;
        break;
    }
    problem_ = QStringLiteral("Die Sperrdatei %1 kann nicht geöffnet werden: %2")
                   .arg(file_, germanSystemError(error));
    return -1;
}

bool ProcessLock::tryLock(const Clock& clock) {
    if (fd_ >= 0) return true;
    problem_.clear();
    const QByteArray path = QFile::encodeName(file_);
    // The holder before us removes the file as it lets go; a lock taken on the removed file is
    // no lock on the name, so then the name is opened anew.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = openLockFile();
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                problem_ = QStringLiteral("Die Sperrdatei %1 kann nicht gesperrt werden: %2").arg(file_, errorText());
            ::close(fd);
            return false;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            break;
        }
        ::close(fd);
    }
    if (fd_ < 0) {
        problem_ = QStringLiteral("Die Sperrdatei %1 kann nicht gesperrt werden.").arg(file_);
        return false;
    }
    // For people only: who holds it and since when.
    const QByteArray info = (kProgram + oneLine(thisProgramName()) + u'\n' +
                             kProcess + QString::number(::getpid()) + u'\n' + kMachine +
                             oneLine(QSysInfo::machineHostName()) + u'\n' + kSince +
                             clock.now().toString(Qt::ISODate) + u'\n')
                                .toUtf8();
    if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, info.constData(), size_t(info.size()), 0);
    return true;
}

void ProcessLock::unlock() {
    if (fd_ < 0) return;
    // Removed while still held: whoever opened it meanwhile finds the name gone and opens anew.
    ::unlink(QFile::encodeName(file_).constData());
    ::close(fd_);
    fd_ = -1;
}

}  // namespace plvx::app
