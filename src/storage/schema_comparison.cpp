/*
 * Compares a database's schema with the one this program creates and reports each difference as
 * one German sentence. expectedObjects builds the reference once by creating the schema in an
 * in-memory database and reading its sqlite_master the same way schemaObjects reads the database
 * under test, both keyed by upper-case name. schemaDifferences first compares whole statements in
 * normalised form. Only for a table whose statement differs does compareTables split both
 * statements into definitions with tableParts, so that columns standing in another order alone
 * raise no problem. An object found under a name the reference gives another type counts both as
 * extra and as missing.
 */
#include "storage/schema_comparison.h"

#include "storage/schema.h"

#include <QHash>
#include <map>

namespace plvx::storage {

namespace {

// One row of sqlite_master; table is the tbl_name the object belongs to, and sql its CREATE
// statement.
struct SchemaObject {
    QString type, name, table, sql;
};

// By upper-case name: SQLite's names are case-insensitive. SQLite's own objects are left out.
std::map<QString, SchemaObject> schemaObjects(Database& db) {
    std::map<QString, SchemaObject> objects;
    for (const Row& r : db.select(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"))) {
        const QString name = r.text("name");
        if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) continue;
        objects[name.toUpper()] = {r.text("type"), name, r.text("tbl_name"), r.text("sql")};
    }
    return objects;
}

// The schema as this program creates it, built once in memory.
const std::map<QString, SchemaObject>& expectedObjects() {
    // A function-local static is initialised on the first call only, so the reference schema is
    // built once per process.
    static const std::map<QString, SchemaObject> objects = [] {
        auto db = Database::open(QStringLiteral(":memory:"), Database::Mode::CreateNew);
        createSchema(*db);
        return schemaObjects(*db);
    }();
    return objects;
}

// A name opened by '[' closes with ']'; the other three quote characters close themselves.
bool isQuote(QChar c) { return c == u'"' || c == u'\'' || c == u'`' || c == u'['; }
QChar closingQuote(QChar c) { return c == u'[' ? QChar(u']') : c; }

// A name that reads the same without quotes, e.g. Feld_1; "Feld-1" fails on the '-' and keeps its
// quotes.
bool isPlainName(const QString& name) {
    if (name.isEmpty() || name.front().isDigit()) return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_')) return false;
    return true;
}

// One form for SQL that means the same: keywords and names in upper case and plain names without
// quotes (SQLite reads them alike), string literals as written, white space only between words.
QString normalised(const QString& sql) {
    // Example: CREATE TABLE "A" (x  INTEGER,  y) becomes CREATE TABLE A(X INTEGER,Y).
    QString out;
    bool space = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            space = true;
            continue;
        }
        const bool separator = c == u'(' || c == u')' || c == u',';
        // A run of white space becomes one space only between two words; before a bracket or
        // comma, or after '(' or ',', it is dropped.
        if (space && !separator && !out.isEmpty() && !out.endsWith(u'(') && !out.endsWith(u',')) out += u' ';
        space = false;
        if (!isQuote(c)) {
            out += c.toUpper();
            continue;
        }
        // An unclosed quote runs to the end of the text instead of failing.
        qsizetype end = sql.indexOf(closingQuote(c), i + 1);
        if (end < 0) end = sql.size();
        const QString inner = sql.mid(i + 1, end - i - 1);
        // String literals keep their case, since 'a' and 'A' are different values.
        if (c == u'\'')
            out += sql.mid(i, end - i + 1);
        else if (isPlainName(inner))
            out += inner.toUpper();
        else
            out += c + inner.toUpper() + closingQuote(c);
        // i stands on the closing quote, and the loop's ++i steps past it.
        i = end;
    }
    return out;
}

// A CREATE TABLE statement taken apart: its definitions (columns and table constraints, as
// written) and what follows the closing parenthesis (WITHOUT ROWID, STRICT).
struct TableParts {
    QStringList definitions;
    QString options;
};

// Commas split only at depth 1, so NUMERIC(10,2) stays one definition; quoted text is skipped
// whole, so a ',' or ')' inside a name or literal splits nothing. Without any '(' both parts stay
// empty.
TableParts tableParts(const QString& sql) {
    TableParts parts;
    QChar quote;
    int depth = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == closingQuote(quote)) quote = QChar();
            continue;
        }
        if (isQuote(c)) {
            quote = c;
        } else if (c == u'(') {
            if (++depth == 1) start = i + 1;
        } else if (c == u')') {
            if (--depth == 0) {
                parts.definitions << sql.mid(start, i - start).trimmed();
                parts.options = sql.mid(i + 1).trimmed();
                break;
            }
        } else if (c == u',' && depth == 1) {
            parts.definitions << sql.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    return parts;
}

