/*
 * Turns a semicolon-separated spreadsheet export into imported rows and a list of problems, each
 * tied to a 1-based line. The bytes are decoded first, then split into records; the first record
 * is the header and is matched against the wanted columns. Each later record becomes a map from
 * column name to cell and is checked for extra fields, control characters and field widths before
 * it goes to the caller's row function. Each row runs in its own transaction inside one run, and
 * the run is finished only when no problem was collected.
 */
#include "masterdata/spreadsheet_import.h"

#include "common/texts.h"

#include "common/scripted_interaction.h"
#include "storage/catalogue.h"
#include "storage/program_status.h"
#include "storage/run_scope.h"
#include "storage/transaction.h"

#include <QStringDecoder>

namespace plvx::masterdata {

namespace {

// The first line (1-based) that is not valid UTF-8, and whether another line holds UTF-8 beyond
// ASCII: then the file mixes both, and neither reading is right.
std::pair<int, bool> utf8Lines(const QByteArray& bytes) {
    // Lines are counted from 1, so 0 means no line failed.
    int firstInvalid = 0;
    bool someUtf8 = false;
    int line = 1;
    // Splitting only on LF leaves a CR at the end of a line; it is ASCII and does not change the
    // result.
    for (const QByteArray& l : bytes.split('\n')) {
        bool high = false;
        for (const char c : l) high = high || static_cast<unsigned char>(c) >= 0x80;
        if (high) {
            // A fresh stateless decoder for each line keeps an error in one line from carrying
            // over into the next.
            QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = d(l);  // the decoder works when its result is taken
            if (d.hasError()) {
                if (firstInvalid == 0) firstInvalid = line;
            } else {
                someUtf8 = true;
            }
        }
        ++line;
    }
    return {firstInvalid, someUtf8};
}

}  // namespace

// The readings are tried in order: UTF-16 by its mark, a refusal for NUL bytes, the whole file as
// UTF-8, a per-line check for mixed files, and finally Windows-1252. A refusal returns an empty
// string and sets problem; encoding and problem may each be null.
QString decodeSpreadsheetText(const QByteArray& bytes, QString* encoding, QString* problem) {
    // UTF-16 carries its byte-order mark; without it, the zero bytes of its ASCII give it away.
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        // FF FE marks little-endian, FE FF big-endian.
        const bool little = bytes.startsWith("\xff\xfe");
        QStringDecoder utf16(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        // mid(2) drops the two-byte mark. When decoding fails, control falls through to the checks
        // below.
        QString text = utf16(bytes.mid(2));
        if (!utf16.hasError()) {
            if (encoding) *encoding = QStringLiteral("UTF-16");
            return text;
        }
    }
    // Any NUL byte refuses the file, even one NUL in an otherwise single-byte file.
    if (bytes.contains('\0')) {
        if (problem)
            *problem = QStringLiteral("Die Datei enthält Null-Zeichen (UTF-16 ohne Kennung?). Bitte als UTF-8 oder "
                                      "\"CSV (Trennzeichen-getrennt)\" speichern.");
        return QString();
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        // A UTF-8 mark decodes to U+FEFF and would otherwise stick to the first column name.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        if (encoding) *encoding = QStringLiteral("UTF-8");
        return text;
    }
    const auto [invalidLine, someUtf8] = utf8Lines(bytes);
    // A UTF-8 mark alone is enough to refuse, because the file claims UTF-8 while some line is
    // not.
    if (someUtf8 || bytes.startsWith("\xef\xbb\xbf")) {
        if (problem)
            *problem = QStringLiteral("Die Datei ist uneinheitlich kodiert: Zeile %1 ist kein UTF-8, andere Zeilen sind "
                                      "es. Bitte die Datei einheitlich als UTF-8 speichern.")
                           .arg(invalidLine);
        return QString();
    }
    // Only reached when no line with high bytes decoded as UTF-8 and there is no UTF-8 mark.
    text = fromWindows1252(bytes);
    if (encoding) *encoding = QStringLiteral("Windows-1252");
    return text;
}

// A quote opens a field only at its start, and a doubled quote inside quotes stands for one quote.
// A semicolon ends a field, while LF, CR or CR LF end a record. Records whose fields are all blank
// are dropped, and each kept record carries the line it started on.
std::vector<CsvRecord> parseSemicolonText(const QString& text) {
    std::vector<CsvRecord> records;
    CsvRecord current;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    // Line breaks inside quoted fields are counted as well, so the records after such a field keep
    // their true line numbers.
    int line = 1;
    current.line = 1;
    auto endRecord = [&] {
        current.fields << field;
        field.clear();
        fieldStarted = false;
        bool empty = true;
        // A blank line or one like ";;" is dropped, but the line count still moves on.
        for (const QString& f : current.fields) empty = empty && f.trimmed().isEmpty();
        if (!empty) records.push_back(current);
        current = CsvRecord{};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // For example, "a""b" gives a"b.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Only an LF is counted here, so a CR LF inside quotes counts as one line.
                if (c == u'\n') ++line;
                field += c;
            }
            continue;
        }
        // A quote in mid-field, as in ab"c, stays ordinary text.
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u';') {
            current.fields << field;
            field.clear();
            fieldStarted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            // the first half of CR LF
        } else if (c == u'\n' || c == u'\r') {
            endRecord();
            // A lone CR also ends a line.
            ++line;
            current.line = line;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // This keeps a last record that has no trailing break. A final newline leaves everything
    // empty, so no extra record is added.
    if (fieldStarted || !field.isEmpty() || !current.fields.isEmpty()) endRecord();
    return records;
}

