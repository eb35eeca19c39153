#pragma once
// The two VAT rates ("Steuersatz 1", "Steuersatz 2"): each serves one output-VAT and one
// input-VAT key and appears in the names of the tax accounts of both closing methods.

#include "storage/app_context.h"

#include <QString>

namespace plvx::bookkeeping {

struct TaxRateTexts {
    QString rate1;  // the rate of the first key of class 1, without decimals ("19")
    QString rate2;
};

TaxRateTexts currentTaxRates(storage::Database& db);

// The percentage of a tax key ("1" → 19); 0 for key "0" and for a key that is not there.
double taxRateOfKey(storage::Database& db, const QString& key);

// "OK" of the tax-rate dialog. Each field holds at most two digits; an empty or other field is
// refused with a message and nothing is written. A changed rate goes to both keys of its class
// and renames the four tax accounts of the class ("Bilanz Mehrwert 19%" …). Accounts already
// opened and bookings already made keep their names and rates.
bool saveTaxRates(AppContext& app, const QString& rate1, const QString& rate2);

}  // namespace plvx::bookkeeping
