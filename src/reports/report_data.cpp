/*
 * Looks up columns by name, indexes rows by key text per column, and reads a binding's rows. Bound
 * rows pass through as given, while queried rows are cut down to the columns the layout names.
 */
#include "reports/report_data.h"

#include <cmath>

namespace plvx::reports {

int ConnectionData::column(const QString& field) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const std::vector<int>& ConnectionData::rowsWithKey(int column, const QString& key) const {
    // The index for a column is built the first time that column is asked for, with one scan over
    // all rows, and is reused afterwards. A key that is not found returns the shared static empty
    // vector, so callers always get a reference.
    auto it = indexes_.find(column);
    if (it == indexes_.end()) {
        QHash<QString, std::vector<int>> index;
        for (int r = 0; r < int(rows_.size()); ++r) index[keyText(rows_[size_t(r)].value(column))].push_back(r);
        it = indexes_.insert(column, std::move(index));
    }
    static const std::vector<int> none;
    auto found = it->constFind(key);
    return found == it->constEnd() ? none : *found;
}

QString keyText(const QVariant& v) {
    // Invalid and null values both give an empty key, so null keys match each other.
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.metaType().id()) {
    case QMetaType::LongLong: case QMetaType::Int: case QMetaType::ULongLong: case QMetaType::UInt:
        return QString::number(v.toLongLong());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Whole doubles below 9e15 print without decimals, so 42.0 gives "42", the same key as the
        // integer 42. Other doubles use 15 significant digits.
        if (std::floor(d) == d && std::fabs(d) < 9e15) return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return v.toString();
    }
}

ConnectionData fetchConnection(const ConnectionBinding& b, const QSet<QString>& fields) {
    if (!b.isQuery()) return ConnectionData(b.name, b.columns, b.rows);
    storage::Statement st = b.db->prepare(b.sql);
    st.bindAll(b.params);
    const QStringList all = st.columnNames();
    std::vector<int> keep;
    QStringList columns;
    for (int i = 0; i < int(all.size()); ++i) {
        // Column names are lower-cased to match usedFields, columns that are not needed are never
        // read, and the kept names retain their spelling.
        if (!fields.contains(all.at(i).toLower())) continue;
        keep.push_back(i);
        columns << all.at(i);
    }
    // All rows share one list of column names.
    const auto names = std::make_shared<const QStringList>(columns);
    std::vector<storage::Row> rows;
    while (st.next()) {
        std::vector<QVariant> values;
        values.reserve(keep.size());
        for (int i : keep) values.push_back(st.column(i));
        rows.emplace_back(names, std::move(values));
    }
    return ConnectionData(b.name, columns, std::move(rows));
}

}  // namespace plvx::reports
