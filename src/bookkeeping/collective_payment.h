#pragma once
// A whole SEPA file booked as one payment ("Sz Buchen") and its reversal ("Sz Stornieren"): one
// booking between a bank account and the receivables account, one record per invoice of the
// file, the invoices' remaining amounts, and the collective payment's state, in one transaction.

#include "bookkeeping/payments.h"

#include <QString>
#include <optional>
#include <vector>

namespace plvx::bookkeeping {

struct CollectivePayment {
    int SZNr = 0;
    int DateiNr = 0;
    int BNr = 0;
    int Jahr = 0;
    int Anzahl = 0;
    QString Typ;  // "L" or "G"
    QString Datum;
    bool Ausgefuehrt = false;
};

// The collective payments of the calendar year that are (not) booked yet.
std::vector<CollectivePayment> collectiveCandidates(storage::Database& db, bool booked);
// The collective payment of the year and kind, or nothing.
std::optional<CollectivePayment> collectivePaymentOf(storage::Database& db, int year, const QString& typ);

struct CollectiveInput {
    int SZNr = 0;
    PaymentKind bank = PaymentKind::Bank1;  // Bank1 or Bank2
    QString Datum;                          // booking date; the reversal is dated today
    QString Belegnr;
};

// "Sz Buchen": books what the file settles on its invoices (their remaining amounts, at most the
// amount collected), each invoice's remaining amount goes to 0 and is kept in its record. The new
// booking number, or nothing (with a message).
[[nodiscard]] std::optional<int> bookCollective(AppContext& app, const CollectiveInput& in);

// "Sz Stornieren": the opposite booking today; each invoice whose share was not reversed on its
// own gets back the remaining amount kept in its record.
[[nodiscard]] std::optional<int> reverseCollective(AppContext& app, const CollectiveInput& in);

}  // namespace plvx::bookkeeping
