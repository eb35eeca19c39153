#include "storage/backup.h"

#include "storage/association_database.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/system_error_text.h"
#include "storage/app_context.h"
#include "storage/database.h"
#include "storage/run_lock.h"
#include "storage/schema.h"
#include "storage/schema_comparison.h"
#include "storage/schema_growth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

namespace plvx::storage {

namespace {

const QString kDatabaseFileName = QStringLiteral("plvx.db");

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

// SQLite's companions of a live database file; they describe the original, never a copy.
bool isJournal(const QString& name) {
    return name.endsWith(QLatin1String("-journal")) || name.endsWith(QLatin1String("-wal")) ||
           name.endsWith(QLatin1String("-shm"));
}

// Our own scratch files (a database being built, a copy being written).
bool isScratch(const QString& name) { return name.endsWith(QLatin1String(".neu")); }

bool looksLikeSqlite(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Moves a finished copy over its final name in one step (a copy of the same minute is replaced).
std::optional<QString> moveIntoPlace(const QString& scratch, const QString& target) {
    if (std::rename(nativePath(scratch).constData(), nativePath(target).constData()) == 0) return std::nullopt;
    const QString reason = germanSystemError(errno);
    QFile::remove(scratch);
    return QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(QDir::toNativeSeparators(target), reason);
}

std::optional<QString> copyPlainFile(const QString& source, const QString& target);

std::optional<QString> copyBytes(const QString& source, const QString& target) {
    const QString scratch = target + QStringLiteral(".neu");
    QFile::remove(scratch);
    if (std::optional<QString> problem = copyPlainFile(source, scratch)) {
        QFile::remove(scratch);
        return problem;
    }
    return moveIntoPlace(scratch, target);
}

// What SQLite's result code means for the user, in German (its own texts are English).
QString sqliteReason(int rc) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return QString::fromUtf8(kDatabaseBusy);
    if (const QString cause = germanStorageCause(rc); !cause.isEmpty()) return cause;
    return QStringLiteral("Die Datenbank meldet einen Fehler (Fehlernummer %1).").arg(rc);
}

// A consistent copy through SQLite's online backup: what is committed at this moment, never a
// state in the middle of a transaction. A source SQLite cannot read (damaged) is copied as bytes.
std::optional<QString> copyDatabase(const QString& source, const QString& target, QStringList* damaged) {
    const QString scratch = target + QStringLiteral(".neu");
    QFile::remove(scratch);
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(nativePath(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(src, busyTimeoutMs());
        rc = sqlite3_open_v2(nativePath(scratch).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
        if (rc == SQLITE_OK) ::chmod(nativePath(scratch).constData(), 0600);  // as private as the original
    }
    QString message;
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(dst, "main", src, "main");
        if (!backup) {
            rc = sqlite3_errcode(dst);
            message = sqliteReason(rc);
        } else {
            int busyRounds = 0;
            do {
                rc = sqlite3_backup_step(backup, 1024);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                    // Someone is writing right now; wait for the commit, but not for ever.
                    if (++busyRounds > 200) break;
                    sqlite3_sleep(50);
                }
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE) message = sqliteReason(rc);
        }
    } else {
        message = sqliteReason(rc);
    }
    sqlite3_close_v2(dst);
    sqlite3_close_v2(src);
    if (rc == SQLITE_DONE) return moveIntoPlace(scratch, target);
    QFile::remove(scratch);
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        if (damaged) damaged->append(source);
        return copyBytes(source, target);
    }
    return QStringLiteral("Die Datenbank %1 kann nicht gesichert werden: %2")
        .arg(QDir::toNativeSeparators(source), message);
}

// Every file and folder of `source` into `target`: databases through the online backup, without
// SQLite's journals and our scratch files.
std::optional<QString> copyTree(const QString& source, const QString& target, QStringList* damaged) {
    if (!QDir().mkpath(target))
        return QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(target));
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                   QDir::Name);
    for (const QFileInfo& e : entries) {
        const QString to = QDir(target).filePath(e.fileName());
        std::optional<QString> problem;
        if (e.isDir() && !e.isSymLink()) {
            problem = copyTree(e.filePath(), to, damaged);
        } else if (isJournal(e.fileName()) || isScratch(e.fileName())) {
            continue;
        } else if (looksLikeSqlite(e.filePath())) {
            problem = copyDatabase(e.filePath(), to, damaged);
        } else {
            // The association's database without SQLite's header is no database any more.
            if (damaged && e.fileName() == kDatabaseFileName) damaged->append(e.filePath());
            problem = copyBytes(e.filePath(), to);
        }
        if (problem) return problem;
    }
    return std::nullopt;
}

