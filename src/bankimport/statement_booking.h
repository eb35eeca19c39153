#pragma once
// Booking a statement: every confirmed line not booked yet, in one run with backup, progress and
// protocol, all or nothing.
//  - a payment of an invoice through the payment posting (part, final, more than is open: a credit);
//  - the batch credit of our direct-debit file as the collective payment of what was credited;
//  - a returned debit: the collection on its invoice reversed (the invoice is open again), the
//    bank's fee booked on 7030 (costs of money transactions), the mandate held back after AC04 or
//    MD07 until the member's bank data are corrected, and the return listed for follow-up;
//  - every other line a voucher in the voucher entry (not posted), for the treasurer to post.
// Each booking carries the statement and line as its voucher number ("KA3/7"), and each line keeps
// what became of it.

#include "storage/app_context.h"

#include <QString>
#include <QStringList>

namespace plvx::bankimport {

// The account the fee of a returned debit is booked on: costs of money transactions.
inline constexpr int kReturnFeeAccount = 7030;

struct BookingOutcome {
    bool ok = false;
    int payments = 0, collectives = 0, returns = 0, vouchers = 0;
    int open = 0;            // lines left undecided
    QStringList followUp;    // the returned debits, one line each
};

// The voucher number of line `zeile` of statement `kaNr`.
QString statementVoucherNumber(int kaNr, int zeile);

[[nodiscard]] BookingOutcome bookStatement(AppContext& app, int kaNr);

}  // namespace plvx::bankimport
