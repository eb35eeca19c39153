#pragma once
// How the member logic writes. A dialog keeps everything written since its last confirmed
// step in one transaction that it owns (EditTransaction): "OK" commits it, "Abbrechen" rolls it
// back, so cancelling never commits half of an edit. Each logic operation runs as one WriteStep
// inside it: a savepoint that is kept when the operation succeeds and undone when it refuses or
// fails, so an operation never leaves half its rows behind in the dialog's transaction. Without an
// open transaction (command line, import) a WriteStep is a transaction of its own.

#include "storage/database.h"

namespace plvx::masterdata {

class WriteStep {
public:
    explicit WriteStep(storage::Database& db);
    ~WriteStep();  // undoes the step unless done() was called
    WriteStep(const WriteStep&) = delete;
    WriteStep& operator=(const WriteStep&) = delete;
    void done();

private:
    storage::Database& db_;
    bool finished_ = false;
};

class EditTransaction {
public:
    explicit EditTransaction(storage::Database& db) : db_(db) {}
    ~EditTransaction();  // closing the dialog cancels what was not confirmed
    EditTransaction(const EditTransaction&) = delete;
    EditTransaction& operator=(const EditTransaction&) = delete;

    // Starts the transaction unless it is open (the first change of an edit).
    void begin();
    bool active() const { return db_.inTransaction(); }
    // The user confirmed: commit.
    void confirm();
    // "Abbrechen": everything since the last confirm is undone.
    void cancel();

private:
    storage::Database& db_;
};

}  // namespace plvx::masterdata