// What in a backup folder is neither a plain file nor a folder (a link, a pipe, a device), by its
// path inside the folder, with what it is. A link would carry whatever it points to into the data
// (and into every later backup); a pipe would stall the load.
std::optional<QString> notPlain(const QString& folder, const QString& relative = QString()) {
    const QString dir = relative.isEmpty() ? folder : QDir(folder).filePath(relative);
    const QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString inside = relative.isEmpty() ? name : relative + u'/' + name;
        struct stat st {};
        if (::lstat(nativePath(QDir(folder).filePath(inside)).constData(), &st) != 0) continue;  // gone: the copy says so
        if (S_ISLNK(st.st_mode)) return QStringLiteral("eine Verknüpfung %1").arg(inside);
        if (S_ISDIR(st.st_mode)) {
            if (auto found = notPlain(folder, inside)) return found;
        } else if (!S_ISREG(st.st_mode)) {
            return QStringLiteral("eine Sonderdatei %1").arg(inside);
        }
    }
    return std::nullopt;
}

std::optional<QString> writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return germanSystemError(n < 0 ? errno : ENOSPC);
        data += n;
        size -= size_t(n);
    }
    return std::nullopt;
}

// One plain file of a backup being loaded, owner-only whatever its mode was, and on the disk
// before the folder takes the place of the data. Links are not followed.
std::optional<QString> copyPlainFile(const QString& source, const QString& target) {
    auto failed = [&](const QString& reason) {
        return QStringLiteral("Die Datei %1 kann nicht kopiert werden: %2").arg(QDir::toNativeSeparators(source), reason);
    };
    const int in = ::open(nativePath(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return failed(germanSystemError(errno));
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return failed(QStringLiteral("keine gewöhnliche Datei"));
    }
    const int out = ::open(nativePath(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const QString reason = germanSystemError(errno);
        ::close(in);
        return failed(reason);
    }
    std::optional<QString> problem;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) problem = germanSystemError(errno);
        if (n <= 0 || (problem = writeAll(out, buffer, size_t(n)))) break;
    }
    if (!problem && ::fchmod(out, 0600) != 0) problem = germanSystemError(errno);
    if (!problem && ::fsync(out) != 0) problem = germanSystemError(errno);
    ::close(in);
    if (::close(out) != 0 && !problem) problem = germanSystemError(errno);
    if (problem) return failed(*problem);
    return std::nullopt;
}

// A backup folder into the staging folder, as it is, but owner-only: folders 0700, files 0600.
std::optional<QString> copyBackupTree(const QString& source, const QString& target) {
    if (::mkdir(nativePath(target).constData(), 0700) != 0 || ::chmod(nativePath(target).constData(), 0700) != 0)
        return QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(target));
    const QStringList names =
        QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString from = QDir(source).filePath(name), to = QDir(target).filePath(name);
        struct stat st {};
        const bool folder = ::lstat(nativePath(from).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (auto problem = folder ? copyBackupTree(from, to) : copyPlainFile(from, to)) return problem;
    }
    return std::nullopt;
}

bool isInside(const QString& path, const QString& dir) {
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString d = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    return p == d || p.startsWith(d + u'/');
}


// The protocol entries and the box of a copy that failed.
void reportCopyFailure(const ProtocolLog& log, Interaction& ui, const QString& source, const QString& target,
                       const QString& reason) {
    log.entry(QStringLiteral("copy"), QStringLiteral("Fehler beim Pfad copieren"));
    log.entry(QStringLiteral("copy"), reason);
    log.entry(QStringLiteral("save MR     "), QStringLiteral("Fehler beim sicherern"));
    log.entry(QStringLiteral("LOAD MR     "), QStringLiteral("    von   ") + source);
    log.entry(QStringLiteral("SAVE MR     "), QStringLiteral("    nach  ") + target);
    ui.error(QStringLiteral("Fehler beim sicherern "));
    // The reason is shown too: on the console it is all the user sees.
    ui.error(reason);
}

