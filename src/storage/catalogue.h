#pragma once
// The table catalogue: every table of an association database with its fields, key,
// named indexes and uniqueness. The schema is created from it, the completeness check
// compares the database against it, and the row writer uses it to cut texts to their
// width and to store money in ten-thousandths.
//
// Each subsystem lists its tables in a file of its own (catalogue_core.cpp, …) with the
// small builders below, so a definition reads like the table it describes.

#include <QString>
#include <QStringList>
#include <vector>

namespace plvx::storage {

enum class FieldType {
    Text,        // text(n): TEXT, cut to n characters on write
    Integer,     // 32-bit integer
    SmallInt,    // 16-bit integer
    AutoNumber,  // assigned on insert, ascending, never reused (or written by the program)
    Float,       // REAL
    Money,       // INTEGER in ten-thousandths
    Boolean,     // INTEGER 0/1
    Date,        // TEXT ISO yyyy-mm-dd
    DateText,    // TEXT dd.mm.yyyy, the form of the dates a person types (members, bookings, mandates)
    Time,        // TEXT ISO hh:mm:ss
    Memo,        // TEXT of any length
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int width = 0;          // characters, for Text
    bool required = false;  // NOT NULL
};

struct IndexDef {
    QString name;  // the name code selects the index by; the SQL name is TABLE_name
    QStringList fields;
    bool unique = false;
};

struct TableDef {
    QString name;
    std::vector<FieldDef> fields;
    QStringList primaryKey;  // empty: the table has no key of its own
    std::vector<IndexDef> indexes;

    const FieldDef* field(const QString& fieldName) const;
    // SQL name of a named index: table and index name joined, since SQLite's index names
    // are global to a database and the same index name appears on several tables.
    QString sqlIndexName(const IndexDef& index) const { return name + u'_' + index.name; }
};

// --- builders for the catalogue files -------------------------------------------------
inline FieldDef text(const QString& name, int width = 20) { return {name, FieldType::Text, width, false}; }
inline FieldDef integer(const QString& name) { return {name, FieldType::Integer, 0, false}; }
inline FieldDef smallint(const QString& name) { return {name, FieldType::SmallInt, 0, false}; }
inline FieldDef autonumber(const QString& name) { return {name, FieldType::AutoNumber, 0, false}; }
inline FieldDef real(const QString& name) { return {name, FieldType::Float, 0, false}; }
inline FieldDef money(const QString& name) { return {name, FieldType::Money, 0, false}; }
inline FieldDef boolean(const QString& name) { return {name, FieldType::Boolean, 0, false}; }
inline FieldDef date(const QString& name) { return {name, FieldType::Date, 0, false}; }
inline FieldDef dateText(const QString& name) { return {name, FieldType::DateText, 10, false}; }
inline FieldDef time(const QString& name) { return {name, FieldType::Time, 0, false}; }
inline FieldDef memo(const QString& name) { return {name, FieldType::Memo, 0, false}; }
// Marks a field as required: text("Name", 40) | required
struct RequiredTag {};
inline constexpr RequiredTag required{};
inline FieldDef operator|(FieldDef f, RequiredTag) { f.required = true; return f; }

inline IndexDef index(const QString& name, QStringList fields) { return {name, std::move(fields), false}; }
inline IndexDef unique(const QString& name, QStringList fields) { return {name, std::move(fields), true}; }

// Expands "TextInd" 1..5 into TextInd1 … TextInd5 with the same type.
std::vector<FieldDef> numbered(const FieldDef& prototype, int from, int to);

// A field or a run of numbered fields, so a table lists both in one brace list.
struct FieldGroup {
    std::vector<FieldDef> fields;
    FieldGroup(FieldDef f) : fields{std::move(f)} {}
    FieldGroup(std::vector<FieldDef> fs) : fields(std::move(fs)) {}
};
TableDef table(const QString& name, std::initializer_list<FieldGroup> fields, QStringList primaryKey = {},
               std::vector<IndexDef> indexes = {});

// --- the catalogue ---------------------------------------------------------------------
// One function per subsystem file; catalogue() joins them in this order.
std::vector<TableDef> coreTables();         // association, persons, gardens, relations, status
std::vector<TableDef> billingTables();      // invoice items, levies, insurances, invoices
std::vector<TableDef> invoicePrintTables(); // work tables of the invoice prints
std::vector<TableDef> consumptionTables();  // meters, readings, settlements
std::vector<TableDef> consumptionPrintTables();
std::vector<TableDef> bookkeepingTables();  // accounts, vouchers, bookings, closing
std::vector<TableDef> bookkeepingWorkTables(); // evaluations' work tables
std::vector<TableDef> bankTables();         // SEPA files and their rows

const std::vector<TableDef>& catalogue();
const TableDef* findTable(const QString& tableName);

// The catalogue generation written to VERSION.Stand of a new database.
QString catalogueVersion();


}  // namespace plvx::storage
