/*
 * Detects that a record changed between a window's opening and its save by comparing two text
 * snapshots of its rows. take reads the rows unlocked; changedSince reads them again with FOR
 * UPDATE and, on a difference, looks up who last saved them in plvx_gespeichert. noteSaved fills
 * that table with an upsert keyed by the upper-cased table name and the record key. Off the server
 * take, changedSince and noteSaved return before any query.
 */
#include "storage/record_stamp.h"

#include "common/clock.h"
#include "common/interaction.h"
#include "common/lock_holder.h"
#include "storage/catalogue.h"
#include "storage/database.h"
#include "storage/row_writer.h"
#include "storage/schema.h"
#include "storage/transaction.h"

#include <QSysInfo>

namespace plvx::storage {

namespace {

// Each row becomes its chosen columns, in catalogue order, joined with '|', a null written as the
// text NULL. Whole lists are compared, so ORDER BY rowid keeps two reads of unchanged rows equal.
// An empty `fields` keeps every column.
QStringList currentRows(Database& db, const QString& table, const QString& where, const QVariantList& params,
                        const QStringList& fields, bool lock) {
    const TableDef& t = tableDef(table);
    QStringList names;
    for (const FieldDef& f : t.fields)
        if (fields.isEmpty() || fields.contains(f.name, Qt::CaseInsensitive)) names << quotedName(f.name);
    // FOR UPDATE is appended only for the reread in changedSince.
    Statement read = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid%4")
                                    .arg(names.join(QStringLiteral(", ")), quotedName(t.name), where,
                                         lock ? QStringLiteral(" FOR UPDATE") : QString()));
    for (int i = 0; i < params.size(); ++i) read.bind(i + 1, params.at(i));
    QStringList rows;
    while (read.next()) {
        QStringList values;
        for (int i = 0; i < int(names.size()); ++i) {
            const QVariant v = read.column(i);
            values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        rows << values.join(u'|');
    }
    return rows;
}

// Which record: the table and the values that find it.
QString recordKey(const QString& where, const QVariantList& params) {
    // Example: where "PNr = ?" with params {17} gives "PNr = ?|17", the key noteSaved writes and
    // changedSince looks up.
    QStringList parts{where};
    for (const QVariant& p : params) parts << p.toString();
    return parts.join(u'|');
}

}  // namespace

RecordStamp RecordStamp::take(Database& db, const QString& table, const QString& where, const QVariantList& params,
                              const QStringList& fields) {
    RecordStamp s;
    // Off the server the stamp stays empty, so changedSince and stillAsShown report no change.
    if (!db.onServer()) return s;
    s.table_ = table;
    s.where_ = where;
    s.params_ = params;
    s.fields_ = fields;
    s.rows_ = currentRows(db, table, where, params, fields, false);
    return s;
}

std::optional<QString> RecordStamp::changedSince(Database& db) const {
    if (empty() || !db.onServer()) return std::nullopt;
    // The reread uses the stored where, parameters and fields, so only the columns the window
    // writes back are compared.
    if (currentRows(db, table_, where_, params_, fields_, true) == rows_) return std::nullopt;
    QString by, at;
    // A failed lookup is swallowed with by and at left empty, unless the error says the enclosing
    // transaction is lost, which goes on to the save.
    try {
        Transaction look(db);  // a server without the record of saves loses nothing but the name
        if (const auto row = db.selectOne(QStringLiteral("SELECT von, um FROM "
                                                         "plvx_gespeichert WHERE tabelle = ? AND schluessel = ?"),
                                          {table_.toUpper(), recordKey(where_, params_)})) {
            by = row->text(QStringLiteral("von"));
            at = row->text(QStringLiteral("um"));
        }
        look.commit();
    } catch (const StorageError& e) {
        if (e.transactionLost()) throw;
    }
    // With no note found both stay empty and the message names another program.
    return recordChangedText(by, at);
}

bool RecordStamp::stillAsShown(Database& db, Interaction& ui) const {
    const auto changed = changedSince(db);
    if (changed) ui.error(*changed);
    return !changed;
}

// One row per table and key, so each save replaces the previous saver. von is assembled on the
// server from current_user, this program's name and the host. A failure is swallowed as in
// changedSince.
void noteSaved(Database& db, const Clock& clock, const QString& table, const QString& where, const QVariantList& params) {
    if (!db.onServer()) return;
    try {
        Transaction note(db);
        db.exec(QStringLiteral("INSERT INTO plvx_gespeichert (tabelle, schluessel, von, um) VALUES "
                               "(?, ?, current_user || ' (' || ? || ' auf ' || ? || ')', ?) "
                               "ON CONFLICT (tabelle, schluessel) DO UPDATE SET von = excluded.von, um = excluded.um "
                               "RETURNING 0 AS plvx_rowid"),  // a row number for the engine, which asks every insert for one
                {table.toUpper(), recordKey(where, params), thisProgramName(), QSysInfo::machineHostName(),
                 clock.now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))});
        note.commit();
    } catch (const StorageError& e) {
        if (e.transactionLost()) throw;
    }
}

// Example: by and at empty give "von einem anderen Programm geändert."; a non-empty at adds " (am
// <at>)" right after "geändert".
QString recordChangedText(const QString& by, const QString& at) {
    const QString who = by.isEmpty() ? QStringLiteral("einem anderen Programm") : by;
    const QString when = at.isEmpty() ? QString() : QStringLiteral(" (am %1)").arg(at);
    return QStringLiteral("Der Datensatz wurde inzwischen von %1 geändert%2. Ihre Änderungen sind nicht gespeichert: "
                          "bitte das Fenster schließen und den Datensatz neu öffnen.")
        .arg(who, when);
}

}  // namespace plvx::storage