// Puts `staging` in the place of `dataDir` in one step where the file system can exchange two
// folders; elsewhere with two renames, the second undone when it fails.
std::optional<QString> swapIn(const QString& staging, const QString& dataDir, const QString& oldDir) {
    auto lastError = [] { return germanSystemError(errno); };
    if (!QFileInfo::exists(dataDir)) {
        if (std::rename(nativePath(staging).constData(), nativePath(dataDir).constData()) == 0) return std::nullopt;
        return lastError();
    }
#ifdef __linux__
    if (::renameat2(AT_FDCWD, nativePath(staging).constData(), AT_FDCWD, nativePath(dataDir).constData(),
                    RENAME_EXCHANGE) == 0) {
        // The staging name now holds the old data, which were backed up before.
        QDir(staging).removeRecursively();
        return std::nullopt;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return lastError();
#endif
    QDir(oldDir).removeRecursively();
    if (std::rename(nativePath(dataDir).constData(), nativePath(oldDir).constData()) != 0) return lastError();
    if (std::rename(nativePath(staging).constData(), nativePath(dataDir).constData()) != 0) {
        const QString reason = lastError();
        std::rename(nativePath(oldDir).constData(), nativePath(dataDir).constData());
        return reason;
    }
    QDir(oldDir).removeRecursively();
    return std::nullopt;
}

}  // namespace

QString backupFolder(const AssociationPaths& paths, const Clock& clock, const QString& reason) {
    return QDir(paths.backupDir()).filePath(backupStamp(clock) + reason);
}

bool holdsData(const QString& dir) {
    return QFileInfo(dir).isDir() &&
           !QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

bool holdsDatabase(const QString& folder) {
    return QFileInfo(QDir(folder).filePath(kDatabaseFileName)).isFile();
}

std::optional<QString> copyDataDirectory(const QString& dataDir, const QString& target, QStringList* damaged) {
    if (!QFileInfo(dataDir).isDir())
        return QStringLiteral("Das Datenverzeichnis %1 ist nicht vorhanden.").arg(QDir::toNativeSeparators(dataDir));
    // The copy would land in what it copies.
    if (isInside(target, dataDir))
        return QStringLiteral("Die Sicherung kann nicht im Datenverzeichnis selbst abgelegt werden.");
    return copyTree(dataDir, target, damaged);
}

namespace {

// Renames the finished copy to `target`, or to "target (2)", "target (3)", … when that exists:
// never over an existing folder, also not over one that appears meanwhile.
std::optional<QString> renameToFreeName(const QString& staging, const QString& target, QString& used) {
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? target : QStringLiteral("%1 (%2)").arg(target).arg(n);
        if (QFileInfo::exists(name)) continue;
#ifdef __linux__
        if (::renameat2(AT_FDCWD, nativePath(staging).constData(), AT_FDCWD, nativePath(name).constData(),
                        RENAME_NOREPLACE) == 0) {
            used = name;
            return std::nullopt;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return germanSystemError(errno);
#endif
        if (std::rename(nativePath(staging).constData(), nativePath(name).constData()) == 0) {
            used = name;
            return std::nullopt;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) return germanSystemError(errno);
    }
    return QStringLiteral("kein freier Ordnername für %1").arg(QDir::toNativeSeparators(target));
}

const QString kUnfinishedSuffix = QStringLiteral(".neu");

}  // namespace

bool DatenSichern(const AssociationPaths& paths, const ProtocolLog& log, Interaction& ui, const QString& key,
                  const QString& target, QString* written) {
    const QString clean = QDir::cleanPath(target);
    const QString staging = clean + kUnfinishedSuffix;
    // A scrap of the same name from a killed backup is nobody's data.
    QDir(staging).removeRecursively();
    QStringList damaged;
    std::optional<QString> problem = copyDataDirectory(paths.dataDir(), staging, &damaged);
    // An association kept on a server is backed up as every other: its data as an SQLite file.
    if (!problem) problem = exportServerDatabase(paths, QDir(staging).filePath(kDatabaseFileName));
    QString used;
    if (!problem) problem = renameToFreeName(staging, clean, used);
    if (problem) {
        QDir(staging).removeRecursively();
        reportCopyFailure(log, ui, paths.dataDir(), clean, *problem);
        return false;
    }
    log.entry(key, used);
    // Kept as it is, but nobody may take the copy for a good one.
    for (const QString& file : damaged) {
        const QString text = QStringLiteral("Die Datenbank %1 ist beschädigt; sie wurde unverändert (Byte für Byte) "
                                            "gesichert.")
                                 .arg(QDir::toNativeSeparators(file));
        log.entry(key, text);
        ui.warning(text);
    }
    if (written) *written = used;
    return true;
}

bool isUnfinishedBackup(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir()) return false;
    if (info.fileName().endsWith(kUnfinishedSuffix)) return true;
    return !QDir(folder).entryList({QStringLiteral("*") + kUnfinishedSuffix}, QDir::Files | QDir::Hidden).isEmpty();
}

