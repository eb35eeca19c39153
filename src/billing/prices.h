#pragma once
// Lease and area prices of the association (VEREIN.Pachtpreis1..4, Wohnpreis, Grundsteuerpreis),
// all per square metre and kept to four significant digits.

#include "storage/app_context.h"

#include <QString>
#include <array>
#include <optional>

namespace plvx::billing {

// Four significant digits, at most four decimals, halves away from zero:
// 12.34567 → 12.35, 0.123456 → 0.1235, 0.33333 → 0.3333, 123.456 → 123.5.
double roundPrice(double price);

// A price as the dialog shows it: four decimals with a comma ("0,3333").
QString priceText(double price);
// Reads a typed price ("0,3333", "12.5", "7"); empty is 0. Nothing for anything else.
std::optional<double> parsePrice(const QString& text);

struct LeasePrices {
    std::array<double, 4> Pachtpreis{};  // "Pacht 1" … "Pacht 4"
    double Wohnpreis = 0;                // "Wohnnutzungsentgelt"
    double Grundsteuerpreis = 0;         // "öffentlich rechtliche Lasten"
};

LeasePrices loadPrices(storage::Database& db);

// Rounds the six prices and posts them. Refused in display mode (information).
bool savePrices(AppContext& app, const LeasePrices& prices);

}  // namespace plvx::billing
