#pragma once
// Taking back the annual invoice run ("Zurücknehmen"): every posting and every invoice of the
// billing year go, or none. The year's state only ever moves between Y−1 and Y.

#include "storage/app_context.h"

#include <QString>

namespace plvx::billing {

// A collective payment (direct-debit or credit-transfer file) of the year exists: its error text,
// else empty.
QString collectivePaymentRefusal(storage::Database& db, int year);

// "Zurücknehmen" for the billing year, with its refusals and the question. True when the
// invoices of the year are gone and JErstellung is Y − 1; false after the message, and then
// nothing changed.
[[nodiscard]] bool takeBackInvoiceRun(AppContext& app);

}  // namespace plvx::billing
