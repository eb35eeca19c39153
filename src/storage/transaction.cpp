#include "storage/transaction.h"

#include <sqlite3.h>

namespace plvx::storage {

namespace {

// Savepoint names only need to differ from the ones still open; a counter per process does that.
QByteArray nextSavepointName() {
    static quint64 counter = 0;
    return QByteArrayLiteral("plvx_sp") + QByteArray::number(++counter);
}

// For paths that must not throw: the outcome is checked by the caller's own state.
int execQuietly(Database& db, const QByteArray& sql) { return db.execQuietly(sql); }

}  // namespace

Transaction::Transaction(Database& db) : db_(db) {
    // Lost under an open scope: a transaction begun now would commit apart from the lost work.
    db_.refuseWhenLost();
    if (db_.inTransaction()) {
        savepoint_ = nextSavepointName();
        db_.exec(QStringLiteral("SAVEPOINT ") + QString::fromLatin1(savepoint_));
    } else {
        db_.Tarns_Start();
    }
    db_.scopeOpened();
}

Transaction::~Transaction() {
    if (!done_) rollback();
}

void Transaction::commit() {
    if (done_) throw StorageError(QStringLiteral("Die Transaktion ist bereits beendet."));
    db_.refuseWhenLost();
    if (!db_.inTransaction())
        throw StorageError(QStringLiteral("Die Transaktion wurde von der Datenbank abgebrochen; die Änderungen sind verloren."));
    if (nested()) db_.exec(QStringLiteral("RELEASE ") + QString::fromLatin1(savepoint_));
    else db_.exec(QStringLiteral("COMMIT"));
    done_ = true;
    db_.scopeEnded();
}

void Transaction::rollback() {
    if (done_) return;
    done_ = true;
    if (db_.inTransaction()) {  // else the storage has rolled everything back already
        if (nested()) {
            // Undo and drop the savepoint; when an outer rollback took it already, both do nothing.
            const int rc = execQuietly(db_, "ROLLBACK TO " + savepoint_);
            execQuietly(db_, "RELEASE " + savepoint_);
            // Undoing the savepoint failed and took the whole transaction with it.
            if (rc != SQLITE_OK && !db_.inTransaction()) {
                try {
                    db_.check(rc, QStringLiteral("ROLLBACK TO ") + QString::fromLatin1(savepoint_));
                } catch (const StorageError&) {
                }
            }
        } else {
            execQuietly(db_, "ROLLBACK");
        }
    }
    db_.scopeEnded();
}

void DialogTransaction::begin() {
    if (!tx_) tx_.emplace(db_);
}

void DialogTransaction::confirm() {
    if (!tx_) return;
    tx_->commit();  // when it throws, the edit stays open for another try or "Abbrechen"
    tx_.reset();
}

void DialogTransaction::cancel() { tx_.reset(); }

BlockCommit::BlockCommit(Database& db, int block) : db_(db), block_(block), owner_(!db.inTransaction()) {
    tx_.emplace(db_);
}

bool BlockCommit::rowDone() {
    db_.refuseWhenLost();
    ++rows_;
    ++pending_;
    if (block_ <= 0 || pending_ < block_) return false;
    if (owner_ && tx_) {
        tx_->commit();
        tx_.emplace(db_);
    }
    pending_ = 0;
    return true;
}

void BlockCommit::finish() {
    if (tx_ && tx_->open()) tx_->commit();
}

void BlockCommit::setBlock(int block) {
    if (owner_ && tx_ && pending_ > 0) {
        tx_->commit();
        tx_.emplace(db_);
    }
    pending_ = 0;
    block_ = block;
}

void BlockCommit::abandon() {
    if (tx_) tx_->rollback();
}

}  // namespace plvx::storage
