#pragma once
// Backups of an association's data directory, and loading one back.
//
// A backup is a folder below "DaSi" named " 8.0_yyyyMMdd_hhmm_" + reason. It holds a consistent
// copy of the database (SQLite's online backup, so a copy taken while the program runs is never
// torn) and every other file of the data directory as it is. SQLite's journal files are never
// copied: they belong to the live file, not to the copy.
//
// Loading never overlays the data directory: the chosen backup is copied beside it ("Daten.neu"),
// checked, the current data are backed up, and then the new folder takes the old one's place in
// one step. A load that fails anywhere leaves the current data exactly as they were.

#include "common/association_paths.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace plvx {
class Clock;
class Interaction;
class ProtocolLog;
struct AppContext;
}  // namespace plvx

namespace plvx::storage {

class Database;

// Reasons the program gives its backups (the end of the folder name).
inline constexpr const char* kBeforeLoad = " - vorm Laden";
inline constexpr const char* kBeforeUpgrade = " - vor Umstellung";
inline constexpr const char* kDamagedDatabase = "DB Defekt";
inline constexpr const char* kScratchFilesLeft = "DB defekt QSQ-Tra-Dateien";

// Staging names beside the data directory while a backup is loaded; the start-up looks for them.
inline constexpr const char* kLoadStagingDir = "Daten.neu";
inline constexpr const char* kLoadOldDataDir = "Daten.alt";

// The folder a backup made now for `reason` goes to: <DaSi>/ 8.0_yyyyMMdd_hhmm_<reason>.
QString backupFolder(const AssociationPaths& paths, const Clock& clock, const QString& reason = QString());

// Whether the data directory holds anything worth a backup before it is replaced.
bool holdsData(const QString& dataDir);

// Whether a folder holds an association database that can be loaded.
bool holdsDatabase(const QString& folder);

// Copies the data directory into `target` (created when missing; files of the same name are
// replaced, each only once its new copy is complete). Returns why it failed, in German; nothing
// on success. A database that SQLite cannot read any more is copied byte for byte, so that a
// damaged database can still be kept before anything is removed.
// `damaged` (when given) receives the databases that had to be copied byte for byte.
std::optional<QString> copyDataDirectory(const QString& dataDir, const QString& target,
                                         QStringList* damaged = nullptr);

// `DatenSichern`: backs the data directory up into `target` and writes the protocol entry
// (key, folder). The copy is written as "<target>.neu" and renamed when complete, so a folder
// with the final name is always whole; an existing folder is never overwritten: the name gets a
// running suffix " (2)", " (3)", …, and `written` (when given) receives the folder used.
// When it fails: the protocol entries of a failed copy, the error "Fehler beim sicherern " with
// the reason, and false.
[[nodiscard]] bool DatenSichern(const AssociationPaths& paths, const ProtocolLog& log, Interaction& ui,
                                const QString& key, const QString& target, QString* written = nullptr);

// A backup folder a killed backup left behind: named "….neu", or holding a "*.neu" scratch file.
bool isUnfinishedBackup(const QString& folder);

// Moves every unfinished backup out of "DaSi" into "DaSi-unvollständig" beside it, so that it is
// never offered for loading; each move is logged. Returns the names moved.
QStringList setAsideUnfinishedBackups(const AssociationPaths& paths, const ProtocolLog& log);
inline constexpr const char* kUnfinishedBackupsDir = "DaSi-unvollständig";

// The automatic backup before a risky run (water, electricity, invoice run, closing, account
// sheets): folder for `reason`, protocol key "Backup". False when it failed; the caller must not
// start the run then.
[[nodiscard]] bool automaticBackup(const AppContext& ctx, const QString& reason);

// The backup before a database of an older generation is brought up to this one (" - vor
// Umstellung"). False when it failed (reported); the database must not be changed then.
[[nodiscard]] bool backupBeforeUpgrade(const AssociationPaths& paths, const Clock& clock, const ProtocolLog& log,
                                       Interaction& ui);
// Opening an association's database: one of an older generation is backed up, then brought up to
// this one (schema_growth.h). Throws StorageError when the backup or the upgrade failed; the
// database is as it was then.
void upgradeAfterBackup(Database& db, const AssociationPaths& paths, const Clock& clock, const ProtocolLog& log,
                        Interaction& ui);

// Loads the backup in `folder` into the association's data directory. The caller has closed its
// own connection to the database. Steps: the folder must hold a database; it is copied beside the
// data directory and checked (completeness test); the current data are backed up with the reason
// " - vorm Laden" (when there are any); the checked copy replaces the data directory whole.
// Returns true when the data directory now holds the backup (the program must restart); on false
// the current data are untouched and the reason was shown.
bool loadBackup(const AssociationPaths& paths, const QString& folder, const Clock& clock, Interaction& ui,
                const ProtocolLog& log);

// A load whose swap was cut off between its two renames (only where the file system cannot
// exchange two folders in one step) left the old data as "Daten.alt" and no "Daten": they are put
// back. Returns true when it did so.
bool undoInterruptedLoad(const AssociationPaths& paths, const ProtocolLog& log);

// Number of entries (files and folders) in `dir` whose name matches the wildcard `mask`.
int countFiles(const QString& dir, const QString& mask);

// Deletes every entry of `dir` matching `mask` (a folder with its content) and, when `removeDir`
// is set, the directory itself. Returns whether everything could be deleted. A missing directory
// is reported ("Verzeichnis … nicht vorhanden.") and gives false: nothing was deleted.
bool deleteFiles(const QString& dir, const QString& mask, bool removeDir, Interaction& ui);

}  // namespace plvx::storage