QStringList setAsideUnfinishedBackups(const AssociationPaths& paths, const ProtocolLog& log) {
    QStringList moved;
    const QString aside = QDir(paths.associationDir()).filePath(QString::fromUtf8(kUnfinishedBackupsDir));
    for (const QFileInfo& e : QDir(paths.backupDir()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (e.isSymLink() || !isUnfinishedBackup(e.filePath())) continue;
        QString used;
        if (!QDir().mkpath(aside) || renameToFreeName(e.filePath(), QDir(aside).filePath(e.fileName()), used)) continue;
        log.entry(QStringLiteral("DaSi"), QStringLiteral("Unvollständige Sicherung verschoben: ") + used);
        moved << e.fileName();
    }
    return moved;
}

bool automaticBackup(const AppContext& ctx, const QString& reason) {
    return DatenSichern(ctx.paths, ctx.log, ctx.ui, QStringLiteral("Backup"), backupFolder(ctx.paths, ctx.clock, reason));
}

bool backupBeforeUpgrade(const AssociationPaths& paths, const Clock& clock, const ProtocolLog& log, Interaction& ui) {
    return DatenSichern(paths, log, ui, QStringLiteral("Backup"),
                        backupFolder(paths, clock, QString::fromUtf8(kBeforeUpgrade)));
}

void upgradeAfterBackup(Database& db, const AssociationPaths& paths, const Clock& clock, const ProtocolLog& log,
                        Interaction& ui) {
    if (!needsUpgrade(db)) return;
    // On a server, one program brings the schema up; the others find it done once it lets go.
    RunLock lock(db, clock);
    if (!lock.acquire()) throw StorageError(lock.refusal(), SQLITE_BUSY);
    if (!needsUpgrade(db)) return;
    if (!backupBeforeUpgrade(paths, clock, log, ui))
        throw StorageError(QStringLiteral("Die Datenbank wird nicht auf den Stand dieser Programmversion gebracht, weil "
                                          "die Sicherung davor fehlgeschlagen ist."));
    migrateSchema(db);
    log.entry(QStringLiteral("Umstellung"), QStringLiteral("Datenbank auf Stand %1 gebracht").arg(kSchemaVersion));
}

bool loadBackup(const AssociationPaths& paths, const QString& folder, const Clock& clock, Interaction& ui,
                const ProtocolLog& log) {
    const QString source = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!holdsDatabase(source)) {
        ui.error(QStringLiteral("Im Ordner %1 liegt keine Datenbank (%2).")
                     .arg(QDir::toNativeSeparators(source), kDatabaseFileName));
        return false;
    }
    if (isUnfinishedBackup(source)) {
        ui.error(QStringLiteral("Die Sicherung %1 wurde nicht fertig geschrieben und wird nicht geladen.")
                     .arg(QDir::toNativeSeparators(source)));
        return false;
    }
    const QString staging = QDir(paths.associationDir()).filePath(QString::fromLatin1(kLoadStagingDir));
    // The staging folder is cleared first; a backup inside it would be gone. A folder that holds
    // the association itself would be copied into itself without end.
    if (isInside(source, staging) || isInside(source, paths.dataDir()) || isInside(paths.associationDir(), source)) {
        ui.error(QStringLiteral("Der Ordner %1 kann nicht geladen werden.").arg(QDir::toNativeSeparators(source)));
        return false;
    }
    if (const auto found = notPlain(source)) {
        ui.error(QStringLiteral("Die Sicherung %1 enthält %2 und wird nicht geladen.")
                     .arg(QDir::toNativeSeparators(source), *found));
        log.entry(QStringLiteral("LOAD MR     "), QStringLiteral("abgelehnt: ") + source);
        return false;
    }
    QDir(staging).removeRecursively();
    if (const auto problem = copyBackupTree(source, staging)) {
        QDir(staging).removeRecursively();
        reportCopyFailure(log, ui, source, paths.dataDir(), *problem);
        return false;
    }

    QStringList problems;
    QStringList differences;
    try {
        auto db = Database::open(QDir(staging).filePath(kDatabaseFileName));
        // Nothing foreign first: a newer generation is not migrated, and nothing of it runs.
        problems = foreignSchemaProblems(*db);
        if (problems.isEmpty()) {
            migrateSchema(*db);  // an older backup is brought up to this generation before it is checked
            problems = checkCompleteness(*db);
        }
        // Whole, but built otherwise (an extra unique index, a CHECK): the runs would fail on it.
        if (problems.isEmpty()) differences = schemaDifferences(*db);
    } catch (const StorageError& e) {
        problems << QString::fromStdString(e.what());
    }
    if (!problems.isEmpty() || !differences.isEmpty()) {
        QDir(staging).removeRecursively();
        const QString text = problems.isEmpty()
                                 ? QStringLiteral("Die Sicherung %1 passt nicht zu dieser Programmversion und wird nicht "
                                                  "geladen:\n")
                                 : QStringLiteral("Die Sicherung %1 ist beschädigt und wird nicht geladen:\n");
        ui.error(text.arg(QDir::toNativeSeparators(source)) + (problems + differences).mid(0, 5).join(u'\n'));
        log.entry(QStringLiteral("LOAD MR     "),
                  (problems.isEmpty() ? QStringLiteral("abweichend: ") : QStringLiteral("beschädigt: ")) + source);
        return false;
    }

    // The data being replaced are kept first; without that copy nothing is replaced.
    if (holdsData(paths.dataDir()) &&
        !DatenSichern(paths, log, ui, QStringLiteral("Save"), backupFolder(paths, clock, QString::fromLatin1(kBeforeLoad)))) {
        QDir(staging).removeRecursively();
        return false;
    }

    // An association kept on a server gets the backup's data there, whole or not at all.
    if (const auto problem = replaceServerContent(paths, QDir(staging).filePath(kDatabaseFileName), clock)) {
        QDir(staging).removeRecursively();
        ui.error(*problem);
        log.entry(QStringLiteral("LOAD MR     "), *problem);
        return false;
    }
    const QString oldDir = QDir(paths.associationDir()).filePath(QString::fromLatin1(kLoadOldDataDir));
    if (const auto problem = swapIn(staging, paths.dataDir(), oldDir)) {
        QDir(staging).removeRecursively();
        reportCopyFailure(log, ui, source, paths.dataDir(), *problem);
        return false;
    }
    log.entry(QStringLiteral("load"), source);
    return true;
}