// The column a definition defines, as written but without quotes; empty for a table constraint.
QString definedColumn(const QString& definition) {
    const QString d = definition.trimmed();
    if (!d.isEmpty() && isQuote(d.front())) {
        const qsizetype end = d.indexOf(closingQuote(d.front()), 1);
        return d.mid(1, end < 0 ? -1 : end - 1);
    }
    // The '(' split catches constraints written without a space, e.g. CHECK(x>0) gives CHECK.
    const QString word = normalised(d).section(u' ', 0, 0).section(u'(', 0, 0);
    for (const char* keyword : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
        if (word == QLatin1String(keyword)) return QString();
    return d.section(u' ', 0, 0);
}

// Every type other than the first three is named a trigger.
QString kindOf(const QString& type) {
    if (type == QLatin1String("table")) return QStringLiteral("Tabelle");
    if (type == QLatin1String("index")) return QStringLiteral("Index");
    if (type == QLatin1String("view")) return QStringLiteral("Sicht");
    return QStringLiteral("Trigger");
}

QString objectName(const SchemaObject& o) {
    if (o.type == QLatin1String("index"))
        return QStringLiteral("Index %1 der Tabelle %2").arg(o.name, o.table);
    return kindOf(o.type) + u' ' + o.name;
}

void compareTables(const SchemaObject& found, const SchemaObject& expected, QStringList& problems) {
    const TableParts have = tableParts(found.sql), want = tableParts(expected.sql);
    // Columns by name, table constraints by their text; either compared in normalised form.
    auto keyed = [](const QStringList& definitions) {
        std::map<QString, QString> byKey;
        for (const QString& d : definitions) {
            const QString column = definedColumn(d);
            byKey[column.isEmpty() ? normalised(d) : u'.' + column.toUpper()] = d;
        }
        return byKey;
    };
    const auto haveDefs = keyed(have.definitions), wantDefs = keyed(want.definitions);
    // Counts only this table's problems, for the options test at the end.
    const qsizetype before = problems.size();
    for (const auto& [key, definition] : haveDefs) {
        const bool column = key.startsWith(u'.');
        const auto match = wantDefs.find(key);
        if (match == wantDefs.end())
            problems << (column ? QStringLiteral("Feld %1.%2 ist zusätzlich vorhanden.").arg(found.name, definedColumn(definition))
                                : QStringLiteral("Tabelle %1 hat eine zusätzliche Bedingung: %2").arg(found.name, definition));
        else if (normalised(definition) != normalised(match->second))
            problems << QStringLiteral("Feld %1.%2 ist anders festgelegt: %3 statt %4")
                            .arg(found.name, definedColumn(match->second), definition, match->second);
    }
    for (const auto& [key, definition] : wantDefs) {
        if (haveDefs.count(key)) continue;
        problems << (key.startsWith(u'.') ? QStringLiteral("Feld %1.%2 fehlt.").arg(found.name, definedColumn(definition))
                                          : QStringLiteral("Tabelle %1: die Bedingung %2 fehlt.").arg(found.name, definition));
    }
    // Only the order of the columns may differ (a column a newer generation added comes last).
    if (problems.size() == before && normalised(have.options) != normalised(want.options))
        problems << QStringLiteral("Tabelle %1 ist anders angelegt: %2").arg(found.name, found.sql);
}

}  // namespace

QStringList schemaDifferences(Database& db) {
    const auto& expected = expectedObjects();
    const auto found = schemaObjects(db);
    QStringList problems;
    for (const auto& [key, object] : found) {
        const auto match = expected.find(key);
        // A name the reference gives another type is reported extra here and missing in the loop
        // below.
        if (match == expected.end() || match->second.type != object.type) {
            problems << objectName(object) + QStringLiteral(" ist zusätzlich vorhanden.");
        } else if (normalised(object.sql) == normalised(match->second.sql)) {
            continue;
        } else if (object.type == QLatin1String("table")) {
            compareTables(object, match->second, problems);
        } else {
            // Indexes, views and triggers are not taken apart: the whole found statement is
            // quoted.
            problems << objectName(match->second) + QStringLiteral(" ist anders angelegt: ") + object.sql;
        }
    }
    for (const auto& [key, object] : expected)
        if (!found.count(key) || found.at(key).type != object.type) problems << objectName(object) + QStringLiteral(" fehlt.");
    return problems;
}

}  // namespace plvx::storage
