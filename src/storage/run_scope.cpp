#include "storage/run_scope.h"

#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "storage/backup.h"
#include "storage/run_protocol.h"

namespace plvx::storage {

namespace {

// A run whose transaction SQLite ended by itself ends with one message naming the cause; the
// technical lines go to the protocol log. Other failures get the storage-error report.
void reportRunFailure(AppContext& app, const QString& context, const StorageError& error) {
    if (!error.transactionLost()) {
        reportStorageError(app.ui, app.log, context, error.messages(), error.technical());
        return;
    }
    for (const QString& line : error.messages()) app.log.entry(QStringLiteral("BDE      ") + context + u' ' + line);
    app.ui.error(error.messages().front());
}

// The innermost run open now: a run opened inside it shares its progress window.
thread_local RunScope* innermost = nullptr;

}  // namespace

RunScope::RunScope(AppContext& app, RunSettings settings)
    : app_(app), settings_(std::move(settings)), lock_(app.db, app.clock) {
    if (settings_.transaction && !lock_.acquire()) {
        app_.ui.error(lock_.refusal());
        ended_ = true;
        return;
    }
    // The backup copies what is committed, before the run holds the database.
    if (!settings_.backupReason.isEmpty() && !automaticBackup(app_, settings_.backupReason)) {
        ended_ = true;
        return;
    }
    app_.ui.setBusy(true);
    try {
        if (settings_.transaction) block_.emplace(app_.db, settings_.commitBlock);
    } catch (...) {
        app_.ui.setBusy(false);
        throw;
    }
    started_ = true;
    if (settings_.transaction) {
        app_.db.sendWritesBehind(true);
        writesBehind_ = true;
        if (app_.db.onServer() && !NumberBlocks::of(app_.db)) numbers_.emplace(app_.db);
    }
    if (innermost && &innermost->app_.ui == &app_.ui) outer_ = innermost;
    previous_ = innermost;
    innermost = this;
}

RunScope::~RunScope() {
    if (!ended_) end(false);
}

void RunScope::progress(const QString& text, int count, int every) {
    stepWidth_ = every > 0 ? every : progressStepWidth(count);
    inPhase_ = 0;
    app_.ui.progressStart(settings_.caption, text, count);
    progressShown_ = true;
}

void RunScope::phase(const QString& caption, const QString& text, int count, int every) {
    settings_.caption = caption;
    progress(text, count, every);
}

void RunScope::show(int value, const QString& text) { app_.ui.progressUpdate(value, text); }

bool RunScope::step(const QString& text) {
    row();
    return stepItem(text);
}

bool RunScope::stepItem(const QString& text) {
    app_.db.refuseWhenLost();
    ++done_;
    ++inPhase_;
    if (progressShown_ && inPhase_ % stepWidth_ == 0) {
        app_.ui.progressUpdate(inPhase_, text);
        if (app_.ui.progressCancelled()) cancelled_ = true;
    }
    return !cancelled_;
}

void RunScope::row() {
    if (block_) block_->rowDone();
}

void RunScope::setCommitBlock(int rows) {
    if (block_) block_->setBlock(rows);
}

void RunScope::protocol(const QString& line) { protocol_ << line; }

void RunScope::writeProtocol() {
    if (!settings_.clearProtocol && protocol_.isEmpty()) return;
    Transaction tx(app_.db);
    RunProtocol p(app_.db);
    if (settings_.clearProtocol) p.clear();
    p.append(protocol_);
    tx.commit();
}

void RunScope::end(bool keep) {
    ended_ = true;
    std::optional<StorageError> commitFailed;
    if (block_) {
        if (keep) {
            // A kept run carries its protocol in its own transaction: a protocol that cannot be
            // written undoes the run, so the books never hold a run the user was told failed.
            try {
                writeProtocol();
                block_->finish();
            } catch (const StorageError& e) {
                commitFailed = e;
                block_->abandon();
            }
        } else {
            block_->abandon();
        }
        block_.reset();
    }
    if (writesBehind_) app_.db.sendWritesBehind(false);
    writesBehind_ = false;
    numbers_.reset();
    // The protocol of a failed or cancelled run outlives the rollback: it is written after the
    // run's own transaction (not when that was a caller's, lost with all in it). A kept run that
    // failed to commit gets none: its lines tell of work that is gone.
    if (!keep && !app_.db.transactionLost()) {
        try {
            writeProtocol();
        } catch (const StorageError& e) {
            reportStorageError(app_.ui, app_.log, QStringLiteral("PROTOKOLL"), e.messages(), e.technical());
        }
    }
    // A phase leaves the shared window to the run around it, which closes it.
    if (progressShown_ && outer_) outer_->progressShown_ = true;
    else if (progressShown_) app_.ui.progressEnd();
    progressShown_ = false;
    if (started_ && innermost == this) innermost = previous_;
    app_.ui.setBusy(false);
    lock_.release();
    if (commitFailed) throw *commitFailed;
}

bool RunScope::settled() {
    try {
        app_.db.settleWrites();
        return true;
    } catch (const StorageError& e) {
        if (e.transactionLost()) throw;  // the run has failed as a whole, not this item
        return false;
    }
}

bool RunScope::finish(const QString& message) {
    if (ended_) return false;
    try {
        end(true);
    } catch (const StorageError& e) {
        reportRunFailure(app_, settings_.errorContext, e);
        return false;
    }
    if (!message.isEmpty()) app_.ui.information(message);
    return true;
}

bool RunScope::fail(const QString& message) {
    if (!ended_) end(false);
    if (!message.isEmpty()) app_.ui.error(message);
    return false;
}

bool RunScope::fail(const StorageError& error, const QString& message) {
    if (!ended_) end(false);
    reportRunFailure(app_, settings_.errorContext, error);
    // The cause says already that nothing was kept.
    if (!message.isEmpty() && !error.transactionLost()) app_.ui.error(message);
    return false;
}

bool RunScope::cancel(const QString& message) {
    cancelled_ = true;
    if (!ended_) end(false);
    if (!message.isEmpty()) app_.ui.information(message);
    return false;
}

}  // namespace plvx::storage
