#pragma once
// What the imports of member and garden lists share: a semicolon-separated text file from a
// spreadsheet, with a header line naming the columns, read whole or not at all.

#include "storage/app_context.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace plvx::masterdata {

// The file's text: UTF-8 (with or without byte-order mark) when the bytes are valid UTF-8;
// UTF-16 with its byte-order mark; else Windows-1252, the code page spreadsheets on the
// association's computers save in. A file that is UTF-8 in some lines and not in others is
// refused (`problem` names the first line that is not), as is UTF-16 without its mark: either
// guess would turn names into "MÃ¼ller".
QString decodeSpreadsheetText(const QByteArray& bytes, QString* encoding = nullptr, QString* problem = nullptr);

struct CsvRecord {
    int line = 0;  // line of the file where the record starts (1 = header)
    QStringList fields;
};
// Semicolon-separated records; fields in double quotes may hold semicolons, line breaks and
// doubled quotes. Lines end in LF, CR LF or a lone CR. Empty lines are skipped.
std::vector<CsvRecord> parseSemicolonText(const QString& text);

struct ImportProblem {
    int line = 0;
    QString message;
};

struct ImportResult {
    int imported = 0;  // rows imported; 0 whenever there is a problem
    QString encoding;  // "UTF-8" or "Windows-1252"
    std::vector<ImportProblem> problems;
    bool ok() const { return problems.empty(); }
};

// The columns a file may have (matched without regard to case) and those it must have.
struct ImportColumns {
    QStringList known;
    QStringList required;
    // The table whose text fields take the cells of the same name: a cell longer than its field
    // is reported, never cut on the way in.
    QString table;
};

// Reads the header, then hands every further record to `importRow` as column → text, with an
// AppContext whose messages become that row's problem. `refused` is asked once the header is
// good: true stops the import with the display-mode text. With any problem nothing is changed
// and every bad row is listed.
using ImportRow = std::function<bool(AppContext& rowApp, const QMap<QString, QString>& cells)>;
[[nodiscard]] ImportResult importRecords(AppContext& app, const QByteArray& content, const ImportColumns& columns,
                           const std::function<bool()>& refused, const ImportRow& importRow);

}  // namespace plvx::masterdata
