/*
 * Connects an association to its database, either the local SQLite file or a schema on a
 * PostgreSQL server named by a stored server address, and moves data between the two.
 * copyAssociation reads every catalogue table in rowid order inside one snapshot and inserts the
 * rows into the target inside one transaction. Moves, exports and replacements all go through it.
 * dumpAssociation renders every row as text, so two databases can be compared line by line.
 * Failures are StorageErrors, which the message-returning functions turn into text.
 */
#include "storage/association_database.h"

#include "storage/catalogue.h"
#include "storage/run_lock.h"
#include "storage/schema.h"
#include "storage/server_connection.h"
#include "storage/transaction.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <optional>

namespace plvx::storage {

std::unique_ptr<Database> connectServer(const ServerAddress& address, const QString& password) {
    return Database::adopt(backend::connectPostgres(address, password), address.describe());
}

// Returns nullopt on success, otherwise the lines of the message. A schema without tables counts
// as incomplete too. The server address is written only after the check has passed and the data
// folder exists.
std::optional<QStringList> connectAssociation(const AssociationPaths& paths, const ServerAddress& address,
                                              const QString& password) {
    try {
        auto server = connectServer(address, password);
        const QStringList problems = foreignSchemaProblems(*server) + checkCompleteness(*server);
        if (!serverSchemaInUse(*server) || !problems.isEmpty())
            return QStringList{QStringLiteral("Im Schema %1 auf dem Server liegt kein vollständiger Verein.").arg(address.schema)} +
                   problems;
    } catch (const StorageError& e) {
        return QStringList{e.messages().front()};
    }
    if (!QDir().mkpath(paths.dataDir()))
        return QStringList{QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(paths.dataDir()))};
    writeServerAddress(paths.associationDir(), address);
    return std::nullopt;
}

// Without a stored address, the local database file is opened. The query returns no row when the
// schema does not exist, and darf is 0 when the user lacks USAGE on it. These errors carry
// SQLITE_CANTOPEN and SQLITE_PERM so that isServerAccessProblem recognises them.
std::unique_ptr<Database> openAssociationDatabase(const AssociationPaths& paths) {
    const auto address = readServerAddress(paths.associationDir());
    if (!address) return Database::open(paths.databaseFile());
    auto db = connectServer(*address);
    // Said as what it is, not as tables that seem to be missing.
    const auto schema = db->selectOne(QStringLiteral("SELECT CASE WHEN has_schema_privilege(oid, 'USAGE') THEN 1 ELSE 0 "
                                                     "END AS darf FROM pg_namespace WHERE nspname = ?"),
                                      {address->schema});
    if (!schema)
        throw StorageError(QStringLiteral("Auf dem Datenbankserver (%1) gibt es das Schema %2 des Vereins nicht.")
                               .arg(address->describe(), address->schema),
                           SQLITE_CANTOPEN);
    if (schema->toInt(QStringLiteral("darf")) != 1)
        throw StorageError(QStringLiteral("Der Benutzer %1 darf das Schema %2 auf dem Datenbankserver (%3) nicht benutzen. "
                                          "Wer den Server verwaltet, kann es ihm erlauben.")
                               .arg(address->user, address->schema, address->describe()),
                           SQLITE_PERM);
    return db;
}

bool associationExists(const AssociationPaths& paths) {
    return QFile::exists(paths.databaseFile()) || readServerAddress(paths.associationDir()).has_value();
}

bool isServerAccessProblem(const StorageError& e) {
    // Masking keeps the primary code of an extended one: SQLITE_CANTOPEN_NOTEMPDIR is 270, and 270
    // & 0xff is 14, which is SQLITE_CANTOPEN.
    const int primary = e.code() & 0xff;
    return primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || e.connectionLost();
}

// Any table at all in the schema makes it count as in use.
bool serverSchemaInUse(Database& server) { return !server.tableNames().isEmpty(); }

void prepareServerSchema(Database& server, const QString& schema) {
    // Committed on their own and at once: making the collation locks the server's collation
    // catalogue for every other association until the end of the transaction, and a move's
    // transaction lasts as long as its copy. Once made, the schema's own statements find them there.
    Transaction tx(server);
    server.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + quotedName(schema));
    for (const QString& sql : serverSupportStatements()) server.exec(sql);
    tx.commit();
}

void createServerSchema(Database& server, const QString& schema) {
    prepareServerSchema(server, schema);
    createSchema(server);
}

namespace {

// Columns come in catalogue order, so read column i, field i and insert placeholder i + 1 all
// match.
QString fieldList(const TableDef& t) {
    QStringList names;
    for (const FieldDef& f : t.fields) names << quotedName(f.name);
    return names.join(QStringLiteral(", "));
}

// Rows in the order they were written (rowid), so a copy keeps the order a plain SELECT shows.
QString selectAll(const TableDef& t) {
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(fieldList(t), quotedName(t.name));
}

// SQLite keeps a text in a number column where a program of old wrote one; the server takes
// numbers only. Said before the server refuses it in its own words, with where it stands.
void refuseWhatTheServerCannotHold(const TableDef& t, const FieldDef& f, const QVariant& value) {
    switch (f.type) {
    case FieldType::Integer: case FieldType::SmallInt: case FieldType::AutoNumber: case FieldType::Money:
    case FieldType::Boolean: case FieldType::Float: break;
    default: return;
    }
    if (value.isNull() || value.typeId() != QMetaType::QString) return;
    bool number = false;
    if (f.type == FieldType::Float) (void)value.toString().toDouble(&number);
    else (void)value.toString().toLongLong(&number);
    if (number) return;
    throw StorageError(QStringLiteral("In der Tabelle %1 steht im Feld %2 der Text „%3“, wo eine Zahl stehen muss; der "
                                      "Datenbankserver nimmt ihn nicht an. Bitte den Wert in der Datei berichtigen; der "
                                      "Verein bleibt in seiner Datei.")
                           .arg(t.name, f.name, value.toString().left(40)));
}

}  // namespace

