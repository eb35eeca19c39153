/*
 * Reads a bank's semicolon-separated CSV export with a fixed 17-column header into a
 * ParsedStatement. readCsvCamt decodes the bytes (UTF-8, else Windows-1252), checks the header
 * exactly, counts the data rows and notes from the last column which are booked, then lets the
 * AqBanking CSV importer parse the rows by kProfile and pairs its transactions with those rows by
 * position. Only booked rows become entries; rows with a return text also get a reason code,
 * charges and the original amount. The statement id is derived from a SHA-256 of the file's bytes.
 */
#include "bankimport/csv_reader.h"

#include "bankimport/aqbanking_import.h"
#include "bankimport/return_reasons.h"
#include "common/texts.h"

#include <QCryptographicHash>
#include <QStringDecoder>

namespace plvx::bankimport {

namespace {

// The header of the layout, column by column.
const QStringList& expectedHeader() {
    // Compared exactly, order and spelling included, after quotes are removed and cells trimmed.
    static const QStringList h{"Auftragskonto", "Buchungstag", "Valutadatum", "Buchungstext", "Verwendungszweck",
                               "Glaeubiger ID", "Mandatsreferenz", "Kundenreferenz (End-to-End)", "Sammlerreferenz",
                               "Lastschrift Ursprungsbetrag", "Auslagenersatz Ruecklastschrift",
                               "Beguenstigter/Zahlungspflichtiger", "Kontonummer/IBAN", "BIC (SWIFT-Code)", "Betrag",
                               "Waehrung", "Info"};
    return h;
}

// The columns mapped onto the importer's transaction fields; "Info" (booked or only noted) goes
// into the memo, the batch reference into the customer reference as MT940 has it.
const QByteArray kProfile = R"(
char name="plvx-csv-camt"
char type="csv"
int import="1"
char groupNames="transaction", "line"
char dateFormat="DD.MM.YY"
int utc="0"
int usePosNegField="0"
int defaultIsPositive="1"
char valueFormat="float"
params {
  quote="1"
  title="1"
  delimiter=";"
  columns {
    1="localIban"
    2="date"
    3="valutaDate"
    4="transactionText"
    5="purpose"
    6="creditorSchemeId"
    7="mandateId"
    8="endToEndReference"
    9="customerReference"
    11="fees/value"
    12="remoteName"
    13="remoteIban"
    14="remoteBic"
    15="value/value"
    16="value/currency"
  }
}
)";

// Strict UTF-8 first; a single invalid sequence makes the whole file decoded as Windows-1252
// instead.
QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : text;
}

QStringList headerOf(const QString& text) {
    // The first line with CR removed and a leading byte-order mark dropped, so files from either
    // platform and with or without a BOM compare alike.
    QString first = text.section(u'\n', 0, 0).remove(u'\r');
    if (first.startsWith(QChar(0xFEFF))) first.remove(0, 1);
    QStringList cells;
    for (QString c : first.split(u';')) cells << c.remove(u'"').trimmed();
    return cells;
}

// The "Info" column of each row, in the order of the rows: which rows the bank has booked.
std::vector<bool> bookedRows(const QString& text) {
    std::vector<bool> out;
    const QStringList lines = text.split(u'\n');
    // Starts after the header and skips blank lines, so the count matches the rows the importer
    // reads.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString(lines[i]).remove(u'\r');
        if (line.trimmed().isEmpty()) continue;
        // A last cell containing "vorgemerkt" in any case marks a row as not booked.
        out.push_back(!line.section(u';', -1).contains(QLatin1String("vorgemerkt"), Qt::CaseInsensitive));
    }
    return out;
}

}  // namespace

// Both words within the first 1024 bytes are enough.
bool looksLikeCsvCamt(const QByteArray& bytes) {
    const QByteArray head = bytes.left(1024);
    return head.contains("Auftragskonto") && head.contains("Betrag");
}

ReadResult readCsvCamt(const QByteArray& bytes) {
    if (bytes.size() > kMaxStatementBytes) return ReadResult::failed(QStringLiteral("Die Datei ist zu groß für einen Kontoauszug."));
    const QString text = decode(bytes);
    if (headerOf(text) != expectedHeader())
        return ReadResult::failed(QStringLiteral("Die CSV-Datei hat nicht die Spalten des Formats CSV-CAMT (Auftragskonto; "
                                                 "Buchungstag; …; Betrag; Waehrung; Info)."));
    const std::vector<bool> booked = bookedRows(text);
    if (int(booked.size()) > kMaxStatementEntries) return ReadResult::failed(QStringLiteral("Der Kontoauszug hat zu viele Buchungen."));
    // Quoted line breaks would make the rows counted here differ from the importer's.
    if (text.count(u'"') % 2 != 0) return ReadResult::failed(QStringLiteral("Die CSV-Datei hat ein Feld ohne schließendes Anführungszeichen."));

    const AqImport imported = importWithAqBanking("csv", kProfile, text);
    if (!imported.error.isEmpty()) return ReadResult::failed(imported.error);
    ParsedStatement s;
    s.format = StatementFormat::Csv;
    std::vector<const AqTransaction*> txs;
    for (const AqAccount& a : imported.accounts) {
        // The first account's IBAN is kept; a second, different one ends reading.
        if (!s.accountIban.isEmpty() && a.iban != s.accountIban)
            return ReadResult::failed(QStringLiteral("Die Datei enthält Umsätze mehrerer Konten; bitte jedes für sich einlesen."));
        s.accountIban = a.iban;
        for (const AqTransaction& t : a.transactions) txs.push_back(&t);
    }
    // The message gives the rows counted and the transactions read.
    if (txs.size() != booked.size())
        return ReadResult::failed(QStringLiteral("Die CSV-Datei ist nicht vollständig lesbar (%1 Zeilen, %2 gelesen).")
                                      .arg(booked.size())
                                      .arg(txs.size()));
    if (s.accountIban.isEmpty()) return ReadResult::failed(QStringLiteral("Die CSV-Datei nennt kein Auftragskonto."));
    // booked[i] belongs to txs[i], since both follow the file's row order.
    for (size_t i = 0; i < txs.size(); ++i) {
        if (!booked[i]) continue;  // only noted, not booked yet
        const AqTransaction& t = *txs[i];
        auto read = entryOf(t);
        if (!read) return ReadResult::failed(QStringLiteral("Zeile %1: Buchungstag fehlt.").arg(i + 2));
        StatementEntry& e = *read;
        // The reason code comes from the remittance, NARR when none is found; e.g. amount -53.00
        // with fees -3.00 gives charges 3.00 and original amount 50.00.
        if (isReturnText(e.bookingText)) {
            e.returnReason = reasonCodeIn(e.remittance);
            if (e.returnReason.isEmpty()) e.returnReason = QStringLiteral("NARR");
            e.charges = t.fees.isNegative() ? -t.fees : t.fees;
            e.originalAmount = (e.amount.isNegative() ? -e.amount : e.amount) - e.charges;
        }
        s.entries.push_back(std::move(e));
    }
    s.spanEntries();
    // The layout carries no statement number: the file itself is the statement.
    s.id = QStringLiteral("CSV ") + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(24));
    return {std::move(s), {}};
}

}  // namespace plvx::bankimport
