#pragma once
// Lease and area prices of the association (VEREIN.Pachtpreis1..4, Wohnpreis, Grundsteuerpreis),
// all per square metre and kept to four significant digits.

#include "storage/app_context.h"

#include <QString>
#include <QStringList>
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

// The six prices as the dialog names them: "Pacht 1" … "Pacht 4", "Wohnnutzungsentgelt",
// "öffentlich rechtliche Lasten".
QStringList priceLabels();

// The largest price per square metre: 9.999 € (the largest of four significant digits below
// 10.000). Times the area of any garden it gives a line far inside the money type.
inline constexpr double kLargestAreaPrice = 9999.0;

// Rounds the six prices and posts them. Refused in display mode (information), and with an error
// naming the price for one that rounds beyond kLargestAreaPrice or below 0.
bool savePrices(AppContext& app, const LeasePrices& prices);

}  // namespace plvx::billing
