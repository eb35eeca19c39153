/*
 * Reads a statement from bytes or from a file, tells the format by the content and hands the bytes
 * to the camt, MT940 or CSV-CAMT reader. readStatementFile checks the path, its size and that it
 * can be read, then passes the bytes to readStatement. readStatement checks the size again,
 * refuses empty input and a statement without entries, and returns each refusal as a failed
 * ReadResult with a German message.
 */
#include "bankimport/statement_reader.h"

#include "bankimport/camt_reader.h"
#include "bankimport/csv_reader.h"
#include "bankimport/mt940_reader.h"

#include <QFile>
#include <QFileInfo>

namespace plvx::bankimport {

// The format names shown to the user; the trailing empty return covers a value outside the enum.
QString formatName(StatementFormat f) {
    switch (f) {
    case StatementFormat::Camt053: return QStringLiteral("camt.053");
    case StatementFormat::Camt052: return QStringLiteral("camt.052");
    case StatementFormat::Mt940: return QStringLiteral("MT940");
    case StatementFormat::Csv: return QStringLiteral("CSV-CAMT");
    }
    return {};
}

ReadResult readStatement(const QByteArray& bytes) {
    // Also applies to bytes handed in directly, not only to those from readStatementFile.
    if (bytes.size() > kMaxStatementBytes) return ReadResult::failed(QStringLiteral("Die Datei ist zu groß für einen Kontoauszug."));
    // Content that is only whitespace counts as empty.
    if (bytes.trimmed().isEmpty()) return ReadResult::failed(QStringLiteral("Die Datei ist leer."));
    ReadResult r;
    // Order matters: camt is tested first, then MT940, then CSV-CAMT. The first detector that
    // accepts picks the reader, so content that fits several formats goes to the earlier one.
    if (looksLikeCamt(bytes)) r = readCamt(bytes);
    else if (looksLikeMt940(bytes)) r = readMt940(bytes);
    else if (looksLikeCsvCamt(bytes)) r = readCsvCamt(bytes);
    else
        return ReadResult::failed(QStringLiteral("Das Format der Datei ist unbekannt. Gelesen werden Kontoauszüge im Format "
                                                 "camt.053, camt.052, MT940 und CSV-CAMT."));
    // A reader's own failure passes through unchanged; only a statement read without any entries
    // becomes a refusal here.
    if (r.statement && r.statement->entries.empty()) return ReadResult::failed(QStringLiteral("Der Kontoauszug enthält keine Buchungen."));
    return r;
}

ReadResult readStatementFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return ReadResult::failed(QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(path));
    if (!info.isFile()) return ReadResult::failed(QStringLiteral("%1 ist keine Datei.").arg(path));
    // Refused by the reported size before the file is opened.
    if (info.size() > kMaxStatementBytes) return ReadResult::failed(QStringLiteral("Die Datei ist zu groß für einen Kontoauszug."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ReadResult::failed(QStringLiteral("Die Datei %1 lässt sich nicht lesen.").arg(path));
    // Read at most one byte more than allowed: a file that grows while read is still refused.
    const QByteArray bytes = file.read(kMaxStatementBytes + 1);
    // A read error after opening gives the same message as a failed open.
    if (file.error() != QFile::NoError) return ReadResult::failed(QStringLiteral("Die Datei %1 lässt sich nicht lesen.").arg(path));
    // Bytes that reached the extra byte are refused by readStatement's size test.
    return readStatement(bytes);
}

}  // namespace plvx::bankimport
