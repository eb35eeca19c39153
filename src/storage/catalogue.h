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
    int since = 1;          // the schema generation that brought the field (schema_growth.h)
    QString defaultSql{};   // SQL literal the column starts with; a required field added later needs one
};

struct IndexDef {
    QString name;  // the name code selects the index by; the SQL name is TABLE_name
    QStringList fields;
    bool unique = false;
};

struct TableDef {
    QString name;
    int since = 1;  // the schema generation that brought the table (schema_growth.h)
    std::vector<FieldDef> fields;
    QStringList primaryKey;  // empty: the table has no key of its own
    std::vector<IndexDef> indexes;

    const FieldDef* field(const QString& fieldName) const;
    // SQL name of a named index: table and index name joined, since SQLite's index names
    // are global to a database and the same index name appears on several tables.
    QString sqlIndexName(const IndexDef& index) const { return name + u'_' + index.name; }
};

// --- builders for the catalogue files -------------------------------------------------
inline FieldDef fieldOf(const QString& name, FieldType type, int width) {
    FieldDef f;
    f.name = name;
    f.type = type;
    f.width = width;
    return f;
}
inline FieldDef text(const QString& name, int width = 20) { return fieldOf(name, FieldType::Text, width); }
inline FieldDef integer(const QString& name) { return fieldOf(name, FieldType::Integer, 0); }
inline FieldDef smallint(const QString& name) { return fieldOf(name, FieldType::SmallInt, 0); }
inline FieldDef autonumber(const QString& name) { return fieldOf(name, FieldType::AutoNumber, 0); }
inline FieldDef real(const QString& name) { return fieldOf(name, FieldType::Float, 0); }
inline FieldDef money(const QString& name) { return fieldOf(name, FieldType::Money, 0); }
inline FieldDef boolean(const QString& name) { return fieldOf(name, FieldType::Boolean, 0); }
inline FieldDef date(const QString& name) { return fieldOf(name, FieldType::Date, 0); }
inline FieldDef dateText(const QString& name) { return fieldOf(name, FieldType::DateText, 10); }
inline FieldDef time(const QString& name) { return fieldOf(name, FieldType::Time, 0); }
inline FieldDef memo(const QString& name) { return fieldOf(name, FieldType::Memo, 0); }
// Marks a field as required: text("Name", 40) | required
struct RequiredTag {};
inline constexpr RequiredTag required{};
inline FieldDef operator|(FieldDef f, RequiredTag) { f.required = true; return f; }
// Marks a field added after its table: money("Gebuehr") | since(5). Opening a database of an older
// generation adds the column (with its default).
struct SinceTag { int generation; };
inline SinceTag since(int generation) { return {generation}; }
inline FieldDef operator|(FieldDef f, SinceTag s) { f.since = s.generation; return f; }
// The start value of a field added later: text("Art", 1) | required | startingWith("'l'").
struct DefaultTag { QString sql; };
inline DefaultTag startingWith(QString sql) { return {std::move(sql)}; }
inline FieldDef operator|(FieldDef f, DefaultTag d) { f.defaultSql = std::move(d.sql); return f; }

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
// A table that came with a later generation: its fields count as of that generation too.
TableDef introducedIn(int generation, TableDef t);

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
std::vector<TableDef> bankStatementTables(); // bank statements read in, their lines and rules
std::vector<TableDef> mailTables();         // the mail account and what was sent by e-mail

const std::vector<TableDef>& catalogue();
const TableDef* findTable(const QString& tableName);

// The catalogue generation written to VERSION.Stand of a new database.
QString catalogueVersion();


}  // namespace plvx::storage
