#pragma once
// One declaration of how a record's members map to a table's fields, used both to read a row
// into the record and to write the record back as Values. Each record keeps its binding in a
// function-local static:
//
//     const storage::RecordBinding<GardenData>& gardenBinding() {
//         static const storage::RecordBinding<GardenData> b(QStringLiteral("GARTEN"), {
//             storage::field("GNr", &GardenData::GNr),
//             storage::field("Kolonie", &GardenData::Kolonie), …});
//         return b;
//     }
//
// The member's type chooses the conversion, the same one Row and the row writer use: QString as
// text, int and qint64 as integers, double as real, bool as 0/1, Money in ten-thousandths.
// Anything else takes an explicit reader and writer. Every field name is checked against the
// catalogue when the binding is built, so a misspelt name fails at once instead of reading
// nothing.
//
// read() reads every field of the binding: a column missing from the row throws as Row does,
// never leaving a member quietly at its default. A column that only the query gives (a joined
// table's, an alias naming a field per kind) is declared with queryColumn(): read, never written,
// not checked against the table. What needs more than one column (a name put together, a nested
// record) the caller reads beside the binding.

#include "storage/database.h"
#include "storage/row_writer.h"

#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace plvx::storage {

template <typename Record>
struct BoundField {
    QString name;    // the table's field, for values()
    QString column;  // what read() takes from a row: the field name unless a query renames it
    std::function<void(Record&, const QVariant&)> read;
    std::function<QVariant(const Record&)> write;
    bool queryOnly = false;  // a column of the query, not a field of the table

    // The query gives this field under another name (SELECT k.Bezeichnung AS KBezeichnung).
    BoundField readFrom(const QString& alias) && {
        column = alias;
        return std::move(*this);
    }
};

// A field whose conversion follows the member's type.
template <typename Record, typename T>
BoundField<Record> field(const QString& name, T Record::*member) {
    BoundField<Record> f{name, name, {}, {}};
    if constexpr (std::is_same_v<T, QString>) {
        f.read = [member](Record& r, const QVariant& v) { r.*member = v.toString(); };
        f.write = [member](const Record& r) { return QVariant(r.*member); };
    } else if constexpr (std::is_same_v<T, bool>) {
        f.read = [member](Record& r, const QVariant& v) { r.*member = v.toLongLong() != 0; };
        f.write = [member](const Record& r) { return QVariant(r.*member); };
    } else if constexpr (std::is_same_v<T, int>) {
        f.read = [member](Record& r, const QVariant& v) { r.*member = v.toInt(); };
        f.write = [member](const Record& r) { return QVariant(r.*member); };
    } else if constexpr (std::is_same_v<T, qint64>) {
        f.read = [member](Record& r, const QVariant& v) { r.*member = v.toLongLong(); };
        f.write = [member](const Record& r) { return QVariant(r.*member); };
    } else if constexpr (std::is_same_v<T, double>) {
        f.read = [member](Record& r, const QVariant& v) { r.*member = v.toDouble(); };
        f.write = [member](const Record& r) { return QVariant(r.*member); };
    } else if constexpr (std::is_same_v<T, Money>) {
        // NULL reads as zero, as Row::money does.
        f.read = [member](Record& r, const QVariant& v) { r.*member = Money::fromUnits(v.toLongLong()); };
        f.write = [member](const Record& r) { return mv(r.*member); };
    } else {
        static_assert(!sizeof(T*), "no conversion for this member type: give field() a reader and a writer");
    }
    return f;
}

// A column the query gives beside the table's fields: read like a field, never written.
template <typename Record, typename T>
BoundField<Record> queryColumn(const QString& column, T Record::*member) {
    BoundField<Record> f = field(column, member);
    f.write = nullptr;
    f.queryOnly = true;
    return f;
}

// A field with a conversion of its own (a number kept as text, a NULL with a meaning).
template <typename Record>
BoundField<Record> field(const QString& name, std::function<void(Record&, const QVariant&)> read,
                         std::function<QVariant(const Record&)> write) {
    return BoundField<Record>{name, name, std::move(read), std::move(write)};
}

template <typename Record>
class RecordBinding {
public:
    // `tables`: every table the record is kept in (the water and the electricity meters share a
    // record); each field must be a field of each of them.
    RecordBinding(const QStringList& tables, std::vector<BoundField<Record>> fields) : fields_(std::move(fields)) {
        for (const QString& t : tables) check(tableDef(t));
    }
    RecordBinding(const QString& table, std::vector<BoundField<Record>> fields)
        : RecordBinding(QStringList{table}, std::move(fields)) {}
    // For a table kept outside the catalogue (the settings store's).
    RecordBinding(const TableDef& table, std::vector<BoundField<Record>> fields) : fields_(std::move(fields)) {
        check(table);
    }

    Record read(const Row& row) const {
        Record r{};
        readInto(r, row);
        return r;
    }
    void readInto(Record& r, const Row& row) const {
        for (const auto& f : fields_) f.read(r, row.value(f.column));
    }

    // Every field of the table, in the binding's order.
    Values values(const Record& r) const {
        Values v;
        v.reserve(fields_.size());
        for (const auto& f : fields_)
            if (!f.queryOnly) v.emplace_back(f.name, f.write(r));
        return v;
    }
    // The fields named, in the order named; a name the binding lacks is a programming fault.
    Values values(const Record& r, const QStringList& names) const {
        Values v;
        v.reserve(size_t(names.size()));
        for (const QString& n : names) v.emplace_back(n, fieldNamed(n).write(r));
        return v;
    }

    // The table's field names, for a SELECT or a RowInserter.
    QStringList names() const {
        QStringList out;
        for (const auto& f : fields_)
            if (!f.queryOnly) out << f.name;
        return out;
    }

private:
    void check(const TableDef& table) const {
        for (const auto& f : fields_)
            if (!f.queryOnly && !table.field(f.name))
                throw std::logic_error("record binding: no field " + f.name.toStdString() + " in table " +
                                       table.name.toStdString());
    }
    const BoundField<Record>& fieldNamed(const QString& name) const {
        for (const auto& f : fields_)
            if (!f.queryOnly && f.name == name) return f;
        throw std::logic_error("record binding: no field " + name.toStdString());
    }

    std::vector<BoundField<Record>> fields_;
};

}  // namespace plvx::storage
