#pragma once
// What a caller hands the report engine: the report file and the report in it, the data
// behind each connection (`RvTC_…`) and the text parameters (`P_…`). Plain data over QtCore
// and the storage types, so that the code deciding filters and orders stays with its own
// subsystem (in plvx_core) and the engine only draws.

#include "storage/database.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace plvx::reports {

// A connection reads either a query, run when the report runs so that it sees the rows as
// they were written just before, or rows the caller already holds.
struct ConnectionBinding {
    QString name;  // as the caller spelled it
    storage::Database* db = nullptr;
    QString sql;  // program text with ? placeholders, never built from user input
    QVariantList params;
    QStringList columns;
    std::vector<storage::Row> rows;

    bool isQuery() const { return db != nullptr; }
};

struct ReportRequest {
    QString file;    // "RvP_Standard.rav"
    QString report;  // "RepAdressen"
    QString currency = QStringLiteral("€");  // unit of money fields: "€", or "DM" before 2002
    QString title;   // the document's title (PDF, preview window); the report name when empty
    int previewZoom = 100;  // per cent, as the layout asks; the desktop preview fits the page's width instead
    QString imageDir;       // searched first for images (the association's logo)

    // Names of connections and parameters are matched without regard to case, as the
    // report files of the old program did (`RVTC_Standard_Beitragsstatus`).
    QMap<QString, ConnectionBinding> connections;  // key: lower-case name
    QMap<QString, QString> parameters;             // key: lower-case name
    QMap<QString, QString> parameterNames;         // lower-case name -> name as set

    void bindQuery(const QString& name, storage::Database& db, const QString& sql, const QVariantList& params = {}) {
        ConnectionBinding b;
        b.name = name;
        b.db = &db;
        b.sql = sql;
        b.params = params;
        connections.insert(name.toLower(), std::move(b));
    }
    void bindRows(const QString& name, const QStringList& columns, std::vector<storage::Row> rows) {
        ConnectionBinding b;
        b.name = name;
        b.columns = columns;
        b.rows = std::move(rows);
        connections.insert(name.toLower(), std::move(b));
    }
    void setParameter(const QString& name, const QString& value) {
        parameters.insert(name.toLower(), value);
        parameterNames.insert(name.toLower(), name);
    }
    bool hasConnection(const QString& name) const { return connections.contains(name.toLower()); }
    const ConnectionBinding* connection(const QString& name) const {
        auto it = connections.constFind(name.toLower());
        return it == connections.constEnd() ? nullptr : &it.value();
    }
    bool hasParameter(const QString& name) const { return parameters.contains(name.toLower()); }
    QString parameter(const QString& name) const { return parameters.value(name.toLower()); }
};

}  // namespace plvx::reports
