#pragma once
// Every row of every table of the catalogue, in rowid order, as text: for comparing a whole
// database before and after an operation.

#include "storage/catalogue.h"
#include "storage/database.h"

#include <QStringList>

namespace plvx::test {

inline QStringList dumpDatabase(storage::Database& db, const QStringList& skip = {}) {
    QStringList lines;
    for (const storage::TableDef& t : storage::catalogue()) {
        if (skip.contains(t.name)) continue;
        for (const storage::Row& r : db.select(QStringLiteral("SELECT * FROM \"") + t.name + QStringLiteral("\" ORDER BY rowid"))) {
            QStringList cells;
            for (int i = 0; i < r.columnCount(); ++i) cells << r.value(i).toString();
            lines << t.name + u':' + cells.join(u'|');
        }
    }
    return lines;
}

}  // namespace plvx::test
