#include "common/safe_output.h"

#include "common/system_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plvx {

namespace {

QString errnoText() { return germanSystemError(errno); }

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

bool holdsAssociationDatabase(const QDir& dir) { return QFileInfo(dir.filePath(QStringLiteral("plvx.db"))).exists(); }

// An association folder: its data directory holds the database, or it carries the protocol log
// beside a data or backup directory (data removed, backups kept).
bool isAssociationFolder(const QDir& dir) {
    if (holdsAssociationDatabase(QDir(dir.filePath(QStringLiteral("Daten"))))) return true;
    return QFileInfo(dir.filePath(QStringLiteral("Protokol.log"))).isFile() &&
           (QFileInfo(dir.filePath(QStringLiteral("Daten"))).isDir() ||
            QFileInfo(dir.filePath(QStringLiteral("DaSi"))).isDir());
}

// The folders of an association that only the program itself writes.
bool isGuardedFolder(const QString& canonicalDir) {
    for (QDir d(canonicalDir);;) {
        if (holdsAssociationDatabase(d)) return true;
        const QString name = d.dirName();
        if (name == QLatin1String("Daten") || name == QLatin1String("DaSi") || name == QLatin1String("Daten.neu") ||
            name == QLatin1String("Daten.alt")) {
            QDir parent = d;
            if (parent.cdUp() && isAssociationFolder(parent)) return true;
        }
        if (d.isRoot() || !d.cdUp()) return false;
    }
}

}  // namespace

std::optional<QString> outputTargetProblem(const QString& target) {
    if (target.trimmed().isEmpty()) return QStringLiteral("Bitte geben Sie eine Ausgabedatei an.");
    const QFileInfo info(target);
    if (info.isDir())
        return QStringLiteral("\"%1\" ist ein Ordner, keine Datei.").arg(shown(target));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QStringLiteral("Der Ordner \"%1\" ist nicht vorhanden.").arg(shown(info.absolutePath()));
    // A link is judged by where it leads.
    const QString resolved = info.exists() ? QFileInfo(info.canonicalFilePath()).absolutePath() : folder;
    if (isGuardedFolder(folder) || isGuardedFolder(resolved))
        return QStringLiteral("Die Datei \"%1\" würde im Datenverzeichnis oder in der Datensicherung des Vereins "
                              "liegen und wird nicht geschrieben. Bitte wählen Sie einen anderen Ordner.")
            .arg(shown(target));
    return std::nullopt;
}

namespace {

// The file being written as a device: every write goes out whole (a short write is continued, an
// interrupted one retried) or fails, and the first failure sticks, so that the end of the file
// knows of it even when the writer (a PDF writer) ignored what a write returned.
class CheckedFileDevice final : public QIODevice {
public:
    CheckedFileDevice(int fd, bool sequential) : fd_(fd), sequential_(sequential) {}
    bool failed() const { return failure_ != 0; }
    bool isSequential() const override { return sequential_; }
    bool seek(qint64 pos) override {
        if (sequential_ || ::lseek(fd_, off_t(pos), SEEK_SET) < 0) return false;
        return QIODevice::seek(pos);
    }
    qint64 size() const override {
        struct stat st {};
        return !sequential_ && ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : 0;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        if (failure_) return -1;
        qint64 done = 0;
        while (done < len) {
            const ssize_t n = ::write(fd_, data + done, size_t(len - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // Nothing written without an error only happens when there is no room left.
            failure_ = n < 0 ? errno : ENOSPC;
            setErrorString(germanSystemError(failure_));
            return -1;
        }
        return done;
    }

private:
    int fd_;
    bool sequential_;
    int failure_ = 0;
};

}  // namespace

SafeOutputFile::SafeOutputFile(QString target) : target_(std::move(target)) {}

SafeOutputFile::~SafeOutputFile() {
    if (!committed_) cancel();
}

bool SafeOutputFile::fail(const QString& detail) {
    error_ = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(shown(target_), detail);
    cancel();
    return false;
}

// A write or commit after a failure keeps the first reason.
bool SafeOutputFile::notOpen() {
    if (error_.isEmpty()) return fail(QStringLiteral("die Datei ist nicht geöffnet"));
    return false;
}

namespace {
// The process's umask, read without changing it where the kernel tells it; else set and put back.
mode_t processUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return static_cast<mode_t>(mask);
        }
    }
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}
} // namespace

