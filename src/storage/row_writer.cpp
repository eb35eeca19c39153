/*
 * Turns values into the form each catalogued column stores and writes them with SQL built from
 * catalogue names. It covers single rows, repeated rows through a prepared RowInserter, batches of
 * many rows per statement, text-only batches, updates and deletes. An unknown table or field, a
 * wrong value count or a value of the wrong kind throws std::logic_error. toStored is the general
 * conversion. bindField shortcuts common types, binding texts from UTF-8 buffers the statement
 * refers to, so each writer keeps one buffer per bound position alive until its statement has run.
 */
#include "storage/row_writer.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include <algorithm>

namespace plvx::storage {

// Every write here resolves its table through this; a name the catalogue lacks is a logic_error,
// not a storage error.
const TableDef& tableDef(const QString& table) {
    const TableDef* t = findTable(table);
    if (!t) throw std::logic_error("table not in catalogue: " + table.toStdString());
    return *t;
}

static const FieldDef& fieldDef(const TableDef& t, const QString& name) {
    const FieldDef* f = t.field(name);
    if (!f) throw std::logic_error("field not in catalogue: " + t.name.toStdString() + "." + name.toStdString());
    return *f;
}

// "dd.mm.yyyy" read without the format parser, which mass writes of dated rows would otherwise
// spend most of their time in; anything else (or an impossible date) comes back invalid.
static QDate plainGermanDate(const QString& s) {
    // Positions 0-1 are the day, 3-4 the month and 6-9 the year. A wrong length, a misplaced dot
    // or a non-digit returns an invalid date so the slower parsers in toStored get their turn. A
    // day 31 in month 02 makes QDate itself invalid.
    if (s.size() != 10 || s[2] != u'.' || s[5] != u'.') return {};
    int digits[8];
    int n = 0;
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9}) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return {};
        digits[n++] = c - u'0';
    }
    return QDate(digits[4] * 1000 + digits[5] * 100 + digits[6] * 10 + digits[7], digits[2] * 10 + digits[3],
                 digits[0] * 10 + digits[1]);
}

// Invalid or null input becomes null for every field type. Money fields need a Money and store its
// integer units. Texts are cut to the field's width (width 5: "Vereinsheim" becomes "Verei");
// memos never are. Dates take a QDate, dd.mm.yyyy or ISO text; a Date column stores ISO, a
// DateText column dd.MM.yyyy, and an empty string stores null.
QVariant toStored(const FieldDef& f, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QVariant();
    const bool isMoney = v.metaType() == QMetaType::fromType<Money>();
    switch (f.type) {
    case FieldType::Money:
        if (!isMoney)
            throw std::logic_error("money field " + f.name.toStdString() + " needs a Money value");
        return QVariant::fromValue<qlonglong>(v.value<Money>().units());
    case FieldType::Text: {
        if (isMoney) throw std::logic_error("Money given for text field " + f.name.toStdString());
        const QString s = v.toString();
        return f.width > 0 && s.size() > f.width ? s.left(f.width) : s;
    }
    case FieldType::Memo:
        return v.toString();
    case FieldType::Integer: case FieldType::SmallInt: case FieldType::AutoNumber: {
        if (isMoney) throw std::logic_error("Money given for integer field " + f.name.toStdString());
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok) throw std::logic_error("not an integer for field " + f.name.toStdString());
        return n;
    }
    case FieldType::Float: {
        if (isMoney) return v.value<Money>().toDouble();
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) throw std::logic_error("not a number for field " + f.name.toStdString());
        return d;
    }
    case FieldType::Boolean:
        // Any value converts here without error, by QVariant's toBool.
        return QVariant::fromValue<qlonglong>(v.toBool() ? 1 : 0);
    case FieldType::Date: case FieldType::DateText: {
        QDate d;
        if (v.metaType().id() == QMetaType::QDate) {
            d = v.toDate();
        } else {
            const QString s = v.toString();
            d = plainGermanDate(s);
            if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
            if (!d.isValid()) d = QDate::fromString(s, Qt::ISODate);
            if (!d.isValid() && !s.isEmpty())
                throw std::logic_error("not a date for field " + f.name.toStdString());
        }
        if (!d.isValid()) return QVariant();
        return f.type == FieldType::Date ? d.toString(Qt::ISODate) : d.toString(QStringLiteral("dd.MM.yyyy"));
    }
    case FieldType::Time: {
        // Only a QTime is formatted; any other value is stored as its text unchanged.
        if (v.metaType().id() == QMetaType::QTime) return v.toTime().toString(QStringLiteral("HH:mm:ss"));
        return v.toString();
    }
    }
    // Reached only by a field type the switch does not name; the value passes unconverted.
    return v;
}