bool undoInterruptedLoad(const AssociationPaths& paths, const ProtocolLog& log) {
    const QString oldDir = QDir(paths.associationDir()).filePath(QString::fromLatin1(kLoadOldDataDir));
    if (QFileInfo::exists(paths.dataDir()) || !QFileInfo(oldDir).isDir()) return false;
    if (std::rename(nativePath(oldDir).constData(), nativePath(paths.dataDir()).constData()) != 0) return false;
    log.entry(QStringLiteral("load"), QStringLiteral("Unterbrochenes Laden rückgängig gemacht: ") + paths.dataDir());
    return true;
}

int countFiles(const QString& dir, const QString& mask) {
    return int(QDir(dir).entryList({mask}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden |
                                               QDir::System).size());
}

bool deleteFiles(const QString& dir, const QString& mask, bool removeDir, Interaction& ui) {
    if (!QFileInfo(dir).isDir()) {
        ui.error(QStringLiteral("Verzeichnis\n\r") + dir + QStringLiteral("\n\r") + QStringLiteral("nicht vorhanden."));
        return false;
    }
    bool all = true;
    const QFileInfoList entries = QDir(dir).entryInfoList(
        {mask}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        const bool ok = e.isDir() && !e.isSymLink() ? QDir(e.filePath()).removeRecursively()
                                                    : QFile::remove(e.filePath());
        all = all && ok;
    }
    if (removeDir && all) all = QDir().rmdir(dir);
    return all;
}

}  // namespace plvx::storage