bool SafeOutputFile::open() {
    if (const auto problem = outputTargetProblem(target_)) {
        error_ = *problem;
        return false;
    }
    const QFileInfo info(target_);
    const QByteArray native = QFile::encodeName(target_);
    struct stat st {};
    const bool exists = ::stat(native.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe cannot be replaced by a rename: written straight, still checked.
        fd_ = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) return fail(errnoText());
    } else {
        QByteArray pattern =
            QFile::encodeName(QDir(info.absolutePath()).filePath(u'.' + info.fileName() + QStringLiteral(".XXXXXX")));
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) return fail(errnoText());
        temporary_ = QFile::decodeName(pattern);
        // A replaced file keeps who may read it; a new one gets the rights any new file of the
        // user gets (the temporary file starts private).
        (void)::fchmod(fd_, ownerOnly_ ? 0600 : exists ? (st.st_mode & 07777) : (0666 & ~processUmask()));
    }
    file_ = std::make_unique<CheckedFileDevice>(fd_, temporary_.isEmpty() && !S_ISREG(st.st_mode));
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(file_->errorString());
    return true;
}

QIODevice& SafeOutputFile::device() { return *file_; }

bool SafeOutputFile::write(const QByteArray& bytes) {
    if (!file_ || completed_) return notOpen();
    if (file_->write(bytes) != bytes.size()) return fail(file_->errorString());
    return true;
}

bool SafeOutputFile::commit() {
    if (!complete()) return false;
    if (!publish()) {
        cancel();
        return false;
    }
    return true;
}

bool SafeOutputFile::complete() {
    if (completed_) return true;
    if (!file_ || fd_ < 0) return notOpen();
    if (static_cast<const CheckedFileDevice&>(*file_).failed()) return fail(file_->errorString());
    file_->close();
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return fail(errnoText());
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(errnoText());
    completed_ = true;
    return true;
}

bool SafeOutputFile::publish() {
    if (!completed_) {
        if (error_.isEmpty()) return fail(QStringLiteral("die Datei ist nicht vollständig geschrieben"));
        return false;
    }
    if (committed_) return true;
    if (!temporary_.isEmpty()) {
        if (std::rename(QFile::encodeName(temporary_).constData(), QFile::encodeName(target_).constData()) != 0) {
            error_ = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(shown(target_), errnoText());
            return false;
        }
        temporary_.clear();
        committed_ = true;
        if (!syncFolder(QFileInfo(target_).absolutePath())) {
            error_ = QStringLiteral("Die Datei \"%1\" kann nicht gesichert werden: %2").arg(shown(target_), errnoText());
            return false;
        }
    }
    committed_ = true;
    return true;
}

void SafeOutputFile::leaveForRecovery() { committed_ = true; }

void SafeOutputFile::cancel() {
    if (file_) file_->close();
    file_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty()) ::unlink(QFile::encodeName(temporary_).constData());
    temporary_.clear();
}

bool isTemporaryOutputOf(const QString& fileName, const QString& targetName) {
    return temporaryOutputTarget(fileName) == targetName;
}

std::optional<QString> temporaryOutputTarget(const QString& fileName) {
    // mkostemp's six letters and digits after ".<target>."
    constexpr int kSuffix = 6;
    if (fileName.size() < kSuffix + 3 || !fileName.startsWith(u'.') || fileName.at(fileName.size() - kSuffix - 1) != u'.')
        return std::nullopt;
    for (qsizetype i = fileName.size() - kSuffix; i < fileName.size(); ++i)
        if (!fileName.at(i).isLetterOrNumber() || fileName.at(i).unicode() > 127) return std::nullopt;
    return fileName.mid(1, fileName.size() - kSuffix - 2);
}

static bool syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

bool syncFolder(const QString& folder) { return syncPath(folder, O_DIRECTORY); }

bool syncFile(const QString& file) { return syncPath(file, 0); }

std::optional<QString> writeFileSafely(const QString& target, const QByteArray& bytes) {
    SafeOutputFile out(target);
    if (!out.open() || !out.write(bytes) || !out.commit()) return out.errorMessage();
    return std::nullopt;
}

}  // namespace plvx
