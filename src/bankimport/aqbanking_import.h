#pragma once
// The statement importers of the banking library AqBanking (Debian's libaqbanking): its SWIFT
// importer reads MT940, its CSV importer a bank's CSV layout given as a profile. The library is
// started for each file in a temporary folder of its own (it keeps settings there) with its
// logging silenced, and gives back the accounts with their transactions, amounts exact.

#include "bankimport/statement_data.h"
#include "common/money.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace plvx::bankimport {

struct AqTransaction {
    QDate date, valutaDate;
    Money value;
    QString remoteName, remoteIban, remoteBic, purpose, transactionText, endToEnd, mandateId, creditorId,
        bankReference, customerReference;
    int transactionCode = 0;  // the German business code (GVC)
    Money fees;
};

struct AqAccount {
    QString iban, bankCode, accountNumber;
    std::vector<AqTransaction> transactions;
};

struct AqImport {
    std::vector<AqAccount> accounts;
    QString error;  // German; empty when the file was read
};

// Reads `text` with the importer `importer` ("swift", "csv") and the profile `profile` (the
// library's settings text, as its profile files hold it). The importers read ISO 8859-1: a
// character beyond it (a statement in the SEPA character set has none) reaches them as "?".
// The library keeps its settings in a temporary folder, but looks for settings of older versions
// in the user's home folder and leaves the empty folders ~/.aqbanking/settings* there.
AqImport importWithAqBanking(const char* importer, const QByteArray& profile, const QString& text);

// The entry of a transaction with what every format gives the same way (dates, amount, counterparty,
// remittance, references; NOTPROVIDED as no reference, texts cut to their fields). The caller adds
// what its format carries beyond that (return reason, charges). Nothing when it has no date.
std::optional<StatementEntry> entryOf(const AqTransaction& t);

}  // namespace plvx::bankimport
