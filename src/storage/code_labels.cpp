#include "storage/code_labels.h"

#include "storage/catalogue.h"

namespace plvx::storage {

QString codeLabel(Database& db, const QString& table, const QString& code) {
    // The name goes into the statement text: only a table the catalogue knows.
    if (!findTable(table)) throw StorageError(QStringLiteral("Unbekannte Codetabelle: ") + table);
    return db.scalar(QStringLiteral("SELECT Bezeichnung FROM ") + table + QStringLiteral(" WHERE Kennzeichen = ?"), {code})
        .toString();
}

}  // namespace plvx::storage
