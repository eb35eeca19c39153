/*
 * Tests two mappings to German cause texts: germanSystemError for errno values and
 * germanStorageCause for SQLite result codes. Several codes share one text, such as a full disk or
 * a write error. An errno with no text of its own gets a general text that names its number.
 * SQLite codes outside disk, memory and interruption faults map to an empty string, so the caller
 * keeps SQLite's own message.
 */
#include "common/system_error_text.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace plvx;

namespace {

// Shared by ENOSPC, EDQUOT, EFBIG and SQLITE_FULL.
const QString kFull = QStringLiteral("Der Datenträger ist voll.");
const QString kWrite = QStringLiteral("Beim Schreiben auf den Datenträger ist ein Fehler aufgetreten.");

TEST(GermanSystemError, NamesTheCauseInGermanNeverInTheLibrarysEnglish) {
    const struct {
        int errnum;
        QString expected;
    } cases[] = {
        {ENOSPC, kFull},
        {EDQUOT, kFull},  // over the user's quota is a full disk to them
        {EFBIG, kFull},
        {EIO, kWrite},
        {EROFS, QStringLiteral("Der Datenträger ist schreibgeschützt.")},
        {EACCES, QStringLiteral("Der Zugriff wurde verweigert.")},
        {EXDEV, QStringLiteral("Das Betriebssystem meldet einen Fehler (Fehlernummer %1).").arg(EXDEV)},
    };
    for (const auto& c : cases) {
        // Adds the code to every failure reported in this iteration.
        SCOPED_TRACE(c.errnum);
        EXPECT_EQ(germanSystemError(c.errnum), c.expected);
        // The text must not contain the C library's strerror text for the code, whatever the
        // locale.
        EXPECT_FALSE(germanSystemError(c.errnum).contains(QString::fromLocal8Bit(std::strerror(c.errnum))));
    }
}

TEST(GermanStorageCause, DiskAndMachineFailuresHaveAGermanCauseDataErrorsNone) {
    const struct {
        int code;
        QString expected;
    } cases[] = {
        {SQLITE_FULL, kFull},
        {SQLITE_IOERR, kWrite},
        {SQLITE_IOERR_WRITE, kWrite},  // extended codes count by their primary code
        {SQLITE_IOERR_FSYNC, kWrite},
        {SQLITE_NOMEM, QStringLiteral("Der Arbeitsspeicher reicht nicht aus.")},
        {SQLITE_INTERRUPT, QStringLiteral("Der Vorgang wurde unterbrochen.")},
        // SQLite's own text names the problem with the data: it stays as it is.
        {SQLITE_CONSTRAINT_UNIQUE, QString()},
        {SQLITE_BUSY, QString()},
        {SQLITE_ERROR, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Extended codes must give the same text as their primary code, and data errors must give
        // the empty string.
        EXPECT_EQ(germanStorageCause(c.code), c.expected);
    }
}

}  // namespace
