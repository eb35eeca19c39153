#pragma once
// A statement written as a camt.053 day statement (version .001.02), as a German bank sends it:
// the account, the period, the balances when there are any, and each entry with its one
// transaction (counterparty, account, remittance, creditor reference, end-to-end id). Batches
// with several transactions and returned debits are not written: nothing here needs them.
// readCamt reads what this writes back to the same statement.

#include "bankimport/statement_data.h"

#include <QByteArray>
#include <QDateTime>

namespace plvx::bankimport {

// `created`: when the bank made the file (its header and the statement carry it).
QByteArray camt053Document(const ParsedStatement& statement, const QDateTime& created);

}  // namespace plvx::bankimport
