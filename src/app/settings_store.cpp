/*
 * Locates, opens and prepares the installation's settings database under <startDir>/Bin. open
 * builds the path with filePath and creates the Bin folder only when the file is missing. It then
 * opens the file in create or open-existing mode to match. When the user table is absent it is
 * created, and the schema generation stamped, inside one transaction; an existing table with
 * another generation is refused. startSwitches reads the two start flags from the user row with
 * the lowest ID.
 */
#include "app/settings_store.h"

#include "storage/schema.h"
#include "storage/transaction.h"

#include <QDir>
#include <QFileInfo>

namespace plvx::app {

using namespace storage;

QString SettingsStore::filePath(const QString& startDir) {
    // Two nested QDir calls: a startDir of "/opt/x" gives "/opt/x/Bin/Einstellungen.db".
    return QDir(QDir(startDir).filePath(QStringLiteral("Bin"))).filePath(QString::fromLatin1(kFileName));
}

// Built once, on the first call, as a function-local static; ID is its only key column.
const TableDef& SettingsStore::userTable() {
    // `Passwort` was text(20) in plain text; it now holds the hash, which is longer.
    static const TableDef daten = table(
        QStringLiteral("Daten"),
        {autonumber(QStringLiteral("ID")), text(QStringLiteral("Benutzer"), 15), text(QStringLiteral("Name"), 25),
         text(QStringLiteral("user"), 20), text(QStringLiteral("Passwort"), 0), text(QStringLiteral("Handy"), 50),
         text(QStringLiteral("E-Mail"), 50), text(QStringLiteral("Telefon"), 50), boolean(QStringLiteral("cbxAdmin")),
         boolean(QStringLiteral("cbxBuchen")), boolean(QStringLiteral("cbxWasser")),
         boolean(QStringLiteral("cbxStrom")), boolean(QStringLiteral("cbxListen")),
         boolean(QStringLiteral("cbxVorschau")), boolean(QStringLiteral("cbxJahresRg")),
         boolean(QStringLiteral("cbxAnmeldung")), boolean(QStringLiteral("cbxInfo")), text(QStringLiteral("rechte"), 10)},
        {QStringLiteral("ID")});
    return daten;
}

std::unique_ptr<SettingsStore> SettingsStore::open(const QString& startDir) {
    const QString file = filePath(startDir);
    const bool exists = QFileInfo::exists(file);
    // The folder is created only when the file is missing, and mkpath also succeeds when Bin
    // already exists.
    if (!exists && !QDir(startDir).mkpath(QStringLiteral("Bin")))
        throw StorageError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QFileInfo(file).path()));
    std::unique_ptr<SettingsStore> store(
        new SettingsStore(Database::open(file, exists ? Database::Mode::OpenExisting : Database::Mode::CreateNew)));
    Database& db = store->db();
    // The table's presence, not the file's, decides creation. A file left without the table by an
    // interrupted first open is completed here.
    if (!db.tableExists(userTable().name)) {
        // A new store, or one whose creation was interrupted: create the table as one step.
        Transaction tx(db);
        for (const QString& sql : createStatements(userTable())) db.exec(sql);
        // The generation is written in the same transaction as the table, so a created table is
        // never committed without its stamp.
        db.setSchemaGeneration(kSchemaVersion);
        tx.commit();
    } else if (db.schemaGeneration() != kSchemaVersion) {
        throw StorageError(QStringLiteral("Die Datei %1 ist kein Einstellungsspeicher dieses Programms.").arg(file));
    }
    return store;
}

StartSwitches SettingsStore::startSwitches() {
    // Only the row with the lowest ID counts. With no rows, both switches stay false through the
    // struct's defaults.
    const auto first = db_->selectOne(QStringLiteral("SELECT cbxAnmeldung, cbxInfo FROM Daten ORDER BY ID LIMIT 1"));
    if (!first) return {};
    return {first->boolean(QStringLiteral("cbxAnmeldung")), first->boolean(QStringLiteral("cbxInfo"))};
}

}  // namespace plvx::app
