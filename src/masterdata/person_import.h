#pragma once
// Moving a member list from a spreadsheet: a semicolon-separated text file with a header line.
// Columns are named like the PERSON fields, plus "Mitglied" (ja/nein) with "Eintrittsdatum" for
// the membership, "Garten" for the tenancy and "IBAN", "BIC", "MandatID", "MandatDatum" for the
// mandate of the billing year. Every row goes through the rules of the member dialog. The file is
// imported whole or not at all.

#include "storage/app_context.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace plvx::masterdata {

// The file's text: UTF-8 (with or without byte-order mark) when the bytes are valid UTF-8, else
// Windows-1252, the code page spreadsheets on the association's computers save in.
QString decodeSpreadsheetText(const QByteArray& bytes, QString* encoding = nullptr);

struct CsvRecord {
    int line = 0;  // line of the file where the record starts (1 = header)
    QStringList fields;
};
// Semicolon-separated records; fields in double quotes may hold semicolons, line breaks and
// doubled quotes. Empty lines are skipped.
std::vector<CsvRecord> parseSemicolonText(const QString& text);

struct ImportProblem {
    int line = 0;
    QString message;
};

struct ImportResult {
    int imported = 0;  // persons created; 0 whenever there is a problem
    QString encoding;  // "UTF-8" or "Windows-1252"
    std::vector<ImportProblem> problems;
    bool ok() const { return problems.empty(); }
};

// Imports the file's content. With any problem nothing is changed and every bad row is listed.
ImportResult importPersons(AppContext& app, const QByteArray& content);

}  // namespace plvx::masterdata