namespace {

// NUL, ESC and the like have no place in a name or an address; a line break inside a quoted
// field and a tab are text.
bool hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t') || c.unicode() == 0x7F) return true;
    return false;
}

// Why a cell does not fit its text field, or nothing.
QString longerThanItsField(const QString& table, const QMap<QString, QString>& cells) {
    // An empty table name, or a table the catalogue does not know, skips the width check.
    const storage::TableDef* t = table.isEmpty() ? nullptr : storage::findTable(table);
    if (!t) return QString();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const storage::FieldDef* f = t->field(it.key());
        // The length is taken after trimming: with width 30, a cell of 31 characters plus spaces
        // is refused. Only the first offending cell in the map's key order is reported.
        if (f && f->type == storage::FieldType::Text && f->width > 0 && it.value().trimmed().size() > f->width)
            return QStringLiteral("Die Spalte '%1' ist länger als %2 Zeichen.").arg(it.key()).arg(f->width);
    }
    return QString();
}

// One line per message, as the command line prints it.
QString oneLine(QString text) {
    // Pairs are replaced first so that a CR LF becomes one space, not two.
    text.replace(QStringLiteral("\n\r"), QStringLiteral(" "));
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text.trimmed();
}

}  // namespace

ImportResult importRecords(AppContext& app, const QByteArray& content, const ImportColumns& wanted,
                           const std::function<bool()>& refused, const ImportRow& importRow) {
    ImportResult result;
    QString undecodable;
    const QString text = decodeSpreadsheetText(content, &result.encoding, &undecodable);
    if (!undecodable.isEmpty()) {
        result.problems.push_back({1, undecodable});
        return result;
    }
    const std::vector<CsvRecord> records = parseSemicolonText(text);
    if (records.empty()) {
        result.problems.push_back({1, QStringLiteral("Die Datei enthält keine Kopfzeile.")});
        return result;
    }

    const CsvRecord& header = records.front();
    QStringList columns;
    // For example, "Name;Vorname;" gives Name, Vorname and an empty name. The empty one is
    // dropped, but at least one name always remains.
    QStringList headerFields = header.fields;
    // Spreadsheets often end every line with ";": an empty last column name is no column.
    while (headerFields.size() > 1 && headerFields.last().trimmed().isEmpty()) headerFields.removeLast();
    for (const QString& raw : headerFields) {
        const QString name = raw.trimmed();
        QString canonical;
        for (const QString& k : wanted.known)
            if (k.compare(name, Qt::CaseInsensitive) == 0) canonical = k;
        if (canonical.isEmpty()) {
            result.problems.push_back(
                {header.line, QStringLiteral("Die Spalte '%1' kann nicht eingelesen werden. Möglich sind: %2.")
                                  .arg(name, wanted.known.join(QStringLiteral(", ")))});
        } else if (columns.contains(canonical)) {
            result.problems.push_back(
                {header.line, QStringLiteral("Die Spalte '%1' steht zweimal in der Kopfzeile.").arg(canonical)});
        }
        // Unknown and duplicate names are still appended, so positions stay aligned with the data
        // fields.
        columns << canonical;
    }
    for (const QString& required : wanted.required)
        if (!columns.contains(required))
            result.problems.push_back(
                {header.line, QStringLiteral("Die Spalte '%1' fehlt in der Kopfzeile.").arg(required)});
    // Any header problem stops the import before anything is written.
    if (!result.problems.empty()) return result;
    // refused is asked only once the header is valid, and its message is the display mode text.
    if (refused()) {
        result.problems.push_back({header.line, storage::displayModeText().trimmed()});
        return result;
    }

    // All rows or none: the run commits only when no row was refused.
    storage::RunScope run(app, {.caption = QStringLiteral("Import"), .errorContext = QStringLiteral("Import")});
    if (!run.started()) {
        result.problems.push_back({header.line, QStringLiteral("Nichts eingelesen.")});
        return result;
    }
    int imported = 0;
    for (size_t i = 1; i < records.size(); ++i) {
        const CsvRecord& record = records[i];
        QStringList fields = record.fields;
        while (fields.size() > columns.size() && fields.last().trimmed().isEmpty()) fields.removeLast();
        if (fields.size() > columns.size()) {
            result.problems.push_back({record.line, QStringLiteral("Die Zeile hat %1 Spalten, die Kopfzeile nur %2.")
                                                        .arg(fields.size())
                                                        .arg(columns.size())});
            continue;
        }
        QMap<QString, QString> cells;
        QString control;
        for (qsizetype c = 0; c < fields.size(); ++c) {
            cells.insert(columns.at(c), fields.at(c));
            // Only the first column that holds a control character is named.
            if (control.isEmpty() && hasControlCharacter(fields.at(c))) control = columns.at(c);
        }
        if (!control.isEmpty()) {
            result.problems.push_back(
                {record.line, QStringLiteral("Die Spalte '%1' enthält ein Steuerzeichen.").arg(control)});
            continue;
        }
        if (const QString tooLong = longerThanItsField(wanted.table, cells); !tooLong.isEmpty()) {
            result.problems.push_back({record.line, tooLong});
            continue;
        }

        // The rules speak through the interaction; here their texts become the row's messages.
        ScriptedInteraction recorder;
        // The row context shares the database, log, clock and paths, but its interaction is the
        // recorder, so messages are captured rather than shown.
        AppContext rowApp{app.db, recorder, app.log, app.clock, app.paths};
        // Only a row that importRow accepts is committed by this transaction.
        storage::Transaction row(app.db);
        if (importRow(rowApp, cells)) {
            row.commit();
            ++imported;
            continue;
        }
        QStringList messages;
        for (const auto& shown : recorder.shown()) messages << oneLine(shown.text);
        // A refusal that showed nothing still gets a message.
        if (messages.isEmpty()) messages << QStringLiteral("Die Zeile konnte nicht eingelesen werden.");
        result.problems.push_back({record.line, messages.join(QStringLiteral(" "))});
    }
    // Later rows are still checked after a failure, so one pass reports every bad line.
    if (!result.problems.empty()) return result;  // the run rolls back
    if (!run.finish()) {
        // A failed finish is reported against the last record's line.
        result.problems.push_back({records.back().line, QStringLiteral("Die Daten konnten nicht gespeichert werden.")});
        return result;
    }
    result.imported = imported;
    return result;
}

}  // namespace plvx::masterdata
