#pragma once
// The billing year every dialog of the annual billing works on, its display mode and its
// currency, and the block size of the mass runs.

#include "storage/app_context.h"
#include "storage/database.h"

#include <QString>

namespace plvx::billing {

// PROGRAMMSTATUS.Jahresrechnung; 0 before the database is initialised.
int billingYear(storage::Database& db);

// The invoices of the billing year exist and the year is not closed (JErstellung = Jahresrechnung).
bool billingDisplayMode(storage::Database& db);

// "DM" for billing years before 2002, else "€".
QString billingCurrency(storage::Database& db);

// In display mode: shows "Anzeigemodus: Jahresrechnungen erstellt, aber noch nicht
// abgeschlossen. " and returns true, so that the caller changes nothing.
bool refusedInDisplayMode(AppContext& app);

// Mass runs commit after every n/10 rows; 0 means only at the end.
inline int commitBlock(int n) { return n / 10; }

}  // namespace plvx::billing
