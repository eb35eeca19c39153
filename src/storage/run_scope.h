#pragma once
// The one pattern of a long or risky run: automatic backup first (where the run asks for it; the
// run does not start when it fails), busy cursor, the progress window with its step rule and
// "Abbrechen", the run's transaction with block commits, the run protocol, and one final message.
// Failure and cancel roll back what the run owns (the open block; everything, inside a caller's
// transaction, where the run is one savepoint).
//
//     storage::RunScope run(app, {.caption = QStringLiteral("Mitglieder zuordnen"),
//                                 .backupReason = QStringLiteral("vor Zuordnung"),  // empty: no backup
//                                 .commitBlock = n / 10,
//                                 .errorContext = QStringLiteral("Mitglied_Umlage")});
//     if (!run.started()) return false;              // the backup failed; it was reported
//     run.progress(item.Bezeichnung, n);              // the window; bar every progressStepWidth(n) items
//     try {
//         for (const auto& row : rows) {
//             write(row);
//             if (!run.step()) return run.cancel(QStringLiteral("Abgebrochen."));  // "Abbrechen"
//         }
//     } catch (const storage::StorageError& e) {
//         return run.fail(e, QStringLiteral("… mit einem Fehler beendet!"));
//     }
//     run.protocol(QStringLiteral("%1 Zeilen").arg(n));
//     return run.finish(QStringLiteral("Fertig."));  // commit, protocol, final message; true
//
// Leaving the scope without finish() rolls back like fail() without a message.

#include "storage/app_context.h"
#include "storage/transaction.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace plvx::storage {

struct RunSettings {
    QString caption{};           // the progress window's caption
    QString backupReason{};      // not empty: automatic backup with this reason before anything else
    int commitBlock = 0;         // rows per committed block when the run owns its transaction; 0: one commit
    bool clearProtocol = false;  // the run protocol is emptied before this run's lines
    QString errorContext{};      // context of the storage-error report (usually a table name)
};

class RunScope {
public:
    RunScope(AppContext& app, RunSettings settings);
    // Rolls back unless finished; closes the progress window and ends the busy cursor.
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    // False when the automatic backup failed (reported by the backup): the run must not write.
    [[nodiscard]] bool started() const { return started_; }
    // Shows the progress window for `count` items; the bar advances every progressStepWidth(count)
    // items, or every `every` items where the run has a rule of its own.
    void progress(const QString& text, int count, int every = 0);
    // The caption of the progress window from the next progress() on (a later phase of the run).
    void setCaption(const QString& caption) { settings_.caption = caption; }
    // One item done, written as one row: counts the row (row()), advances the bar by the step rule
    // and polls "Abbrechen" there. False once the user cancelled: the caller stops and calls cancel().
    [[nodiscard]] bool step(const QString& text = QString());
    // Like step() for a run whose items are not its rows: the bar only.
    [[nodiscard]] bool stepItem(const QString& text = QString());
    // One row written: commits a block when it completes one (only when the run owns the transaction).
    void row();
    // From here on a block is `rows` rows; what is open is committed first (when the run owns it).
    void setCommitBlock(int rows);
    // A line for the run protocol, written when the run ends (also after a rollback).
    void protocol(const QString& line);

    // Writes the protocol and commits it with the run, closes the window, shows `message`
    // (information) if any: true. When either fails the run is undone and reported: false.
    [[nodiscard]] bool finish(const QString& message = QString());
    // Rolls back, writes the protocol, closes the window, shows `message` (error) if any: false.
    [[nodiscard]] bool fail(const QString& message = QString());
    // The storage-error report with the run's context first, then as fail(message).
    [[nodiscard]] bool fail(const StorageError& error, const QString& message = QString());
    // "Abbrechen": rolls back, writes the protocol, closes the window, shows `message`
    // (information) if any: false.
    [[nodiscard]] bool cancel(const QString& message = QString());

    bool cancelled() const { return cancelled_; }
    // Items counted by step().
    int done() const { return done_; }
    // Whether the run owns its transaction (false inside a caller's: no block commits then).
    bool ownsTransaction() const { return block_ && block_->owner(); }

private:
    void end(bool keep);
    // The run's protocol lines (and the clearing it asks for) in a transaction of their own, or
    // a savepoint of the one open.
    void writeProtocol();

    AppContext& app_;
    RunSettings settings_;
    bool started_ = false;
    bool ended_ = false;
    bool cancelled_ = false;
    bool progressShown_ = false;
    int stepWidth_ = 1;
    int done_ = 0;
    QStringList protocol_;
    std::optional<BlockCommit> block_;
};

}  // namespace plvx::storage
