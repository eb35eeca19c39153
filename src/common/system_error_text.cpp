/*
 * Maps errno values and SQLite result codes to fixed German sentences; germanStorageCause reuses
 * the errno sentences for the SQLite codes that stem from the disk or memory, so both paths read
 * alike.
 */
#include "common/system_error_text.h"

#include <cerrno>
#include <sqlite3.h>

namespace plvx {

QString germanSystemError(int errnum) {
    switch (errnum) {
    case ENOSPC:
    // A disk quota and the file size limit are told with the same sentence as a full disk.
    case EDQUOT:
    case EFBIG: return QStringLiteral("Der Datenträger ist voll.");
    case EIO: return QStringLiteral("Beim Schreiben auf den Datenträger ist ein Fehler aufgetreten.");
    case EROFS: return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case EACCES:
    case EPERM: return QStringLiteral("Der Zugriff wurde verweigert.");
    case ENOENT: return QStringLiteral("Die Datei oder der Ordner ist nicht vorhanden.");
    case ENOMEM: return QStringLiteral("Der Arbeitsspeicher reicht nicht aus.");
    default: return QStringLiteral("Das Betriebssystem meldet einen Fehler (Fehlernummer %1).").arg(errnum);
    }
}

QString germanStorageCause(int sqliteCode) {
    // Checked before the switch: its low byte is the SQLITE_IOERR code, so the switch would report
    // it as a write error.
    if (sqliteCode == kServerConnectionLost) return QStringLiteral("Die Verbindung zum Datenbankserver ist abgebrochen.");
    // Extended result codes carry the primary code in the low byte, so SQLITE_IOERR_WRITE, for
    // instance, lands in the SQLITE_IOERR case.
    switch (sqliteCode & 0xff) {
    case SQLITE_FULL: return germanSystemError(ENOSPC);
    case SQLITE_IOERR: return germanSystemError(EIO);
    case SQLITE_NOMEM: return germanSystemError(ENOMEM);
    case SQLITE_INTERRUPT: return QStringLiteral("Der Vorgang wurde unterbrochen.");
    default: return QString();
    }
}

}  // namespace plvx
