#include "storage/schema_growth.h"

#include "storage/schema.h"
#include "storage/transaction.h"

#include <QSet>

namespace plvx::storage {

namespace {

// The data steps of the generations so far. Generations 2 and 4 only added indexes.
const std::vector<DataStep>& dataSteps() {
    static const std::vector<DataStep> steps = {
        {3, QStringLiteral("Mandatsdaten als TT.MM.JJJJ"),
         [](Database& db) {
             if (!db.tableExists(QStringLiteral("MANDAT"))) return;  // damage: the check reports it
             // Mandate dates were kept as yyyy-mm-dd; they take the form of every other date.
             db.exec(QStringLiteral("UPDATE MANDAT SET MandatDatum = substr(MandatDatum, 9, 2) || '.' || "
                                    "substr(MandatDatum, 6, 2) || '.' || substr(MandatDatum, 1, 4) "
                                    "WHERE MandatDatum GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'"));
         }},
    };
    return steps;
}

QSet<QString> columnsOf(Database& db, const QString& table) {
    QSet<QString> columns;
    for (const QString& name : db.columnNames(table)) columns.insert(name.toUpper());
    return columns;
}

}  // namespace

int storedGeneration(Database& db) { return db.schemaGeneration(); }

bool needsUpgrade(Database& db) {
    const int stored = storedGeneration(db);
    return stored > 0 && stored < kSchemaVersion;
}

void migrateSchema(Database& db) { growSchema(db, catalogue(), kSchemaVersion, dataSteps()); }

void growSchema(Database& db, const std::vector<TableDef>& tables, int target, const std::vector<DataStep>& steps) {
    const int stored = storedGeneration(db);
    // 0 is no database of ours (or an empty file): the completeness check says what is wrong.
    if (stored <= 0 || stored >= target) return;
    Transaction tx(db);
    for (const TableDef& t : tables) {
        if (!db.tableExists(t.name)) {
            if (t.since > stored)
                for (const QString& sql : createStatements(t, db.onServer())) db.exec(sql);
            continue;  // a table the stored generation had and lost is damage
        }
        const QSet<QString> columns = columnsOf(db, t.name);
        for (const FieldDef& f : t.fields)
            if (f.since > stored && !columns.contains(f.name.toUpper()))
                db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quotedName(t.name), columnDefinition(t, f, db.onServer())));
        for (const IndexDef& ix : t.indexes) db.exec(indexStatement(t, ix, true));
    }
    for (const DataStep& step : steps) {
        if (step.generation <= stored || step.generation > target) continue;
        try {
            step.run(db);
        } catch (const StorageError& e) {
            throw StorageError(QStringList{QStringLiteral("Die Umstellung der Datenbank auf Stand %1 ist fehlgeschlagen (%2).")
                                               .arg(step.generation)
                                               .arg(step.what)} +
                                   e.messages(),
                               e.code());
        }
    }
    db.setSchemaGeneration(target);
    tx.commit();
}

}  // namespace plvx::storage
