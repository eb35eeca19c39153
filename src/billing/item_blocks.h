#pragma once
// The persons of a billing run, written inside the run's transaction so that each one stays whole
// or leaves nothing, without a savepoint of its own for every person: SQLite journals every page
// a savepoint changes again for each savepoint, which for a run over thousands of persons costs
// more than the rows themselves. The persons run in blocks under one savepoint; a block in which
// somebody fails is undone and run again person by person, each in a savepoint of its own, so a
// failing person is undone alone and the others stay, as with one savepoint each.

#include "bookkeeping/posting_rule.h"
#include "storage/transaction.h"

#include <algorithm>

namespace plvx::billing {

inline constexpr int kItemsPerBlock = 64;

struct ItemOutcome {
    int done = 0;    // items kept
    int errors = 0;  // items undone
    bool cancelled = false;
};

// Runs `work(i)` for the items 0 … n−1 in order inside the caller's transaction. An item fails
// when `work` returns false or throws StorageError or PostingRefused; it then leaves nothing. When
// SQLite has ended the caller's transaction (StorageError::transactionLost) the error goes out.
// `settle(kept)` follows every savepoint: true when what the items since the last call wrote
// stays, false when it was undone (for what the caller collects on the side). `failed(i)` follows
// every item undone. `tick(i)` follows every item once; false stops the run ("Abbrechen") after
// keeping what is done.
template <typename Work, typename Settle, typename Failed, typename Tick>
ItemOutcome runInBlocks(storage::Database& db, int n, Work work, Settle settle, Failed failed, Tick tick) {
    ItemOutcome out;
    auto attempt = [&](int i) {
        try {
            return bool(work(i));
        } catch (const storage::StorageError& e) {
            if (e.transactionLost()) throw;  // the run has failed as a whole, not this item
            return false;
        } catch (const bookkeeping::PostingRefused&) {
            return false;
        }
    };
    int i = 0;
    while (i < n && !out.cancelled) {
        const int end = std::min(n, i + kItemsPerBlock);
        int next = i;  // the first item not yet ticked
        bool whole = true;
        {
            storage::Transaction block(db);
            for (; next < end; ++next) {
                if (!attempt(next)) {
                    whole = false;
                    break;
                }
                if (!tick(next)) {
                    out.cancelled = true;
                    ++next;
                    break;
                }
            }
            if (whole) block.commit();
        }
        settle(whole);
        if (whole) {
            out.done += next - i;
            i = next;
            continue;
        }
        // Somebody in the block failed: everybody again on their own.
        for (int k = i; k < end; ++k) {
            bool ok = false;
            {
                storage::Transaction one(db);
                ok = attempt(k);
                if (ok) one.commit();
            }
            settle(ok);
            if (ok) {
                ++out.done;
            } else {
                ++out.errors;
                failed(k);
            }
            if (k >= next && !tick(k)) {
                out.cancelled = true;
                break;
            }
        }
        i = end;
    }
    return out;
}

}  // namespace plvx::billing
