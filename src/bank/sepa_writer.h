#pragma once
// The XML of one SEPA message, written from its stored rows (GROUPHEADER, PAYMENTINFO, PAYMENT):
// UTF-8, one element per line, CR LF, two blanks per depth, every value escaped as XML character data.

#include "bank/sepa_schema.h"
#include "storage/database.h"

#include <QByteArray>
#include <QStringList>

namespace plvx::bank {

struct SepaXml {
    QByteArray xml;
    int transactions = 0;
    QStringList protocol;  // one or two lines per transaction written
    bool headerFound = false;
};

// The message `messageId` of `kind`: for a direct debit the block "FRST" and then "RCUR", for a
// credit transfer its one block, each with its transactions in PaymentID order. A block that is
// missing is left out.
SepaXml buildSepaXml(storage::Database& db, const QString& messageId, SepaKind kind);

}  // namespace plvx::bank
