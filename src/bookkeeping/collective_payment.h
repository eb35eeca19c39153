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
    Money Summe;  // the file's control sum, 0 without a file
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

// "Sz Buchen": books what the bank collects (pays out), the file's amounts; each invoice's
// remaining amount goes down by its amount (the amount before is kept in its record). An invoice
// paid in part before is left with a credit (a credit paid out twice with a debt), named in the
// run protocol and in a message. Refused when the items do not add up to the file's control sum.
// The new booking number, or nothing (with a message).
[[nodiscard]] std::optional<int> bookCollective(AppContext& app, const CollectiveInput& in);

// "Sz Stornieren": the opposite booking today; each invoice whose share was not reversed on its
// own gets its share back.
[[nodiscard]] std::optional<int> reverseCollective(AppContext& app, const CollectiveInput& in);

// The part of a direct-debit file the bank credited as one line of its statement: one booking of
// what was credited (`items`: invoice and the amount collected on it, as the file has it), one
// record per invoice, each invoice's remaining amount less its amount, in the caller's transaction.
// The file counts as booked from its first credit on, so that "Sz Buchen" does not book it again.
// The booking number, or nothing after the creator's report.
[[nodiscard]] std::optional<int> writeCollectiveCredit(AppContext& app, const CollectivePayment& s, PaymentKind bank,
                                                       const QString& datum, const QString& belegnr,
                                                       const std::vector<std::pair<qint64, Money>>& items);

// One share of a booked collective payment: its record, its invoice and what the booking settled
// on that invoice (in the invoice's sign).
struct CollectiveShare {
    int ZNr = 0;
    qint64 RNr = 0;
    bool reversed = false;  // reversed on its own ("-Sammelzahlung ")
    Money share;
    Money Rechnungsbetrag;
    Money Restbetrag;  // the invoice's now
};
// The shares of the collective booking `bnr`, in the order of the file.
std::vector<CollectiveShare> collectiveShares(storage::Database& db, int bnr);

}  // namespace plvx::bookkeeping
