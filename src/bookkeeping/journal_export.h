#pragma once
// The bookings of a year as a plain-text journal that `ledger` reads: one transaction per
// posted booking with its account, counter account and tax posting, so that the books can be
// checked by an independent program. Accounts are named "KNr Bezeichnung"; debit is positive.

#include "storage/database.h"

#include <QString>

namespace plvx::bookkeeping {

// The journal text of the year's posted bookings, in booking order.
QString ledgerJournal(storage::Database& db, int year);

// Writes the journal to `file` (UTF-8) and returns the number of transactions. Throws FileError
// when the file cannot be written.
int writeLedgerJournal(storage::Database& db, int year, const QString& file);

// An amount as ledger reads it: "-1234.50", up to four decimals, at least two.
QString ledgerAmount(Money amount);

}  // namespace plvx::bookkeeping
