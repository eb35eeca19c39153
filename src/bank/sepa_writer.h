#pragma once
// The XML of one SEPA message, written from its rows (GROUPHEADER, PAYMENTINFO, PAYMENT) as they
// are stored: UTF-8, one element per line, CR LF, two blanks per depth, every value escaped as XML
// character data.

#include "bank/sepa_schema.h"
#include "storage/database.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace plvx::bank {

struct SepaXml {
    QByteArray xml;
    int transactions = 0;
    QStringList protocol;  // one or two lines per transaction written
    bool headerFound = false;
};

// The transactions of one block, each row with the values as the table PAYMENT stores them
// (texts cut to their width, amounts in ten-thousandths, dates as ISO text, flags as 0/1), in the
// order of `columns`; the rows in PaymentID order.
struct SepaPayments {
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
};

// A message as it is written: its group header, its blocks (a direct debit's "FRST" before its
// "RCUR", a credit transfer's one block) and each block's transactions.
struct SepaMessage {
    storage::Row header;
    std::vector<storage::Row> blocks;
    std::vector<SepaPayments> payments;  // one per block
};

// The header and blocks of the message `messageId` of `kind` as stored, without their
// transactions; nothing when the message has no header. A block that is missing is left out.
std::optional<SepaMessage> readSepaHeader(storage::Database& db, const QString& messageId, SepaKind kind);

// Puts stored transactions of a message in the order they are written: by the number their
// PaymentID starts with, then by PaymentID.
void sortByPaymentId(SepaPayments& payments);

// The XML of a message.
SepaXml writeSepaXml(const SepaMessage& message, SepaKind kind);

// The message `messageId` of `kind` read from its stored rows and written as XML.
SepaXml buildSepaXml(storage::Database& db, const QString& messageId, SepaKind kind);

}  // namespace plvx::bank