static QString quoted(const QString& name) { return u'"' + name + u'"'; }

// UTF-8 of at most `width` characters of s (0: all) into a reused buffer.
static void toUtf8(const QString& s, int width, std::string& out) {
    out.clear();
    // The width counts UTF-16 units, the same measure as toStored's cut.
    const qsizetype n = width > 0 && s.size() > width ? width : s.size();
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        // A high surrogate followed by a low one is joined into one code point, even when the low
        // half lies just past the width, so a pair is never split. A lone surrogate is encoded as
        // it stands.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

// Binds one value as its column stores it. The common types go straight to SQLite (texts
// through a UTF-8 buffer the caller keeps until the statement ran); everything else through
// the general conversion.
static void bindField(Statement& st, int pos, const FieldDef& f, const QVariant& v, std::string& buffer) {
    // An invalid QVariant binds NULL directly; a valid one of a type the fast paths do not expect
    // falls through to toStored.
    if (!v.isValid()) {
        st.bindNull(pos);
        return;
    }
    switch (f.type) {
    case FieldType::Text:
        if (v.metaType().id() == QMetaType::QString) {
            toUtf8(*static_cast<const QString*>(v.constData()), f.width, buffer);
            st.bindUtf8Static(pos, buffer);
            return;
        }
        break;
    case FieldType::Integer: case FieldType::SmallInt: case FieldType::AutoNumber:
        // Only an exact int takes this path; a qlonglong or a numeric string goes through
        // toStored's checked conversion.
        if (v.metaType().id() == QMetaType::Int) {
            st.bindInt64(pos, *static_cast<const int*>(v.constData()));
            return;
        }
        break;
    case FieldType::Money:
        if (v.metaType() == QMetaType::fromType<Money>()) {
            st.bindInt64(pos, static_cast<const Money*>(v.constData())->units());
            return;
        }
        break;
    case FieldType::Boolean:
        if (v.metaType().id() == QMetaType::Bool) {
            st.bindInt64(pos, *static_cast<const bool*>(v.constData()) ? 1 : 0);
            return;
        }
        break;
    default:
        break;
    }
    st.bind(pos, toStored(f, v));
}


void insertRow(Database& db, const QString& table, const Values& values) {
    insertRow(db, tableDef(table), values);
}

void insertRow(Database& db, const TableDef& t, const Values& values) {
    // No values: a row of column defaults only.
    if (values.empty()) {
        Statement& st = db.cached(QStringLiteral("INSERT INTO ") + quoted(t.name) + QStringLiteral(" DEFAULT VALUES"));
        st.run();
        return;
    }
    // Dialogs and runs write through here row by row: build the text in one buffer and bind
    // without a conversion in between.
    std::vector<const FieldDef*> fields;
    fields.reserve(values.size());
    // Only a size estimate for reserve: 32 for the fixed words plus, per field, its name, quotes
    // and separator.
    qsizetype length = 32 + t.name.size();
    for (const auto& [name, value] : values) {
        fields.push_back(&fieldDef(t, name));
        length += fields.back()->name.size() + 7;
    }
    QString sql;
    sql.reserve(length);
    sql += QLatin1String("INSERT INTO \"") + t.name + QLatin1String("\" (");
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) sql += QLatin1String(", ");
        sql += u'"' + fields[i]->name + u'"';
    }
    sql += QLatin1String(") VALUES (");
    for (size_t i = 0; i < fields.size(); ++i) sql += i ? QLatin1String(", ?") : QLatin1String("?");
    sql += u')';
    // Cached by its text, so the same field list in the same order reuses one prepared statement;
    // another order builds another.
    Statement& st = db.cached(sql);
    // Static text bindings refer to these strings rather than copies, so they live per thread
    // across calls instead of dying with this function. They grow to the widest row and never
    // shrink.
    thread_local std::vector<std::string> buffers;
    if (buffers.size() < fields.size()) buffers.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) bindField(st, int(i) + 1, *fields[i], values[i].second, buffers[i]);
    st.run();
}

