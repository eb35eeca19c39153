#pragma once
// Creating an association database from the catalogue, and checking that a database is whole.

#include "storage/catalogue.h"
#include "storage/database.h"

#include <QStringList>

namespace plvx::storage {

// Our own schema generation, kept in PRAGMA user_version; opening an older one brings it up
// (schema_growth.h).
// 1: the first catalogue. 2: indexes for look-ups by mandate reference, partner and garden
// designation. 3: mandate dates as dd.mm.yyyy like every other date a person types.
// 4: bookings by account, counter account and tax account.
// 5: bank statements read in (their lines, transactions and assignment rules), the IBAN of a
//    payment account, a mandate held back after a returned debit; the date the invoice's payment
//    texts name (RECHNUNGSTEXT.Termin); the mail account and the record of invoices sent by
//    e-mail; meters by garden.
constexpr int kSchemaVersion = 5;

// The SQL that creates one table (and its indexes, one statement each).
QStringList createStatements(const TableDef& table, bool server = false);
// A table or column name as SQL spells it (names come from the catalogue only).
QString quotedName(const QString& name);
// One column of CREATE TABLE or ALTER TABLE ADD COLUMN: name, type, NOT NULL, default.
QString columnDefinition(const TableDef& table, const FieldDef& field, bool server = false);
// CREATE [UNIQUE] INDEX [IF NOT EXISTS] of a named index.
QString indexStatement(const TableDef& table, const IndexDef& index, bool ifNotExists);

// What an association's schema on the server needs before its tables: the German collation,
// the auto-number trigger function and the aggregates of truth values. Each may run again.
QStringList serverSupportStatements();

// Creates every table and index of the catalogue in one transaction.
void createSchema(Database& db);
// The tables alone, for a copy that fills them at once; createIndexes() adds their indexes after
// the rows (an index built at once costs a fraction of one grown row by row).
void createTablesOnly(Database& db);
void createIndexes(Database& db);

// Completeness test: every table, column and named index of the catalogue present and
// PRAGMA quick_check clean. Returns the problems in German, empty when whole. Throws
// StorageError (busy) when another program holds the database.
QStringList checkCompleteness(Database& db);

// What this program did not put there and must not work with: a trigger or a view (our schema
// has none; one found would run with the program's rights on the next write or read), a table the
// catalogue does not know, a schema generation newer than this program's. In German, empty when
// there is nothing.
QStringList foreignSchemaProblems(Database& db);

}  // namespace plvx::storage
