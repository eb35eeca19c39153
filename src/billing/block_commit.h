#pragma once
// The mass runs of the annual billing commit in blocks: after every `block` rows the open
// transaction is committed and a new one started, so that a failure rolls back only the open
// block and the blocks already committed stay.

#include "storage/database.h"

namespace plvx::billing {

class BlockCommit {
public:
    // block 0: one commit at the end.
    BlockCommit(storage::Database& db, int block) : db_(db), block_(block) { db_.Tarns_Start(); }
    ~BlockCommit() {
        if (finished_) return;
        try {
            db_.rollback();
        } catch (...) {
            // A destructor must not throw; the connection rolls back on close anyway.
        }
    }
    BlockCommit(const BlockCommit&) = delete;
    BlockCommit& operator=(const BlockCommit&) = delete;

    // One row written; true when this completed a block and it was committed.
    bool rowDone() {
        ++rows_;
        if (block_ <= 0 || rows_ % block_ != 0) return false;
        db_.Trans_Com();
        db_.Tarns_Start();
        return true;
    }
    void finish() {
        db_.Trans_Com();
        finished_ = true;
    }
    // Rolls back the open block (the destructor does the same).
    void abandon() {
        db_.rollback();
        finished_ = true;
    }
    int rows() const { return rows_; }

private:
    storage::Database& db_;
    int block_;
    int rows_ = 0;
    bool finished_ = false;
};

}  // namespace plvx::billing
