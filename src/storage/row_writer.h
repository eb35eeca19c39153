#pragma once
// Writing rows through the catalogue: field names are checked against the table's
// definition, texts are cut to their width, money is stored in ten-thousandths, booleans as
// 0/1 and dates as ISO text. All SQL is parameterised; names come from the catalogue only.

#include "storage/catalogue.h"
#include "storage/database.h"

#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

namespace plvx::storage {

// Field values in the order given: {{"Name", "Meier"}, {"Betrag", QVariant::fromValue(Money…)}}.
using Values = std::vector<std::pair<QString, QVariant>>;

// Wraps a Money for a Values list.
inline QVariant mv(Money m) { return QVariant::fromValue(m); }

// Converts a value to what the column stores. Throws std::logic_error for a value that does
// not fit the field's type (a programming fault, e.g. a double given for a money column).
QVariant toStored(const FieldDef& field, const QVariant& value);

// The writes below return nothing: who needs the new row's rowid asks db.lastInsertId(), who needs
// how many rows changed asks db.changes(), right after the write. Inside a run on a server a write
// is not waited for (database.h, writesBehind); only these questions wait for its answer.

// Inserts one row.
void insertRow(Database& db, const QString& table, const Values& values);
// The same for a table defined outside the catalogue (the settings store's user table).
void insertRow(Database& db, const TableDef& table, const Values& values);

// Updates the rows matching `where` (SQL with ? placeholders, e.g. "Jahr = ? AND KNr = ?").
// `where` is program text, never user input.
void updateRows(Database& db, const QString& table, const Values& values, const QString& where,
                const QVariantList& whereParams);
void updateRows(Database& db, const TableDef& table, const Values& values, const QString& where,
                const QVariantList& whereParams);

// Deletes the rows matching `where`.
void deleteRows(Database& db, const QString& table, const QString& where, const QVariantList& whereParams);

// Mass insert into one table with a fixed list of fields: the fields are resolved against
// the catalogue and the statement prepared once; each row then only converts and binds.
class RowInserter {
public:
    RowInserter(Database& db, const QString& table, const QStringList& fields);
    // Values in the order of the fields given to the constructor.
    void insert(std::initializer_list<QVariant> values);
    void insert(const QVariantList& values);
    // Several rows in as few statements as the engine allows: what belongs together (an
    // invoice's lines) costs a server one statement instead of one per row.
    void insertRows(const std::vector<QVariantList>& rows);
    // The values as the table keeps them and reads them back (texts cut to their width, money in
    // ten-thousandths, dates as text, flags as 0/1), without writing them.
    std::vector<QVariant> storedForm(const QVariantList& values) const;
    // Inserts values already in their stored form (from storedForm) as they are.
    void insertStored(const std::vector<QVariant>& stored);
    QStringList fieldNames() const;

private:
    template <typename Range>
    void insertRange(const Range& values, qsizetype count);
    Database& db_;
    QString table_;
    std::vector<const FieldDef*> fields_;
    std::vector<std::string> textBuffers_;  // UTF-8 of the current row's texts, reused
    Statement statement_;
};

// Inserts the rows (values in the order of `fields`) with one statement per up to 32 rows; each
// value stored as insertRow stores it. The rows go in in their order.
void insertRows(Database& db, const QString& table, const QStringList& fields, const std::vector<QVariantList>& rows);

// Inserts `texts` as rows of the one text field `field`, in their order, many rows per statement:
// for mass inserts of lines whose rowids nobody needs one by one (a run's protocol). Each text is
// cut and stored as insertRow and RowInserter store it.
void insertTexts(Database& db, const QString& table, const QString& field, const QStringList& texts);

// The table's definition; throws std::logic_error for a table the catalogue does not know.
const TableDef& tableDef(const QString& table);

}  // namespace plvx::storage
