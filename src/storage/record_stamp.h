#pragma once
// What an editing window read of a record when it opened. On a server several board members edit
// at once: saving a record that somebody else saved since the window opened would overwrite their
// change unseen, so the save is refused instead and the user told who changed it and when.
//
//     const auto stamp = storage::RecordStamp::take(app.db, "PERSON", "PNr = ?", {pnr});  // on opening
//     ...
//     storage::Transaction tx(app.db);                                                       // on "OK"
//     if (!stamp.stillAsShown(app.db, app.ui)) return false;
//     write(...);
//     storage::noteSaved(app.db, app.clock, "PERSON", "PNr = ?", {pnr});
//     tx.commit();
//
// In its file an association has one program at a time (its lock file): the stamp checks nothing.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace plvx {
class Clock;
class Interaction;
}

namespace plvx::storage {

class Database;

class RecordStamp {
public:
    RecordStamp() = default;  // checks nothing (a new record)
    // The rows of `table` matching `where` (program text with ? placeholders) as they are now: the
    // `fields` the window writes back (empty: all). A change of another field overwrites nothing,
    // and the window's own writes there (a membership changed meanwhile) are no conflict.
    static RecordStamp take(Database& db, const QString& table, const QString& where, const QVariantList& params,
                            const QStringList& fields = {});

    // Inside the save's transaction, before writing: the message when the rows are no longer as
    // read, else nothing. On the server the rows stay locked until the save's transaction ends,
    // so nobody saves between this check and the write.
    [[nodiscard]] std::optional<QString> changedSince(Database& db) const;
    // The same for a save: true when the rows are as read; else the message is shown, false.
    [[nodiscard]] bool stillAsShown(Database& db, Interaction& ui) const;
    bool empty() const { return table_.isEmpty(); }

private:
    QString table_;
    QString where_;
    QVariantList params_;
    QStringList fields_;
    QStringList rows_;
};

// On a server: who saved the record and when, for the message of the next who finds it changed.
// Inside the save's transaction; a server that cannot keep it takes the save all the same.
// `clock` gives the moment, as everything the program records.
void noteSaved(Database& db, const Clock& clock, const QString& table, const QString& where, const QVariantList& params);

// "Der Datensatz wurde inzwischen von … geändert …" for a record nobody noted as saved (`by`
// empty: another program) or one saved by `by` at `at`.
QString recordChangedText(const QString& by, const QString& at);

}  // namespace plvx::storage
