#pragma once
// The causes the operating system and SQLite report, told in German: their own texts are English
// and mean nothing to the user.

#include <QString>

namespace plvx {

// The reason behind an errno value as a German sentence (a full disk, a write error, …); causes
// without a sentence of their own are told with their number.
QString germanSystemError(int errnum);

// The German sentence for a SQLite result code that stems from the disk or the machine (a full
// disk, an I/O error, too little memory, an interrupt); empty for all other codes, whose own text
// names the problem with the data.
QString germanStorageCause(int sqliteCode);

// The result code of a connection to the database server that broke off (a kind of I/O error of
// its own, outside SQLite's extended codes): told as that, not as a failing disk.
inline constexpr int kServerConnectionLost = 10 /* SQLITE_IOERR */ | (0xF0 << 8);

}  // namespace plvx
