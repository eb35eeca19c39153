#pragma once
// What makes an entry of a statement the same entry when it comes again, in the next file of the
// same format or in another format of the same day (a camt.052 report, then the day's camt.053 or
// MT940): the account, the booking date, the amount, the counterparty's IBAN, the end-to-end id
// and the remittance as letters and digits only (formats break and space it differently).

#include "bankimport/statement_data.h"

#include <QString>

namespace plvx::bankimport {

QString entryKey(const QString& accountIban, const StatementEntry& e);

}  // namespace plvx::bankimport
