#pragma once
// Every file the program writes for the user (PDF prints, exports, journals) goes through here:
// written into a temporary file beside the target, each write and the close checked, and only a
// complete file renamed into place. A failed write leaves the old file as it was and no scrap.
// A short write (the disk filled up in the middle of a block) is written on until every byte is
// out or the write fails; it never passes as done.
//
// A file the books record as made (a SEPA file, a printed journal) is finished in two steps:
// complete() leaves it whole and on the disk under its temporary name, the caller commits its
// record, and publish() renames it into place. A failed commit so leaves no file behind.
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

    // Before open(): the file is for its owner alone (0600), whatever the file it replaces allowed.
    void setOwnerOnly() { ownerOnly_ = true; }
    // Checks the target and creates the temporary file. False with errorMessage() set.
    [[nodiscard]] bool open();
    // The open file for writers that want a device (a PDF writer). Writers that ignore what a
    // write returns are caught all the same: the first failed write fails complete().
    QIODevice& device();
    [[nodiscard]] bool write(const QByteArray& bytes);
    // complete() and publish(); every step checked. False with errorMessage() set; the
    // temporary file is gone then.
    [[nodiscard]] bool commit();
    // Every write done, the file flushed to the disk and closed, still under its temporary name.
    // False with errorMessage() set; the temporary file is gone then.
    [[nodiscard]] bool complete();
    // Renames the completed file into place and makes the rename durable. False with
    // errorMessage() set; the complete temporary file is left then (temporaryPath()).
    [[nodiscard]] bool publish();
    // After a failed publish() of a file whose record is committed: the complete temporary file
    // stays for the next start to put in place.
    void leaveForRecovery();
    void cancel();

    const QString& target() const { return target_; }
    // The file being written, until it is published.
    const QString& temporaryPath() const { return temporary_; }
    const QString& errorMessage() const { return error_; }

private:
    bool fail(const QString& detail);
    bool notOpen();

    QString target_;
    QString temporary_;  // empty when writing straight to a device (a pipe, /dev/stdout)
    int fd_ = -1;
    std::unique_ptr<QIODevice> file_;
    QString error_;
    bool completed_ = false;
    bool committed_ = false;
    bool ownerOnly_ = false;
};

// A temporary file SafeOutputFile leaves beside `target` while writing it: ".<name>.XXXXXX".
bool isTemporaryOutputOf(const QString& fileName, const QString& targetName);
// The target name of a temporary output file name, or nothing when it is none.
std::optional<QString> temporaryOutputTarget(const QString& fileName);
// Makes a rename or removal in `folder` durable. False (errno set) when the folder cannot be synced.
bool syncFolder(const QString& folder);
// Puts what was written to `file` on the disk. False (errno set) when it cannot be synced.
bool syncFile(const QString& file);

// Writes `bytes` to `target` through a SafeOutputFile. The German reason on failure.
[[nodiscard]] std::optional<QString> writeFileSafely(const QString& target, const QByteArray& bytes);

}  // namespace plvx
