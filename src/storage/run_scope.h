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
//     if (!run.started()) return false;              // another run or the backup stood in the way; told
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
//
// Phases: phase() gives the window a new caption, text and count for a later part of the run. A run
// opened while another run of the same program shows its window is a phase of it: it shares that
// window, which the outer run closes. `.transaction = false` makes a scope of the window only, for
// a print that writes nothing or a phase inside a caller's transaction. eachItem() runs items each
// in a savepoint of its own in effect (whole or not at all), for runs that write item by item.
//
// A run with a transaction is one at a time per association: on a server it holds the run lock
// (run_lock.h) from before its backup to its end, and does not start while another program's run
// holds it.
//
// Only this scope talks to the progress window (scripts/check-run-progress holds it to that).

#include "storage/app_context.h"
#include "storage/run_lock.h"
#include "storage/number_allocation.h"
#include "storage/transaction.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace plvx::storage {

struct RunSettings {
    QString caption{};           // the progress window's caption
    QString backupReason{};      // not empty: automatic backup with this reason before anything else
    int commitBlock = 0;         // rows per committed block when the run owns its transaction; 0: one commit
    bool clearProtocol = false;  // the run protocol is emptied before this run's lines
    QString errorContext{};      // context of the storage-error report (usually a table name)
    bool transaction = true;     // false: no transaction, no protocol; the window and busy cursor only
};

// What eachItem() did.
struct ItemOutcome {
    int done = 0;    // items kept
    int errors = 0;  // items undone
    bool cancelled = false;
};

// Items per savepoint in eachItem(): SQLite journals every page a savepoint changes again for each
// savepoint, which for thousands of items costs more than the rows themselves.
inline constexpr int kItemsPerBlock = 64;
// On a server a savepoint costs no journal, but every block waits for all answers of the writes
// sent behind before it is kept: larger blocks keep the server working while the run goes on.
inline constexpr int kItemsPerBlockOnServer = 1024;

class RunScope {
public:
    RunScope(AppContext& app, RunSettings settings);
    // Rolls back unless finished; closes the progress window and ends the busy cursor.
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    // False when another program's run holds the association or the automatic backup failed (either
    // was told to the user): the run must not write.
    [[nodiscard]] bool started() const { return started_; }
    // Shows the progress window for `count` items; the bar advances every progressStepWidth(count)
    // items, or every `every` items where the run has a rule of its own.
    void progress(const QString& text, int count, int every = 0);
    // The caption of the progress window from the next progress() on (a later phase of the run).
    void setCaption(const QString& caption) { settings_.caption = caption; }
    // A later phase of the run: the window with a new caption, text and count (bar from 0).
    void phase(const QString& caption, const QString& text, int count, int every = 0);
    // Sets the bar to `value` and, if given, a new text, outside the step rule (a run whose work is
    // one call: "Bitte warten ..." and what is being done).
    void show(int value, const QString& text = QString());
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

    // Runs `work(i)` for the items 0 … n−1 in order, each whole or not at all, inside the run's
    // transaction. An item fails when `work` returns false or throws StorageError; it then leaves
    // nothing (a lost transaction goes out: the run failed as a whole). The items run in blocks of
    // kItemsPerBlock (on a server kItemsPerBlockOnServer) under one savepoint; a block in which one
    // fails is undone and run again item by item, each in a savepoint of its own. `settle(kept)` follows every savepoint: true when
    // what the items since the last call wrote stays (for what the caller collects on the side).
    // `failed(i)` follows every item undone. Every item advances the bar (stepItem()); "Abbrechen"
    // stops the items after keeping those done.
    template <typename Work, typename Settle, typename Failed>
    ItemOutcome eachItem(int n, Work work, Settle settle, Failed failed);

    bool cancelled() const { return cancelled_; }
    // Items counted by step().
    int done() const { return done_; }
    // Whether the run owns its transaction (false inside a caller's: no block commits then).
    bool ownsTransaction() const { return block_ && block_->owner(); }

private:
    void end(bool keep);
    // The answers of the writes sent behind: false (the item or block failed) when one failed.
    bool settled();
    // The run's protocol lines (and the clearing it asks for) in a transaction of their own, or
    // a savepoint of the one open.
    void writeProtocol();

    AppContext& app_;
    RunSettings settings_;
    RunLock lock_;
    RunScope* outer_ = nullptr;     // the run this one is a phase of (same program), if any
    RunScope* previous_ = nullptr;  // the innermost run before this one opened
    bool started_ = false;
    bool ended_ = false;
    bool cancelled_ = false;
    bool progressShown_ = false;
    int stepWidth_ = 1;
    int done_ = 0;
    int inPhase_ = 0;  // items stepped since the window's last start
    QStringList protocol_;
    std::optional<BlockCommit> block_;
    bool writesBehind_ = false;            // this run turned the database's writes behind on
    std::optional<NumberBlocks> numbers_;  // on a server: the run's numbers drawn in blocks
};

template <typename Work, typename Settle, typename Failed>
ItemOutcome RunScope::eachItem(int n, Work work, Settle settle, Failed failed) {
    ItemOutcome out;
    auto attempt = [&](int i) {
        try {
            return bool(work(i));
        } catch (const StorageError& e) {
            if (e.transactionLost()) throw;  // the run has failed as a whole, not this item
            return false;
        }
    };
    int i = 0;
    while (i < n && !out.cancelled) {
        const int end = std::min(n, i + (app_.db.onServer() ? kItemsPerBlockOnServer : kItemsPerBlock));
        int next = i;  // the first item not yet stepped
        bool whole = true;
        {
            Transaction block(app_.db);
            for (; next < end; ++next) {
                if (!attempt(next)) {
                    whole = false;
                    break;
                }
                if (!stepItem()) {
                    out.cancelled = true;
                    ++next;
                    break;
                }
            }
            // A write sent behind answers here at the latest: its failure fails the block.
            if (whole) whole = settled();
            if (whole) block.commit();
        }
        settle(whole);
        if (whole) {
            out.done += next - i;
            i = next;
            continue;
        }
        // An item in the block failed: every item again on its own.
        for (int k = i; k < end; ++k) {
            bool ok = false;
            {
                Transaction one(app_.db);
                ok = attempt(k) && settled();
                if (ok) one.commit();
            }
            settle(ok);
            if (ok) {
                ++out.done;
            } else {
                ++out.errors;
                failed(k);
            }
            if (k >= next && !stepItem()) {
                out.cancelled = true;
                break;
            }
        }
        i = end;
    }
    return out;
}

}  // namespace plvx::storage
