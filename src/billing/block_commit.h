#pragma once
// The mass runs of the annual billing commit in blocks: after every `block` rows the open
// transaction is committed and a new one started, so that a failure rolls back only the open
// block and the blocks already committed stay.
//
// A run started inside a transaction somebody else owns (the demo association writes all of
// its data in one) must not commit that transaction: there the whole run is one step of it, kept
// by finish() and undone on failure.

#include "masterdata/write_step.h"
#include "storage/database.h"

#include <optional>

namespace plvx::billing {

class BlockCommit {
public:
    // block 0: one commit at the end.
    BlockCommit(storage::Database& db, int block) : db_(db), block_(block) {
        if (db_.inTransaction()) step_.emplace(db_);
        else db_.Tarns_Start();
    }
    ~BlockCommit() {
        if (finished_ || step_) return;  // an unfinished step undoes itself
        try {
            db_.rollback();
        } catch (...) {
            // A destructor must not throw; the connection rolls back on close anyway.
        }
    }
    BlockCommit(const BlockCommit&) = delete;
    BlockCommit& operator=(const BlockCommit&) = delete;

    // One row written; true when this completed a block, which is then committed (unless the
    // run is a step of an outer transaction).
    bool rowDone() {
        ++rows_;
        if (block_ <= 0 || rows_ % block_ != 0) return false;
        if (!step_) {
            db_.Trans_Com();
            db_.Tarns_Start();
        }
        return true;
    }
    void finish() {
        if (step_) step_->done();
        else db_.Trans_Com();
        finished_ = true;
    }
    // Rolls back the open block (the destructor does the same).
    void abandon() {
        if (step_) step_.reset();
        else db_.rollback();
        finished_ = true;
    }
    int rows() const { return rows_; }

private:
    storage::Database& db_;
    int block_;
    std::optional<masterdata::WriteStep> step_;
    int rows_ = 0;
    bool finished_ = false;
};

}  // namespace plvx::billing
