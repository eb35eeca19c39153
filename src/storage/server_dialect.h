#pragma once
// The program's SQL is SQLite's. For a PostgreSQL server each statement is rewritten once, when
// it is prepared: placeholders numbered, the few functions and operators that differ replaced,
// names folded the way the server folds them. Areas never see this.

#include <QString>
#include <QStringList>

namespace plvx::storage::dialect {

struct ServerStatement {
    QString sql;          // the statement for the server
    int parameters = 0;   // how many placeholders it has
    bool insert = false;  // an INSERT, answered with the new row's number (see insertTable)
    QString insertTable;  // the table an INSERT writes to, as written
    bool showsRowid = false;  // the statement names rowid in its result columns
};

// Rewrites one statement. Knows: "?" placeholders, BEGIN IMMEDIATE, IFNULL, LIKE (case-blind
// as SQLite's), GLOB, TOTAL, MAX/MIN of several values, printf with %0Nd / %.Nf, CAST AS REAL,
// COLLATE DE, rowid, quoted names.
ServerStatement toServer(const QString& sql);

// The hidden column that stands for SQLite's rowid on the server.
inline constexpr const char* kRowidColumn = "plvx_rowid";

}  // namespace plvx::storage::dialect
