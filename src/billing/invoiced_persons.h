#pragma once
// Who receives an annual invoice: PERSON.Rechnung, rewritten by the invoice run and by the checks
// that look at the invoiced persons (bank-data check, mandate list).

#include "storage/database.h"

#include <QString>
#include <vector>

namespace plvx::billing {

// TRUE for every person, then FALSE for deleted persons, for non-members other than applicants
// (fee key "b"), and for partners (fee key "e") with nothing of their own to pay: no individual
// amount, tenancy, levy, insurance or community work. Inside the caller's transaction.
void markInvoicedPersons(storage::Database& db);

// Persons not deleted and marked for invoicing.
int invoicedPersonCount(storage::Database& db);

// Whether a PERSON.Zahlungsartschluessel routes an invoice: l (direct debit), u (transfer) or
// b (cash). Anything else (empty) reaches no SEPA file, payment code or print filter.
bool isPaymentType(const QString& key);

struct PersonWithoutPaymentType {
    int PNr = 0;
    QString Name, Vorname;
};
// The persons whose invoice of `year` is not 0 while they have no payment type, in name order.
std::vector<PersonWithoutPaymentType> invoicesWithoutPaymentType(storage::Database& db, int year);

}  // namespace plvx::billing
