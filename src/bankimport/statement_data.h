#pragma once
// A bank statement as a reader gives it, whatever file it came from (camt.053, camt.052, MT940,
// the bank's CSV): the account, the statement's identity and its entries with the references the
// bank sent back. Nothing here is stored yet; statement_store.h writes it.

#include "common/money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace plvx::bankimport {

// One transaction an entry lists: a batch credit lists every collection of the file it booked.
struct EntryDetail {
    QString endToEndId;
    Money amount;  // positive; what the bank booked for this transaction
    QString name;  // the counterparty
    QString iban;
    QString returnReason;  // ISO code of a returned transaction
};

// One entry of the statement: one amount booked on the account.
struct StatementEntry {
    QDate bookingDate;
    QDate valueDate;
    Money amount;            // + credit, − debit
    bool reversal = false;   // the bank marked it as the reversal of an earlier entry
    QString name;            // the counterparty (payer of a credit, payee of a debit)
    QString iban;
    QString bic;
    QString remittance;      // unstructured remittance, lines joined with a blank
    QString bookingText;     // the bank's text for the kind of entry
    QString transactionCode; // the bank's code of the kind of entry (domain/family/sub, or the GVC)
    QString endToEndId;      // empty for NOTPROVIDED
    QString creditorReference;  // structured creditor reference (RF…)
    QString mandateId;
    QString creditorId;
    QString bankReference;   // the bank's own reference of the entry
    // A batch: the message id and payment-information id of the file it books, and how many
    // transactions it holds.
    QString messageId;
    QString paymentInfoId;
    int batchCount = 0;
    // A returned debit: the reason (ISO code, e.g. AC04), the bank's charges and the amount of the
    // original collection, where the bank tells them.
    QString returnReason;
    Money charges;
    Money originalAmount;
    std::vector<EntryDetail> details;  // more than one: a batch with its transactions

    bool isCredit() const { return !amount.isNegative(); }
    // The entry is a returned direct debit (or a returned transfer).
    bool isReturn() const { return !returnReason.isEmpty(); }
};

enum class StatementFormat { Camt053, Camt052, Mt940, Csv };
QString formatName(StatementFormat f);

struct ParsedStatement {
    StatementFormat format = StatementFormat::Camt053;
    QString id;            // the statement's identity as the bank gives it
    QString sequence;      // its number as printed (electronic sequence, :28C:)
    QString accountIban;
    QDate from, to;        // the period (or the range of the booking dates)
    bool hasBalances = false;
    Money openingBalance, closingBalance;
    std::vector<StatementEntry> entries;

    // Widens the period to the booking dates of the entries (a file may name none).
    void spanEntries() {
        for (const StatementEntry& e : entries) {
            if (!from.isValid() || e.bookingDate < from) from = e.bookingDate;
            if (!to.isValid() || e.bookingDate > to) to = e.bookingDate;
        }
    }
};

// What a reader returns: the statement, or the German reason why the file cannot be read.
struct ReadResult {
    std::optional<ParsedStatement> statement;
    QString error;

    static ReadResult failed(const QString& why) { return {std::nullopt, why}; }
};

// The largest statement file read: a year of a busy account is a few megabytes.
inline constexpr qint64 kMaxStatementBytes = 32 * 1024 * 1024;
// The most entries one statement may hold.
inline constexpr int kMaxStatementEntries = 100000;

}  // namespace plvx::bankimport
