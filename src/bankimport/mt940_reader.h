#pragma once
// SWIFT MT940 statements as German banks fill them (field :86: structured with ?-subfields and the
// SEPA tags EREF+, KREF+, MREF+, SVWZ+). The transactions are read by AqBanking's SWIFT importer;
// what it does not hand back (the statement's reference :20:/:28C:, the account :25: as bank code
// and account number, and the return reason in ?34) is read here from the same text. A file may
// hold the statements of several days of one account; they are read as one.

#include "bankimport/statement_data.h"

#include <QByteArray>

namespace plvx::bankimport {

bool looksLikeMt940(const QByteArray& bytes);
ReadResult readMt940(const QByteArray& bytes);

// The German IBAN of a bank code and account number (DE, check digits, 8 + 10 digits); empty
// when they are no such numbers.
QString germanIban(const QString& bankCode, const QString& accountNumber);

}  // namespace plvx::bankimport