// The snapshot is opened only when the source is not already in a transaction. The isolation level
// is set before the first read, because the server accepts it only before any query of the
// transaction.
void copyAssociation(Database& from, Database& to) {
    // One moment of the source: on a server every table read sees the same committed state.
    std::optional<Transaction> snapshot;
    if (!from.inTransaction()) {
        snapshot.emplace(from);
        if (from.onServer()) from.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    }
    Transaction tx(to);
    for (const TableDef& t : catalogue()) {
        QStringList marks;
        for (qsizetype i = 0; i < qsizetype(t.fields.size()); ++i) marks << QStringLiteral("?");
        Statement insert = to.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(quotedName(t.name), fieldList(t), marks.join(QStringLiteral(", "))));
        Statement read = from.prepare(selectAll(t));
        while (read.next()) {
            // reset clears the previous row's execution before the new values are bound;
            // placeholders count from 1.
            insert.reset();
            for (int i = 0; i < int(t.fields.size()); ++i) {
                const QVariant value = read.column(i);
                if (to.onServer()) refuseWhatTheServerCannotHold(t, t.fields[size_t(i)], value);
                insert.bind(i + 1, value);
            }
            insert.run();
        }
    }
    // The schema generation is written inside the target transaction, so it commits together with
    // the rows.
    to.setSchemaGeneration(from.schemaGeneration());
    tx.commit();
    // The source snapshot only reads and is committed after the target has committed.
    if (snapshot) snapshot->commit();
}

// The schema must be empty first. prepareServerSchema commits on its own; tables and rows then
// share one transaction. The comparison of both dumps runs before that commit, and the address is
// written only afterwards, so on any failure the association keeps using its file.
void moveAssociationToServer(Database& file, const AssociationPaths& paths, const ServerAddress& address) {
    auto server = connectServer(address);
    if (serverSchemaInUse(*server))
        throw StorageError(QStringLiteral("Im Schema %1 auf dem Server liegen schon Tabellen; der Verein wird nur in ein "
                                          "leeres Schema verschoben.")
                               .arg(address.schema));
    prepareServerSchema(*server, address.schema);
    Transaction tx(*server);  // the server's DDL is transactional: tables and rows come as one
    createSchema(*server);
    copyAssociation(file, *server);
    if (dumpAssociation(file) != dumpAssociation(*server))
        throw StorageError(QStringLiteral("Die Daten sind nach dem Kopieren nicht gleich; der Verein bleibt in seiner Datei."));
    tx.commit();
    writeServerAddress(paths.associationDir(), address);
}

// Returns nullopt both when no server address is stored and on success; only a failure gives a
// message, after removing the partial file. Indexes are created only after all rows have been
// copied.
std::optional<QString> exportServerDatabase(const AssociationPaths& paths, const QString& file) {
    const auto address = readServerAddress(paths.associationDir());
    if (!address) return std::nullopt;
    try {
        auto server = connectServer(*address);
        QFile::remove(file);
        auto copy = Database::open(file, Database::Mode::CreateNew);
        createTablesOnly(*copy);
        copyAssociation(*server, *copy);
        createIndexes(*copy);
        return std::nullopt;
    } catch (const StorageError& e) {
        QFile::remove(file);
        return QStringLiteral("Die Daten vom Server (%1) können nicht gesichert werden: %2")
            .arg(address->describe(), e.messages().join(u' '));
    }
}

// The run lock is taken first, and its refusal is returned as the message. Deleting every
// catalogue table and copying the file share one transaction, committed only after the whole copy.
std::optional<QString> replaceServerContent(const AssociationPaths& paths, const QString& file, const Clock& clock) {
    const auto address = readServerAddress(paths.associationDir());
    if (!address) return std::nullopt;
    try {
        auto source = Database::open(file);
        auto server = connectServer(*address);
        // Not in the middle of somebody's run.
        RunLock lock(*server, clock);
        if (!lock.acquire()) return lock.refusal();
        Transaction tx(*server);
        for (const TableDef& t : catalogue()) server->exec(QStringLiteral("DELETE FROM ") + quotedName(t.name));
        copyAssociation(*source, *server);
        tx.commit();
        return std::nullopt;
    } catch (const StorageError& e) {
        return QStringLiteral("Die Daten auf dem Server (%1) können nicht ersetzt werden; sie bleiben, wie sie waren: %2")
            .arg(address->describe(), e.messages().join(u' '));
    }
}

// One line per row, "Table|v1|v2…", with NULL for null values. Both sides are read in rowid order,
// so equal lists mean the same rows in the same order.
QStringList dumpAssociation(Database& db) {
    QStringList lines;
    for (const TableDef& t : catalogue()) {
        Statement read = db.prepare(selectAll(t));
        while (read.next()) {
            QStringList values;
            for (int i = 0; i < int(t.fields.size()); ++i) {
                const QVariant v = read.column(i);
                values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            }
            lines << t.name + u'|' + values.join(u'|');
        }
    }
    return lines;
}

}  // namespace plvx::storage
