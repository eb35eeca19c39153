#pragma once
// The one way to hold a transaction.
//
// A routine that writes opens a Transaction and commits it when its work is complete; leaving the
// scope any other way (an exception, an early return) rolls it back:
//
//     storage::Transaction tx(app.db);
//     insertRow(app.db, ...);
//     updateRows(app.db, ...);
//     tx.commit();
//
// Opened while another transaction is open (a dialog's edit, a run, a caller's own Transaction),
// it becomes a savepoint inside it: commit() releases the savepoint and leaves the caller's
// transaction open, rollback() undoes this routine's rows only. So a routine never ends a
// transaction it did not open; the outer owner still decides to commit or to undo everything.
//
// A dialog keeps its edit in a DialogTransaction (begin on the first change, "OK" confirms,
// "Abbrechen" and closing cancel). A mass run commits in blocks with BlockCommit, which commits
// only when the run owns its transaction; inside a caller's transaction the whole run is one
// savepoint. Runs with progress, backup and protocol use RunScope (run_scope.h), built on these.
//
// The session-level routines Database::Tarns_Start / Trans_Com / rollback act on whatever is open;
// only the start-up and the main window's close call them, by their name.

#include "storage/database.h"

#include <QByteArray>
#include <optional>

namespace plvx::storage {

class Transaction {
public:
    // Starts a transaction, or a savepoint when one is open.
    explicit Transaction(Database& db);
    // Rolls back unless committed or rolled back. Never throws.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Keeps the work: COMMIT when this is the outermost transaction, else RELEASE of the savepoint.
    // Throws StorageError when the storage refuses, or when the transaction was ended behind this
    // one's back (its work is lost then, which must not read as success).
    void commit();
    // Undoes the work of this transaction (its savepoint only, when nested). Never throws.
    void rollback();

    bool nested() const { return !savepoint_.isEmpty(); }
    // Whether this object opened the database's transaction (not a savepoint in somebody else's).
    bool owner() const { return !nested(); }
    bool open() const { return !done_; }
    Database& db() const { return db_; }

private:
    Database& db_;
    QByteArray savepoint_;  // empty for the outermost transaction
    bool done_ = false;
};

// The transaction of an editing dialog: opened with the first change, kept by "OK", undone by
// "Abbrechen" or by closing the dialog. Logic called meanwhile writes in savepoints inside it.
class DialogTransaction {
public:
    explicit DialogTransaction(Database& db) : db_(db) {}
    ~DialogTransaction() = default;  // an unconfirmed edit rolls back with tx_
    DialogTransaction(const DialogTransaction&) = delete;
    DialogTransaction& operator=(const DialogTransaction&) = delete;

    // Opens the transaction unless it is open (the first change of an edit).
    void begin();
    bool active() const { return tx_.has_value(); }
    // The user confirmed: commit (a no-op when nothing was begun).
    void confirm();
    // "Abbrechen": everything since begin() is undone.
    void cancel();

private:
    Database& db_;
    std::optional<Transaction> tx_;
};

// Block commits of a mass run: after every `block` rows the run's transaction is committed and a
// new one started, so a failure loses only the open block. Only when the run owns its transaction:
// inside a caller's transaction the run is one savepoint, kept by finish(), undone on failure.
//
//     BlockCommit block(app.db, n / 10);
//     for (...) { write(row); block.rowDone(); }
//     block.finish();
class BlockCommit {
public:
    // block 0: one commit at the end.
    BlockCommit(Database& db, int block);
    ~BlockCommit() = default;  // rolls the open block back unless finished
    BlockCommit(const BlockCommit&) = delete;
    BlockCommit& operator=(const BlockCommit&) = delete;

    // One row written; true when it completed a block (committed when the run owns the transaction;
    // counted all the same inside a caller's).
    bool rowDone();
    // Commits the open block (or releases the run's savepoint).
    void finish();
    // Rolls the open block back (the destructor does the same).
    void abandon();
    // From here on a block is `block` rows; what is open is committed first (when owner).
    void setBlock(int block);
    int rows() const { return rows_; }
    bool owner() const { return owner_; }

private:
    Database& db_;
    int block_;
    bool owner_;
    std::optional<Transaction> tx_;
    int rows_ = 0;     // all rows of the run
    int pending_ = 0;  // rows since the last block
};

}  // namespace plvx::storage
