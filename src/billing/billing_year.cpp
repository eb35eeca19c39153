/*
 * Each function reads the program status row afresh, then derives the billing year, the display
 * mode or the currency from it.
 */
#include "billing/billing_year.h"

#include "common/interaction.h"
#include "common/money.h"
#include "storage/program_status.h"

namespace plvx::billing {

int billingYear(storage::Database& db) {
    const auto status = storage::readProgramStatus(db);
    // Without a status row the year is 0, and billingCurrency then passes that 0 to currencyUnit.
    return status ? status->Jahresrechnung : 0;
}

bool billingDisplayMode(storage::Database& db) {
    const auto status = storage::readProgramStatus(db);
    return status && status->invoicesCreated();
}

QString billingCurrency(storage::Database& db) { return currencyUnit(billingYear(db)); }

bool refusedInDisplayMode(AppContext& app) {
    if (!billingDisplayMode(app.db)) return false;
    app.ui.information(storage::displayModeText());
    return true;
}

}  // namespace plvx::billing
