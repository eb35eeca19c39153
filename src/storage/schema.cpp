#include "storage/schema.h"
#include "storage/transaction.h"

#include <QSet>

namespace plvx::storage {

namespace {

QString quoted(const QString& name) { return u'"' + name + u'"'; }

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

QString indexStatement(const TableDef& t, const IndexDef& ix, bool ifNotExists) {
    QStringList fields;
    for (const QString& f : ix.fields) fields << quoted(f);
    return QStringLiteral("CREATE ") + (ix.unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ") +
           (ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString()) + quoted(t.sqlIndexName(ix)) +
           QStringLiteral(" ON ") + quoted(t.name) + QStringLiteral(" (") + fields.join(QStringLiteral(", ")) + u')';
}

}  // namespace

QStringList createStatements(const TableDef& t) {
    QStringList columns;
    const bool autoKey = singleAutoKey(t);
    for (const FieldDef& f : t.fields) {
        QString col = quoted(f.name) + u' ' + sqlType(f.type);
        if (autoKey && f.name == t.primaryKey.front()) {
            col += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
        } else {
            // SQLite lets key columns hold NULL unless told otherwise; a key must always be there.
            if (f.required || t.primaryKey.contains(f.name)) col += QStringLiteral(" NOT NULL");
            // Booleans and amounts that nobody set read as FALSE and 0, so filters and sums see them.
            if (f.type == FieldType::Boolean || f.type == FieldType::Money) col += QStringLiteral(" DEFAULT 0");
        }
        columns << col;
    }
    if (!t.primaryKey.isEmpty() && !autoKey) {
        QStringList key;
        for (const QString& k : t.primaryKey) key << quoted(k);
        columns << QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) + u')';
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE ") + quoted(t.name) + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
               u')';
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

void migrateSchema(Database& db) {
    const int version = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    // 0 is no database of ours (or an empty file): the completeness check says what is wrong.
    if (version <= 0 || version >= kSchemaVersion) return;
    Transaction tx(db);
    for (const TableDef& t : catalogue()) {
        if (!db.tableExists(t.name)) continue;
        for (const IndexDef& ix : t.indexes) db.exec(indexStatement(t, ix, true));
    }
    if (version < 3 && db.tableExists(QStringLiteral("MANDAT"))) {
        // Mandate dates were kept as yyyy-mm-dd; they take the form of every other date.
        db.exec(QStringLiteral("UPDATE MANDAT SET MandatDatum = substr(MandatDatum, 9, 2) || '.' || "
                               "substr(MandatDatum, 6, 2) || '.' || substr(MandatDatum, 1, 4) "
                               "WHERE MandatDatum GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'"));
    }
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
