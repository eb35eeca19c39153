#include "storage/schema.h"
#include "storage/server_dialect.h"
#include "storage/transaction.h"

#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

namespace plvx::storage {

namespace {

QString sqlType(FieldType t, bool server) {
    switch (t) {
    case FieldType::Text: case FieldType::Date: case FieldType::DateText: case FieldType::Time: case FieldType::Memo: return "TEXT";
    case FieldType::Float: return server ? "DOUBLE PRECISION" : "REAL";
    // SQLite's integers hold 64 bits, amounts in ten-thousandths among them: the server's must too.
    default: return server ? "BIGINT" : "INTEGER";
    }
}

}  // namespace

// What the server needs besides the tables: the German order as an ICU collation (letters
// before their case and accents, "ß" as "ss"), and the auto numbers SQLite keeps by itself:
// never reused, and moved past any number the program writes itself.
QStringList serverSupportStatements() {
    return {QStringLiteral("CREATE COLLATION IF NOT EXISTS plvx_de (provider = icu, locale = 'de-u-ks-level1')"),
            QStringLiteral("CREATE OR REPLACE FUNCTION plvx_autonumber() RETURNS trigger LANGUAGE plpgsql AS $f$\n"
                           "DECLARE v bigint; col text := TG_ARGV[0]; seq text := TG_ARGV[1];\n"
                           "BEGIN\n"
                           "  v := (to_jsonb(NEW) ->> col)::bigint;\n"
                           "  IF v IS NULL THEN\n"
                           "    NEW := jsonb_populate_record(NEW, jsonb_build_object(col, nextval(seq)));\n"
                           "  ELSIF v > COALESCE(pg_sequence_last_value(seq::regclass), 0) THEN\n"
                           "    PERFORM setval(seq, v);\n"
                           "  END IF;\n"
                           "  RETURN NEW;\n"
                           "END $f$"),
            // SQLite's comparisons are numbers 0 and 1, and the program counts and ranges them:
            // the server learns to aggregate its truth values the same way.
            QStringLiteral("CREATE OR REPLACE FUNCTION plvx_bool_sum(s bigint, v boolean) RETURNS bigint LANGUAGE sql "
                           "IMMUTABLE AS 'SELECT CASE WHEN v IS NULL THEN s ELSE COALESCE(s, 0) + v::int END'"),
            QStringLiteral("CREATE OR REPLACE AGGREGATE sum(boolean) (SFUNC = plvx_bool_sum, STYPE = bigint)"),
            QStringLiteral("CREATE OR REPLACE AGGREGATE min(boolean) (SFUNC = booland_statefunc, STYPE = boolean)"),
            QStringLiteral("CREATE OR REPLACE AGGREGATE max(boolean) (SFUNC = boolor_statefunc, STYPE = boolean)"),
            // The number allocation's "highest + 1" for several programs at once: a sequence per
            // numbered field never hands out a number twice, even to transactions not yet
            // committed, and is moved past the highest number the table holds. The session lock
            // (not one of the transaction) keeps two programs from moving it at the same moment.
            // Who saved a record last, for the one who then finds it changed (record_stamp.h).
            QStringLiteral("CREATE TABLE IF NOT EXISTS plvx_gespeichert (tabelle text, schluessel text, von text, "
                           "um text, PRIMARY KEY (tabelle, schluessel))"),
            QStringLiteral("CREATE OR REPLACE FUNCTION plvx_draw(tbl text, col text) RETURNS bigint LANGUAGE plpgsql AS $f$\n"
                           "DECLARE seq text := 'plvx_num_' || lower(tbl) || '_' || lower(col);\n"
                           "  k int := hashtext(current_schema() || '.' || seq); m bigint; v bigint;\n"
                           "BEGIN\n"
                           "  PERFORM pg_advisory_lock(1347179609, k);\n"
                           "  BEGIN\n"
                           "    IF to_regclass(quote_ident(seq)) IS NULL THEN EXECUTE format('CREATE SEQUENCE %I', seq); END IF;\n"
                           "    EXECUTE format('SELECT max(%I) FROM %I', lower(col), lower(tbl)) INTO m;\n"
                           "    v := nextval(quote_ident(seq));\n"
                           "    IF v <= COALESCE(m, 0) THEN PERFORM setval(quote_ident(seq), m); v := nextval(quote_ident(seq)); END IF;\n"
                           "  EXCEPTION WHEN OTHERS THEN\n"
                           "    PERFORM pg_advisory_unlock(1347179609, k);\n"
                           "    RAISE;\n"
                           "  END;\n"
                           "  PERFORM pg_advisory_unlock(1347179609, k);\n"
                           "  RETURN v;\n"
                           "END $f$")};
}

namespace {

bool singleAutoKey(const TableDef& t) {
    if (t.primaryKey.size() != 1) return false;
    const FieldDef* f = t.field(t.primaryKey.front());
    return f && f->type == FieldType::AutoNumber;
}

QString autoSequence(const TableDef& t) { return QStringLiteral("plvx_seq_") + t.name.toLower(); }

// A key of one INTEGER column is SQLite's rowid itself, so rows are in key order wherever the
// program orders by rowid.
bool integerKey(const TableDef& t) {
    if (t.primaryKey.size() != 1) return false;
    const FieldDef* f = t.field(t.primaryKey.front());
    return f && sqlType(f->type, false) == QLatin1String("INTEGER");
}

}  // namespace

QString quotedName(const QString& name) {
    // Only the catalogue's names come here (letters, umlauts too, digits, "_" and "-"); anything else spliced into SQL is a programming fault.
    static const QRegularExpression plain(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_-]*$"));
    if (!plain.match(name).hasMatch()) throw std::invalid_argument("not a plain SQL name: " + name.toStdString());
    return u'"' + name + u'"';
}

QString columnDefinition(const TableDef& t, const FieldDef& f, bool server) {
    QString col = quotedName(f.name) + u' ' + sqlType(f.type, server);
    // On the server the key's own sequence numbers the rows nobody numbered (made before the table).
    if (singleAutoKey(t) && f.name == t.primaryKey.front())
        return col + (server ? QStringLiteral(" PRIMARY KEY DEFAULT nextval('%1')").arg(autoSequence(t))
                             : QStringLiteral(" PRIMARY KEY AUTOINCREMENT"));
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

QStringList createStatements(const TableDef& t, bool server) {
    QStringList out;
    if (server && singleAutoKey(t)) out << QStringLiteral("CREATE SEQUENCE ") + autoSequence(t);
    QStringList columns;
    for (const FieldDef& f : t.fields) columns << columnDefinition(t, f, server);
    // SQLite numbers every row (rowid), and the program orders by it: the server keeps the same
    // number in a column of its own, equal to the key where the key is one integer column.
    const QString rowid = QString::fromLatin1(dialect::kRowidColumn);
    if (server)
        columns << (integerKey(t) ? QString(rowid + QStringLiteral(" BIGINT GENERATED ALWAYS AS (") +
                                            quotedName(t.primaryKey.front()) + QStringLiteral(") STORED"))
                                  : QString(rowid + QStringLiteral(" BIGINT GENERATED BY DEFAULT AS IDENTITY")));
    if (!t.primaryKey.isEmpty() && !singleAutoKey(t)) {
        QStringList key;
        for (const QString& k : t.primaryKey) key << quotedName(k);
        columns << QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) + u')';
    }
    out << QStringLiteral("CREATE TABLE ") + quotedName(t.name) + QStringLiteral(" (") +
               columns.join(QStringLiteral(", ")) + u')';
    for (const IndexDef& ix : t.indexes) out << indexStatement(t, ix, false);
    // The numbered key's sequence ready before two programs first draw from it at once.
    if (server && integerKey(t) && !singleAutoKey(t))
        out << QStringLiteral("CREATE SEQUENCE plvx_num_%1_%2").arg(t.name.toLower(), t.primaryKey.front().toLower());
    // The trigger only for a number the program wrote itself (the sequence moves past it) or a
    // NULL it bound (numbered as SQLite does): a row numbered by the default passes it by, and the
    // trigger costs as much as the row.
    if (server && singleAutoKey(t)) {
        const QString seq = autoSequence(t), key = t.primaryKey.front().toLower();
        out << QStringLiteral("CREATE TRIGGER plvx_auto_%1 BEFORE INSERT ON %2 FOR EACH ROW WHEN (NEW.%3 IS NULL OR NEW.%3 > "
                              "COALESCE(pg_sequence_last_value('%4'), 0)) EXECUTE FUNCTION plvx_autonumber('%3', '%4')")
                   .arg(t.name.toLower(), quotedName(t.name), key, seq);
    }
    return out;
}

void createTablesOnly(Database& db) {
    Transaction tx(db);
    for (const TableDef& t : catalogue())
        for (const QString& sql : createStatements(t, db.onServer()))
            if (!sql.startsWith(QLatin1String("CREATE INDEX")) && !sql.startsWith(QLatin1String("CREATE UNIQUE INDEX")))
                db.exec(sql);
    db.setSchemaGeneration(kSchemaVersion);
    tx.commit();
}

void createIndexes(Database& db) {
    Transaction tx(db);
    for (const TableDef& t : catalogue())
        for (const IndexDef& ix : t.indexes) db.exec(indexStatement(t, ix, false));
    tx.commit();
}

void createSchema(Database& db) {
    Transaction tx(db);
    if (db.onServer())
        for (const QString& sql : serverSupportStatements()) db.exec(sql);
    for (const TableDef& t : catalogue())
        for (const QString& sql : createStatements(t, db.onServer())) db.exec(sql);
    db.setSchemaGeneration(kSchemaVersion);
    tx.commit();
}

QStringList checkCompleteness(Database& db) {
    QStringList problems;
    try {
        if (const QString damage = db.integrityProblem(); !damage.isEmpty())
            problems << QStringLiteral("Die Datenbank ist beschädigt: ") + damage;

        QSet<QString> tables;
        for (const QString& name : db.tableNames()) tables.insert(name.toUpper());
        QSet<QString> indexes;
        for (const QString& name : db.indexNames()) indexes.insert(name.toUpper());

        for (const TableDef& t : catalogue()) {
            if (!tables.contains(t.name.toUpper())) {
                problems << QStringLiteral("Tabelle %1 fehlt.").arg(t.name);
                continue;
            }
            QSet<QString> columns;
            for (const QString& name : db.columnNames(t.name)) columns.insert(name.toUpper());
            for (const FieldDef& f : t.fields)
                if (!columns.contains(f.name.toUpper()))
                    problems << QStringLiteral("Feld %1.%2 fehlt.").arg(t.name, f.name);
            for (const IndexDef& ix : t.indexes)
                if (!indexes.contains(t.sqlIndexName(ix).toUpper()))
                    problems << QStringLiteral("Index %1 der Tabelle %2 fehlt.").arg(ix.name, t.name);
        }
        for (const QString& name : db.tablesWithoutRights())
            problems << QStringLiteral("Der Benutzer darf die Tabelle %1 auf dem Server nicht lesen und schreiben.")
                            .arg(name.toUpper());
    } catch (const StorageError& e) {
        // A lock held by another program says nothing about the file.
        if (e.busy()) throw;
        problems << QStringLiteral("Die Datenbank ist beschädigt: ") + QString::fromStdString(e.what());
    }
    return problems;
}

QStringList foreignSchemaProblems(Database& db) {
    QStringList problems;
    const int version = db.schemaGeneration();
    if (version > kSchemaVersion)
        problems << QStringLiteral("Die Datenbank stammt von einer neueren Programmversion (Stand %1, dieses Programm "
                                   "kennt Stand %2).")
                        .arg(version)
                        .arg(kSchemaVersion);
    QSet<QString> known;
    for (const TableDef& t : catalogue()) known.insert(t.name.toUpper());
    QStringList tables = db.tableNames();
    tables.sort();
    for (const QString& name : tables)
        if (!known.contains(name.toUpper()) && !name.startsWith(QLatin1String("sqlite_")))
            problems << QStringLiteral("Die Datenbank enthält eine unbekannte Tabelle %1.").arg(name);
    for (const QString& object : db.viewsAndTriggers()) {
        const QString type = object.section(u' ', 0, 0), name = object.section(u' ', 1);
        if (type == QLatin1String("trigger"))
            problems << QStringLiteral("Die Datenbank enthält einen fremden Trigger %1.").arg(name);
        else
            problems << QStringLiteral("Die Datenbank enthält eine fremde Sicht %1.").arg(name);
    }
    return problems;
}

}  // namespace plvx::storage
