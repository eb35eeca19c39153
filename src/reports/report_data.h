#pragma once
// The rows behind one connection of a running report, read once before drawing, with the
// look-up indexes that `Conn[Key=…]` references build on first use.

#include "storage/report_request.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace plvx::reports {

class ConnectionData {
public:
    ConnectionData() = default;
    ConnectionData(QString name, QStringList columns, std::vector<storage::Row> rows)
        : name_(std::move(name)), columns_(std::move(columns)), rows_(std::move(rows)) {}

    const QString& name() const { return name_; }
    const QStringList& columns() const { return columns_; }
    const std::vector<storage::Row>& rows() const { return rows_; }
    // Index of a column (case-insensitive), -1 when there is none.
    int column(const QString& field) const;
    // The rows whose column holds `key` (compared as keyText), in their order.
    const std::vector<int>& rowsWithKey(int column, const QString& key) const;

private:
    QString name_;
    QStringList columns_;
    std::vector<storage::Row> rows_;
    mutable QHash<int, QHash<QString, std::vector<int>>> indexes_;
};

// The connections of a running report by lower-case name.
using DataSet = QHash<QString, ConnectionData>;

// How a value compares as a key: numbers by their decimal digits (the text year '2025' meets the
// number 2025), texts as they are ("0012" stays apart from "12").
QString keyText(const QVariant& value);

// Runs the binding's query, or takes its rows. Of a query only the columns named in `fields`
// (lower case) are kept: a report over a wide query of many rows (the invoice lines) holds only
// what it draws. Throws storage::StorageError.
ConnectionData fetchConnection(const ConnectionBinding& binding, const QSet<QString>& fields);

}  // namespace plvx::reports
