#pragma once
// The account posting rule: the one way account balances change. Voucher posting, invoice
// posting, payments and opening balances all go through it.
//
// Nothing here starts or commits a transaction: the caller holds one around the booking and
// its postings and rolls it back when anything throws. Every check runs before the first
// write, so a refused posting leaves the database as it was.

#include "common/money.h"
#include "storage/database.h"

#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace plvx::storage {
class TFTabFunc;
}

namespace plvx::bookkeeping {

// A posting the rule refuses; message() is the German text for the user.
class PostingRefused : public std::runtime_error {
public:
    explicit PostingRefused(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The tax part split off one posting.
struct TaxSplit {
    int Steuerkonto = 0;  // IKNr of the tax account; 0: no split
    Money Steuerbetrag;
    QString Steuertyp;  // side of the tax part
    bool applies() const { return Steuerkonto != 0; }
};

// What the rule will do for one account, worked out before anything is written.
struct PlannedPosting {
    int iknr = 0;
    int year = 0;
    QString side;
    Money onAccount;  // net under method b when the tax is split off, else gross
    TaxSplit tax;
};

// Tax T of a gross amount at p percent: A × p / (100 + p), rounded to cents, halves away from zero.
Money taxOfGross(Money gross, double percent);

// Works out the rule for gross amount `gross` on account `iknr` (side "s"/"h", tax key "0".."4")
// in bookkeeping year `year`. Throws PostingRefused when the account, the closing control of the
// year, the tax key or the tax account of the year is missing.
PlannedPosting planPosting(storage::Database& db, int year, int iknr, const QString& side, const QString& taxKey,
                           Money gross);
// Writes a planned posting: the account, the tax account, and the year's "tax posted" flag.
void applyPosting(storage::Database& db, const PlannedPosting& plan);
// Both steps.
TaxSplit postAmount(storage::Database& db, int year, int iknr, const QString& side, const QString& taxKey,
                    Money gross);

// Moves `amount` on one account without any tax: Soll or Haben, Stand in the account's normal
// direction, Saldo = |Stand|, SaldoText the side the balance stands on.
void postOnAccount(storage::Database& db, int iknr, const QString& side, Money amount);
// Takes back a tax-free posting of `amount` on `side`: the same column and Stand move back, so
// that posting followed by taking back leaves Soll, Haben, Stand, Saldo and SaldoText as before.
void takeBackOnAccount(storage::Database& db, int iknr, const QString& side, Money amount);
// The account moves of many tax-free bookings, collected and written once per account and side
// by postOnAccount: the moves of the rule add up, so the accounts end exactly as if every booking
// had been applied on its own. For runs that post thousands of bookings in one transaction; the
// caller applies the totals inside it, after the bookings they belong to were kept.
class PostingTotals {
public:
    void add(int iknr, const QString& side, Money amount);
    void add(const PostingTotals& other);
    // Posts every total through the rule and forgets them.
    void apply(storage::Database& db);
    void clear() { moves_.clear(); }
    bool empty() const { return moves_.empty(); }
    // Accounts found to exist while collecting: a run posting thousands of bookings on a few
    // accounts asks for each once. Kept across clear(); apply() refuses an account gone since.
    bool knows(int iknr) const;
    void know(int iknr);

private:
    struct Move {
        int iknr = 0;
        bool soll = false;
        Money amount;
    };
    std::vector<Move> moves_;
    std::vector<int> known_;
};

// Takes back a tax-free booking on both accounts (Konto on its side, Gegenkonto on the other) and
// deletes it; with `totals` the account moves are collected there instead. False when there is
// no booking BNr; then nothing changes.
bool takeBackBooking(storage::Database& db, int bnr, PostingTotals* totals = nullptr);

// One booking: Konto on side Buchungstyp, Gegenkonto on the other side, both with the same
// gross amount and tax key.
struct BookingInput {
    int Jahr = 0;
    int Konto = 0;       // IKNr
    int Gegenkonto = 0;  // IKNr
    Money Betrag;
    QString Buchungstyp;  // "s" / "h"
    QString Belegnr;
    QString Datum;  // dd.mm.yyyy
    QString Text;
    QString Steuerschluessel = QStringLiteral("0");
    double Prozent = 0;
    // false: the booking is stored but moves no balance (control lines of voucher groups).
    bool post = true;
};

struct BookingOutcome {
    int BNr = -1;
    TaxSplit tax;
};

// Creates the booking through the record creator and posts it by the rule. Nothing when the
// creator failed (it has shown the storage error). Throws PostingRefused before any write, and
// StorageError from a failed write; either way the caller rolls back. With `totals` the account
// moves of a tax-free booking are collected there instead of written at once.
std::optional<BookingOutcome> createBooking(storage::Database& db, storage::TFTabFunc& creators,
                                            const BookingInput& in, PostingTotals* totals = nullptr);
// Several bookings as createBooking makes each, written in one statement: for a run that books an
// invoice's lines. Nothing is written when one is refused.
std::optional<std::vector<BookingOutcome>> createBookings(storage::Database& db, storage::TFTabFunc& creators,
                                                          const std::vector<BookingInput>& in, PostingTotals* totals = nullptr);

}  // namespace plvx::bookkeeping
