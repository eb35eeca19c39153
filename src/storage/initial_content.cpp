/*
 * Turns the shipped JSON content into table rows. loadInitialContent parses the document and maps
 * each table key and field key through the catalogue. It converts every value with fromJson by the
 * field's declared type and inserts row by row inside one Transaction, committed only after the
 * last table. shippedInitialContent reads the compiled-in resource that feeds it, and sections
 * whose names start with an underscore are left to other readers such as the invoice texts.
 */
#include "storage/initial_content.h"

#include "storage/row_writer.h"
#include "storage/transaction.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The resource lives in a static library: its initialiser must be pulled in by name.
static void initTemplateResource() { Q_INIT_RESOURCE(template); }

namespace plvx::storage {

// JSON null becomes an empty QVariant whatever the field type. Otherwise the JSON kind must match
// the field type, and text and every type not listed take a string. JSON keeps integers as doubles
// and the cast truncates them: 12.0 gives 12, 12.9 gives 12.
static QVariant fromJson(const FieldDef& f, const QJsonValue& v, const QString& where) {
    if (v.isNull()) return QVariant();
    switch (f.type) {
    case FieldType::Money:
        if (!v.isDouble()) throw StorageError(QStringLiteral("Betrag erwartet: ") + where);
        return QVariant::fromValue(Money::fromDouble(v.toDouble()));
    case FieldType::Integer: case FieldType::SmallInt: case FieldType::AutoNumber:
        if (!v.isDouble()) throw StorageError(QStringLiteral("Zahl erwartet: ") + where);
        return QVariant::fromValue<qlonglong>(qlonglong(v.toDouble()));
    case FieldType::Float:
        if (!v.isDouble()) throw StorageError(QStringLiteral("Zahl erwartet: ") + where);
        return v.toDouble();
    case FieldType::Boolean:
        if (!v.isBool()) throw StorageError(QStringLiteral("Wahrheitswert erwartet: ") + where);
        return v.toBool();
    default:
        if (!v.isString()) throw StorageError(QStringLiteral("Text erwartet: ") + where);
        return v.toString();
    }
}

void loadInitialContent(Database& db, const QByteArray& json) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (!doc.isObject())
        throw StorageError(QStringLiteral("Die Grunddaten sind fehlerhaft: ") + err.errorString());
    const QJsonObject content = doc.object();
    Transaction tx(db);
    // QJsonObject sorts its keys; tables do not depend on each other's load order.
    for (auto it = content.begin(); it != content.end(); ++it) {
        // Sections such as "_invoice_texts" are read by their own code and are not loaded as
        // tables.
        if (it.key().startsWith(u'_')) continue;
        const TableDef* t = findTable(it.key());
        if (!t) throw StorageError(QStringLiteral("Die Grunddaten nennen eine unbekannte Tabelle: ") + it.key());
        if (!it.value().isArray())
            throw StorageError(QStringLiteral("Die Grunddaten der Tabelle %1 sind keine Liste.").arg(it.key()));
        for (const QJsonValue& rowValue : it.value().toArray()) {
            const QJsonObject row = rowValue.toObject();
            Values values;
            for (auto f = row.begin(); f != row.end(); ++f) {
                const FieldDef* field = t->field(f.key());
                if (!field)
                    throw StorageError(QStringLiteral("Die Grunddaten nennen ein unbekanntes Feld: %1.%2")
                                           .arg(t->name, f.key()));
                // The value is stored under the catalogue's field name. The `where` argument, for
                // example "KONTO.KNr", names the spot in any conversion error.
                values.emplace_back(field->name, fromJson(*field, f.value(), t->name + u'.' + f.key()));
            }
            insertRow(db, t->name, values);
        }
    }
    // Any throw above skips this commit, so the transaction ends without committing a row of the
    // content.
    tx.commit();
}

QByteArray shippedInitialContent() {
    initTemplateResource();
    QFile f(QStringLiteral(":/initial/content.json"));
    if (!f.open(QIODevice::ReadOnly))
        throw StorageError(QStringLiteral("Die Grunddaten des Programms fehlen."));
    return f.readAll();
}

}  // namespace plvx::storage
