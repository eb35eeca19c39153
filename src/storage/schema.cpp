#include "storage/schema.h"
#include "storage/transaction.h"

#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

namespace plvx::storage {

namespace {

QString sqlType(FieldType t) {
    switch (t) {
    case FieldType::Text: case FieldType::Date: case FieldType::DateText: case FieldType::Time: case FieldType::Memo: return "TEXT";
    case FieldType::Float: return "REAL";
    default: return "INTEGER";
    }
}

bool singleAutoKey(const TableDef& t) {
    if (t.primaryKey.size() != 1) return false;
    const FieldDef* f = t.field(t.primaryKey.front());
    return f && f->type == FieldType::AutoNumber;
}

}  // namespace

QString quotedName(const QString& name) {
    // Only the catalogue's names come here (letters, umlauts too, digits, "_" and "-"); anything else spliced into SQL is a programming fault.
    static const QRegularExpression plain(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_-]*$"));
    if (!plain.match(name).hasMatch()) throw std::invalid_argument("not a plain SQL name: " + name.toStdString());
    return u'"' + name + u'"';
}

QString columnDefinition(const TableDef& t, const FieldDef& f) {
    QString col = quotedName(f.name) + u' ' + sqlType(f.type);
    if (singleAutoKey(t) && f.name == t.primaryKey.front()) return col + QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    // SQLite lets key columns hold NULL unless told otherwise; a key must always be there.
    if (f.required || t.primaryKey.contains(f.name)) col += QStringLiteral(" NOT NULL");
    if (!f.defaultSql.isEmpty()) col += QStringLiteral(" DEFAULT ") + f.defaultSql;
    // Booleans and amounts that nobody set read as FALSE and 0, so filters and sums see them.
    else if (f.type == FieldType::Boolean || f.type == FieldType::Money) col += QStringLiteral(" DEFAULT 0");
    return col;
}

QString indexStatement(const TableDef& t, const IndexDef& ix, bool ifNotExists) {
    QStringList fields;
    for (const QString& f : ix.fields) fields << quotedName(f);
    return QStringLiteral("CREATE ") + (ix.unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ") +
           (ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString()) + quotedName(t.sqlIndexName(ix)) +
           QStringLiteral(" ON ") + quotedName(t.name) + QStringLiteral(" (") + fields.join(QStringLiteral(", ")) + u')';
}

QStringList createStatements(const TableDef& t) {
    QStringList columns;
    for (const FieldDef& f : t.fields) columns << columnDefinition(t, f);
    if (!t.primaryKey.isEmpty() && !singleAutoKey(t)) {
        QStringList key;
        for (const QString& k : t.primaryKey) key << quotedName(k);
        columns << QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) + u')';
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE ") + quotedName(t.name) + QStringLiteral(" (") +
               columns.join(QStringLiteral(", ")) + u')';
    for (const IndexDef& ix : t.indexes) out << indexStatement(t, ix, false);
    return out;
}

void createSchema(Database& db) {
    Transaction tx(db);
    for (const TableDef& t : catalogue())
        for (const QString& sql : createStatements(t)) db.exec(sql);
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    tx.commit();
}

QStringList checkCompleteness(Database& db) {
    QStringList problems;
    try {
        const QString quick = db.scalar(QStringLiteral("PRAGMA quick_check")).toString();
        if (quick != QLatin1String("ok"))
            problems << QStringLiteral("Die Datenbank ist beschädigt: ") + quick;

        QSet<QString> tables;
        for (const Row& r : db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
            tables.insert(r.text("name").toUpper());
        QSet<QString> indexes;
        for (const Row& r : db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")))
            indexes.insert(r.text("name").toUpper());

        for (const TableDef& t : catalogue()) {
            if (!tables.contains(t.name.toUpper())) {
                problems << QStringLiteral("Tabelle %1 fehlt.").arg(t.name);
                continue;
            }
            QSet<QString> columns;
            for (const Row& r : db.select(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {t.name}))
                columns.insert(r.text("name").toUpper());
            for (const FieldDef& f : t.fields)
                if (!columns.contains(f.name.toUpper()))
                    problems << QStringLiteral("Feld %1.%2 fehlt.").arg(t.name, f.name);
            for (const IndexDef& ix : t.indexes)
                if (!indexes.contains(t.sqlIndexName(ix).toUpper()))
                    problems << QStringLiteral("Index %1 der Tabelle %2 fehlt.").arg(ix.name, t.name);
        }
    } catch (const StorageError& e) {
        // A lock held by another program says nothing about the file.
        if (e.busy()) throw;
        problems << QStringLiteral("Die Datenbank ist beschädigt: ") + QString::fromStdString(e.what());
    }
    return problems;
}

QStringList foreignSchemaProblems(Database& db) {
    QStringList problems;
    const int version = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    if (version > kSchemaVersion)
        problems << QStringLiteral("Die Datenbank stammt von einer neueren Programmversion (Stand %1, dieses Programm "
                                   "kennt Stand %2).")
                        .arg(version)
                        .arg(kSchemaVersion);
    QSet<QString> known;
    for (const TableDef& t : catalogue()) known.insert(t.name.toUpper());
    for (const Row& r : db.select(QStringLiteral("SELECT type, name FROM sqlite_master "
                                                 "WHERE type IN ('trigger', 'view', 'table') ORDER BY type, name"))) {
        const QString type = r.text("type"), name = r.text("name");
        if (type == QLatin1String("trigger"))
            problems << QStringLiteral("Die Datenbank enthält einen fremden Trigger %1.").arg(name);
        else if (type == QLatin1String("view"))
            problems << QStringLiteral("Die Datenbank enthält eine fremde Sicht %1.").arg(name);
        else if (!known.contains(name.toUpper()) && !name.startsWith(QLatin1String("sqlite_")))
            problems << QStringLiteral("Die Datenbank enthält eine unbekannte Tabelle %1.").arg(name);
    }
    return problems;
}

}  // namespace plvx::storage
