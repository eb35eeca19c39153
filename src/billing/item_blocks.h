#pragma once
// The persons or invoices of a billing run, each whole or not at all inside the run's transaction
// (storage::RunScope::eachItem); a posting the books refuse fails its item like a storage error.

#include "bookkeeping/posting_rule.h"
#include "storage/run_scope.h"

namespace plvx::billing {

using storage::ItemOutcome;

// run.eachItem() with `work(i)` failing its item also when it throws PostingRefused.
template <typename Work, typename Settle, typename Failed>
ItemOutcome eachItemPosted(storage::RunScope& run, int n, Work work, Settle settle, Failed failed) {
    return run.eachItem(
        n,
        [&](int i) {
            try {
                return bool(work(i));
            } catch (const bookkeeping::PostingRefused&) {
                return false;
            }
        },
        settle, failed);
}

}  // namespace plvx::billing
