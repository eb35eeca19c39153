#pragma once
// Every file the program writes for the user (PDF prints, exports, journals) goes through here:
// written into a temporary file beside the target, each write and the close checked, and only a
// complete file renamed into place. A failed write leaves the old file as it was and no scrap.
//
// A target inside an association's data directory ("Daten") or its backups ("DaSi") is refused:
// an output must never be able to overwrite the database or a safety copy.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QFile;
class QIODevice;

namespace plvx {

// Why `target` must not be written, in German; nothing when it may. Refused: a folder, a target
// whose folder does not exist, and anything inside an association's data directory, its backup
// directory or a folder holding an association database (a backup, a load in progress).
std::optional<QString> outputTargetProblem(const QString& target);

class SafeOutputFile {
public:
    explicit SafeOutputFile(QString target);
    // Removes the temporary file unless commit() succeeded.
    ~SafeOutputFile();
    SafeOutputFile(const SafeOutputFile&) = delete;
    SafeOutputFile& operator=(const SafeOutputFile&) = delete;

    // Checks the target and creates the temporary file. False with errorMessage() set.
    [[nodiscard]] bool open();
    // The open file for writers that want a device (a PDF writer); unbuffered, so a failed
    // write shows in its error state at once.
    QIODevice& device();
    [[nodiscard]] bool write(const QByteArray& bytes);
    // Flushes to the disk, closes, and renames the file into place; every step checked.
    // False with errorMessage() set; the temporary file is gone then.
    [[nodiscard]] bool commit();
    void cancel();

    const QString& target() const { return target_; }
    const QString& errorMessage() const { return error_; }

private:
    bool fail(const QString& detail);
    bool notOpen();

    QString target_;
    QString temporary_;  // empty when writing straight to a device (a pipe, /dev/stdout)
    int fd_ = -1;
    std::unique_ptr<QFile> file_;
    QString error_;
    bool committed_ = false;
};

// Writes `bytes` to `target` through a SafeOutputFile. The German reason on failure.
[[nodiscard]] std::optional<QString> writeFileSafely(const QString& target, const QByteArray& bytes);

}  // namespace plvx
