#pragma once
// Who receives an annual invoice: PERSON.Rechnung, rewritten by the invoice run and by the checks
// that look at the invoiced persons (bank-data check, mandate list).

#include "storage/database.h"

namespace plvx::billing {

// TRUE for every person, then FALSE for deleted persons, for non-members other than applicants
// (fee key "b"), and for partners (fee key "e") with nothing of their own to pay: no individual
// amount, tenancy, levy, insurance or community work. Inside the caller's transaction.
void markInvoicedPersons(storage::Database& db);

// Persons not deleted and marked for invoicing.
int invoicedPersonCount(storage::Database& db);

}  // namespace plvx::billing
