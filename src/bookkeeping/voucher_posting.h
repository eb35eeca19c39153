#pragma once
// The posting run of voucher entry: every unposted line of a year becomes a booking and moves
// the balances of its accounts by the posting rule.

#include "storage/app_context.h"

namespace plvx::bookkeeping {

struct PostingRunResult {
    int posted = 0;  // lines posted in this run
    int failed = 0;  // lines left unposted by a failure
    bool stopped = false;  // a booking could not be created, or "Abbrechen": the run ended there
};

// Posts the unposted lines of `year` in line order. Each line is one transaction; a group
// from its "Vortrag" line (counter account 9800) to its closing line (9801) is one transaction,
// and a failure anywhere in it leaves the whole group unposted. Lines whose counter account is
// 9000, 9800 or 9801 become bookings that move no balance. Runs as a RunScope: busy cursor,
// progress with "Abbrechen" (what is posted stays; the rest counts as failed and stopped).
[[nodiscard]] PostingRunResult postVoucherLines(AppContext& app, int year);

}  // namespace plvx::bookkeeping
