/*
 * Rounds, shows, reads, loads and saves the six per-square-metre prices kept in VEREIN. savePrices
 * rounds each price with roundPrice, checks it against kLargestAreaPrice and zero, and writes all
 * six through writeVereinFields only when every one passes. loadPrices returns zeros when VEREIN
 * has no row.
 */
#include "billing/prices.h"

#include "billing/billing_year.h"
#include "billing/verein_fields.h"
#include "common/interaction.h"
#include "common/texts.h"
#include "masterdata/gardens.h"

#include <cmath>

namespace plvx::billing {

double roundPrice(double price) {
    // NaN, infinities and zero are returned unchanged, because log10 below needs a finite nonzero
    // value.
    if (!std::isfinite(price) || price == 0.0) return price;
    // The digits before the decimal point of the value as it reads with 15 significant digits,
    // so that 9.99996 counts as one digit and rounds up to 10.00.
    const double plain = roundToDecimals(price, 14);
    // 123.456 gives floor(2.09) + 1 = 3 digits and 1 decimal; 0.123456 gives floor(-0.91) + 1 = 0
    // and 4 decimals; 0.0123456 gives -1, and 5 decimals are capped to 4.
    const int before = int(std::floor(std::log10(std::fabs(plain)))) + 1;
    const int decimals = std::min(4, 4 - before);
    if (decimals >= 0) return roundToDecimals(plain, decimals);
    const double scale = std::pow(10.0, -decimals);
    // Above four digits the value is rounded to whole multiples of a power of ten: 123456 has 6
    // digits, so the scale is 100 and the result is 1235 × 100 = 123500.
    return roundToDecimals(plain / scale, 0) * scale;
}

QString priceText(double price) { return QString::number(price, 'f', 4).replace(u'.', u','); }

std::optional<double> parsePrice(const QString& text) {
    // Blank or whitespace-only text counts as 0 before any parsing.
    if (text.trimmed().isEmpty()) return 0.0;
    return masterdata::parseArea(text);
}

LeasePrices loadPrices(storage::Database& db) {
    LeasePrices p;
    const auto r = db.selectOne(QStringLiteral(
        "SELECT Pachtpreis1, Pachtpreis2, Pachtpreis3, Pachtpreis4, Wohnpreis, Grundsteuerpreis FROM VEREIN LIMIT 1"));
    if (!r) return p;
    for (int i = 0; i < 4; ++i) p.Pachtpreis[size_t(i)] = r->real(QStringLiteral("Pachtpreis%1").arg(i + 1));
    p.Wohnpreis = r->real(QStringLiteral("Wohnpreis"));
    p.Grundsteuerpreis = r->real(QStringLiteral("Grundsteuerpreis"));
    return p;
}

bool savePrices(AppContext& app, const LeasePrices& prices) {
    // Refused before any rounding or check.
    if (refusedInDisplayMode(app)) return false;
    const std::array<double, 6> rounded{roundPrice(prices.Pachtpreis[0]), roundPrice(prices.Pachtpreis[1]),
                                        roundPrice(prices.Pachtpreis[2]), roundPrice(prices.Pachtpreis[3]),
                                        roundPrice(prices.Wohnpreis),      roundPrice(prices.Grundsteuerpreis)};
    const QStringList labels = priceLabels();
    for (size_t i = 0; i < rounded.size(); ++i) {
        // An unbounded price per square metre turns every lease line into nonsense or beyond
        // what an invoice can hold.
        QString problem;
        // Written as a negation so that NaN, for which every comparison is false, also fails.
        if (!(rounded[i] <= kLargestAreaPrice))
            problem = QStringLiteral("Der Preis darf höchstens 9.999 € je m² betragen.");
        else if (rounded[i] < 0)
            problem = QStringLiteral("Der Preis darf nicht negativ sein!");
        // The first failing price stops the save, and nothing is written.
        if (!problem.isEmpty()) {
            app.ui.error(labels.at(qsizetype(i)) + QStringLiteral(": ") + problem);
            return false;
        }
    }
    storage::Values v;
    // The rounded values are stored, not the typed ones.
    for (int i = 0; i < 4; ++i) v.emplace_back(QStringLiteral("Pachtpreis%1").arg(i + 1), rounded[size_t(i)]);
    v.emplace_back(QStringLiteral("Wohnpreis"), rounded[4]);
    v.emplace_back(QStringLiteral("Grundsteuerpreis"), rounded[5]);
    return writeVereinFields(app, v);
}

QStringList priceLabels() {
    return {QStringLiteral("Pacht 1"), QStringLiteral("Pacht 2"), QStringLiteral("Pacht 3"), QStringLiteral("Pacht 4"),
            QStringLiteral("Wohnnutzungsentgelt"), QStringLiteral("öffentlich rechtliche Lasten")};
}

}  // namespace plvx::billing