static QString insertSql(const TableDef& t, const QStringList& fields) {
    QStringList names, marks;
    for (const QString& f : fields) {
        names << quoted(fieldDef(t, f).name);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO ") + quoted(t.name) + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')';
}

// The statement is prepared once here; each field gets a text buffer of its own, reused row after
// row.
RowInserter::RowInserter(Database& db, const QString& table, const QStringList& fields)
    : db_(db), table_(table), statement_(db, insertSql(tableDef(table), fields)) {
    const TableDef& t = tableDef(table);
    for (const QString& f : fields) fields_.push_back(&fieldDef(t, f));
    textBuffers_.resize(fields_.size());
}

template <typename Range>
void RowInserter::insertRange(const Range& values, qsizetype count) {
    // A mismatched count throws before anything is bound, e.g. fields {Name, Jahr} with three
    // values.
    if (size_t(count) != fields_.size())
        throw std::logic_error("RowInserter: wrong number of values");
    statement_.reset();
    int i = 0;
    for (const QVariant& v : values) {
        const int pos = i + 1;
        bindField(statement_, pos, *fields_[size_t(i)], v, textBuffers_[size_t(i)]);
        ++i;
    }
    statement_.run();
}

void RowInserter::insert(std::initializer_list<QVariant> values) { insertRange(values, qsizetype(values.size())); }
void RowInserter::insert(const QVariantList& values) { insertRange(values, values.size()); }

// Produces what bindField would bind, so insertStored of the result writes the same row. A text is
// cut through its UTF-8 form and decoded back, everything else goes through toStored, and an
// invalid value stays invalid for a null.
std::vector<QVariant> RowInserter::storedForm(const QVariantList& values) const {
    if (size_t(values.size()) != fields_.size()) throw std::logic_error("RowInserter: wrong number of values");
    std::vector<QVariant> out;
    out.reserve(fields_.size());
    std::string utf8;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef& f = *fields_[i];
        const QVariant& v = values[qsizetype(i)];
        // As bindField binds it: a text through its UTF-8 cut, everything else converted.
        if (!v.isValid()) {
            out.emplace_back();
        } else if (f.type == FieldType::Text && v.metaType().id() == QMetaType::QString) {
            toUtf8(*static_cast<const QString*>(v.constData()), f.width, utf8);
            out.emplace_back(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        } else {
            out.push_back(toStored(f, v));
        }
    }
    return out;
}

void RowInserter::insertStored(const std::vector<QVariant>& stored) {
    if (stored.size() != fields_.size()) throw std::logic_error("RowInserter: wrong number of values");
    statement_.reset();
    // No conversion here: the values must already be in stored form, as storedForm returns them.
    for (size_t i = 0; i < stored.size(); ++i) statement_.bind(int(i) + 1, stored[i]);
    statement_.run();
}

namespace {

void insertResolved(Database& db, const TableDef& t, const std::vector<const FieldDef*>& fields,
                    const std::vector<QVariantList>& rows) {
    // Rows go in statements of up to 32 rows: 70 rows run as 32, 32 and 6, the last a separately
    // cached statement text.
    constexpr size_t kRowsPerStatement = 32;
    const size_t width = fields.size();
    QString head = QStringLiteral("INSERT INTO ") + quoted(t.name) + QStringLiteral(" (");
    for (size_t i = 0; i < width; ++i) head += (i ? QStringLiteral(", ") : QString()) + quoted(fields[i]->name);
    head += QStringLiteral(") VALUES ");
    QString one = QStringLiteral("(");
    for (size_t i = 0; i < width; ++i) one += i ? QStringLiteral(", ?") : QStringLiteral("?");
    one += u')';
    std::vector<std::string> buffers;
    for (size_t from = 0; from < rows.size(); from += kRowsPerStatement) {
        const size_t n = std::min(kRowsPerStatement, rows.size() - from);
        QString sql = head;
        for (size_t r = 0; r < n; ++r) sql += (r ? QStringLiteral(", ") : QString()) + one;
        Statement& st = db.cached(sql);
        // Fresh buffers for each chunk, one per bound position across all its rows.
        buffers.assign(n * width, std::string());
        for (size_t r = 0; r < n; ++r) {
            const QVariantList& row = rows[from + r];
            // Rows are checked only as their chunk is bound, so a wrong width throws after earlier
            // chunks were already written inside the caller's transaction.
            if (size_t(row.size()) != width) throw std::logic_error("insertRows: wrong number of values");
            for (size_t i = 0; i < width; ++i)
                bindField(st, int(r * width + i) + 1, *fields[i], row[qsizetype(i)], buffers[r * width + i]);
        }
        st.run();
        st.reset();  // the buffers bound to it go with this call
    }
}

}  // namespace

void insertRows(Database& db, const QString& table, const QStringList& fields, const std::vector<QVariantList>& rows) {
    const TableDef& t = tableDef(table);
    std::vector<const FieldDef*> resolved;
    for (const QString& f : fields) resolved.push_back(&fieldDef(t, f));
    insertResolved(db, t, resolved, rows);
}

void RowInserter::insertRows(const std::vector<QVariantList>& rows) {
    // No rows returns at once. The free insertRows still resolves the fields, and may throw,
    // before writing nothing.
    if (rows.empty()) return;
    insertResolved(db_, tableDef(table_), fields_, rows);
}

QStringList RowInserter::fieldNames() const {
    QStringList names;
    for (const FieldDef* f : fields_) names << f->name;
    return names;
}

void insertTexts(Database& db, const QString& table, const QString& field, const QStringList& texts) {
    // One statement per 128 rows: SQLite's work per statement (and, for an auto number, the
    // sequence row it reads and writes once per statement) is shared by all of them. Rows of a
    // multi-row VALUES go in in the order written, so the auto numbers keep the texts' order.
    constexpr qsizetype kRows = 128;
    const TableDef& t = tableDef(table);
    const FieldDef& f = fieldDef(t, field);
    const QString head = QStringLiteral("INSERT INTO ") + quoted(t.name) + QStringLiteral(" (") + quoted(f.name) +
                         QStringLiteral(") VALUES (?)");
    auto sqlFor = [&](qsizetype rows) {
        QString sql = head;
        sql.reserve(head.size() + (rows - 1) * 4);
        for (qsizetype i = 1; i < rows; ++i) sql += QLatin1String(",(?)");
        return sql;
    };
    // One buffer per row of a statement, at most 128; no texts means nothing is written.
    std::vector<std::string> buffers(size_t(std::min(kRows, texts.size())));
    auto write = [&](Statement& st, qsizetype from, qsizetype rows) {
        for (qsizetype i = 0; i < rows; ++i) {
            toUtf8(texts.at(from + i), f.width, buffers[size_t(i)]);
            st.bindUtf8Static(int(i) + 1, buffers[size_t(i)]);
        }
        st.run();
    };
    qsizetype from = 0;
    // Example: 300 texts run the cached 128-row statement twice, then 44 rows through the
    // statement below.
    if (texts.size() >= kRows) {
        Statement& full = db.cached(sqlFor(kRows));
        for (; texts.size() - from >= kRows; from += kRows) {
            full.reset();
            write(full, from, kRows);
        }
        full.reset();  // the buffers bound to it go with this function
    }
    if (const qsizetype rest = texts.size() - from; rest > 0) {
        // Prepared, not cached: the remainder's row count changes from call to call. Declared
        // after buffers, it is destroyed before them.
        Statement st = db.prepare(sqlFor(rest));
        write(st, from, rest);
    }
}

void updateRows(Database& db, const QString& table, const Values& values, const QString& where,
                const QVariantList& whereParams) {
    updateRows(db, tableDef(table), values, where, whereParams);
}

void updateRows(Database& db, const TableDef& t, const Values& values, const QString& where,
                const QVariantList& whereParams) {
    // No values: nothing runs, even with a where.
    if (values.empty()) return;
    QString sql = QStringLiteral("UPDATE ") + quoted(t.name) + QStringLiteral(" SET ");
    QVariantList params;
    bool first = true;
    for (const auto& [name, value] : values) {
        const FieldDef& f = fieldDef(t, name);
        if (!first) sql += QStringLiteral(", ");
        first = false;
        sql += quoted(f.name) + QStringLiteral(" = ?");
        params << toStored(f, value);
    }
    // An empty where updates every row of the table.
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    // Set values are converted by toStored; the where parameters follow them unconverted. Example:
    // {Name: "X"} with "PNr = ?" and {17} binds X, then 17.
    params << whereParams;
    Statement& st = db.cached(sql);
    st.bindAll(params);
    st.run();
}

void deleteRows(Database& db, const QString& table, const QString& where, const QVariantList& whereParams) {
    const TableDef& t = tableDef(table);
    QString sql = QStringLiteral("DELETE FROM ") + quoted(t.name);
    // An empty where deletes every row of the table.
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    Statement& st = db.cached(sql);
    st.bindAll(whereParams);
    st.run();
}

}  // namespace plvx::storage
