#pragma once
// The mail-merge control files (`TFSteuerdatei`): a header line of column names and one line
// per selected person (PERSON.RNr > 0, in that order) or per selected annual invoice
// (JAHRESRECHNUNG.RNr > 0), fields separated by ";", lines ended by CR LF, in Windows-1252.
// A value holding ";" (or a quote or a line break) is put in double quotes with inner quotes
// doubled, as spreadsheet programs read it; a text a spreadsheet would run as a formula
// ("=…", "+…", "@…") gets an apostrophe in front; every other value stands as it is.

#include "common/money.h"
#include "storage/app_context.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace plvx::output {

enum class ControlFile {
    Adressen,          // the selected persons
    AdressenMandate,   // the same with their SEPA mandate of a year
    OffeneRechnungen,  // the selected annual invoices
};

struct ControlTable {
    QStringList header;
    std::vector<QStringList> rows;
};

// The lines of a control file; `year` is the mandates' year (AdressenMandate only).
ControlTable controlTable(storage::Database& db, ControlFile kind, int year = 0);
// The file's lines: the header and one per record, fields joined by ";".
QStringList controlFileLines(const ControlTable& table);
// The file's bytes: a character the code page lacks is written as its base letters ("ş" → "s"),
// or as "?" when it has none; both are counted.
struct EncodedControlFile {
    QByteArray bytes;
    int transliterated = 0;
    int substituted = 0;
    QStringList changes;  // "ş → s", "李 → ?"
};
EncodedControlFile encodeControlFile(const ControlTable& table);
// An amount as the files write it: "100,00 ", "12,50 ", "-3,00 ".
QString controlAmount(Money amount);

// Writes the file (whole or not at all) and says "Die Datei <name> wurde erstellt.", with the
// counts of characters written as their base letters or as "?" (also in the run protocol,
// with each change). False after
// "Datei kann nicht angelegt werden" or "Fehler beim Schreiben der Datei!", each followed by the
// reason on a line of its own.
[[nodiscard]] bool writeControlFile(AppContext& app, ControlFile kind, const QString& path, int year = 0);

// The save dialog's texts.
inline const QString kControlFileTitle = QStringLiteral("Steuerdatei für Serienbriefe speichern in");
inline const QString kControlFileName = QStringLiteral("serienbrief.txt");

}  // namespace plvx::output
