#pragma once
// Closing the billing year ("Rg Abschliessen", dialog "Jahresrechnung abschliessen"): after the
// backup and the questions, the billing year change makes Y + 1 the billing year.

#include "storage/app_context.h"

#include <QString>

namespace plvx::yearly {

inline constexpr const char* kClosingBackup = " - vor Abschluß";

// Before the dialog: the backup (made even when the user then answers No) and the questions for a
// missing direct-debit or credit-transfer file. False when the closing must not go on.
[[nodiscard]] bool prepareBillingClose(AppContext& app);

// "Abschluss der Jahresrechnung für <Y>"
QString closingButtonCaption(int year);

// The dialog's button: refused while the billing year is ahead of the calendar year or while an
// invoice of the year is not posted; the warning and, without invoices, the question; then the
// billing year change to Y + 1. True when the year was closed.
[[nodiscard]] bool closeBillingYear(AppContext& app);

}  // namespace plvx::yearly
