#pragma once
// The settings row of a kind (VERBRAUCHSABRECHNUNG: settlement method, prices, tax, whether the
// amounts go into the annual invoice, invoice text) and the settlement period of a billing year
// (WZEITRAUM / SZEITRAUM). The method and the period change only while the year has no
// settlement.

#include "common/money.h"
#include "consumption/meter_kind.h"
#include "storage/app_context.h"
#include "storage/database.h"

#include <array>
#include <optional>

namespace plvx::consumption {

// Abrechnungsverfahren.
inline const QString kMethodNone = QStringLiteral("-");         // "keine Zählerabrechnung"
inline const QString kMethodMeter = QStringLiteral("o");        // "Zählerabrechnung"
inline const QString kMethodFlatLoss = QStringLiteral("p");     // "… mit Schwundpauschale"
inline const QString kMethodSharedLoss = QStringLiteral("s");   // "… mit verbrauchsabhängiger Aufteilung …"

struct KindSettings {
    QString Kennzeichen;
    QString Bezeichnung;
    QString Einheit;
    QString Abrechnungsverfahren;
    double Mehrwertsteuersatz = 0;
    std::array<Money, 5> VPreis{};  // VPreis1 … VPreis5
    bool Jahresrechnung = false;
    QString Rechnungstext;

    // The unit price of a price class 1..5; nothing for any other class.
    std::optional<Money> price(int priceClass) const;
};

KindSettings loadSettings(storage::Database& db, MeterKind kind);

// "Preise": prices 1..5, tax rate, Jahresrechnung and the invoice text. Method and kind letter
// are not changed here. A negative price or tax rate is refused with information, as is a price
// beyond 9.999,9999 € (kLargestUnitPrice) or a tax rate above 100 %.
[[nodiscard]] bool saveSettings(AppContext& app, MeterKind kind, const KindSettings& settings);

// The price as the price-class choice shows it: shortest decimal text with a comma, at least two
// decimals, then " €" (1.45 → "1,45 €", 2 → "2,00 €", 1.4525 → "1,4525 €").
QString priceClassText(Money price);

struct SettlementPeriod {
    int AbrJahr = 0;
    int Zaehler1 = 0;  // year of the annual reading that opens the period
    int Zaehler2 = 0;  // year of the annual reading that closes the period
};

std::optional<SettlementPeriod> loadPeriod(storage::Database& db, MeterKind kind, int billingYear);
// The period of the billing year, created as (J − 2, J − 1) when it is missing.
SettlementPeriod ensurePeriod(storage::Database& db, MeterKind kind, int billingYear);

// Whether the billing year has any settlement of the kind.
bool yearHasSettlements(storage::Database& db, MeterKind kind, int billingYear);
// "Abrechnungsverfahren: Zählerabrechnung" and its siblings for the methods o, s and p.
QString methodInformation(const QString& method);

enum class PeriodChoice { PreviousYear, CurrentYear };  // (J − 2, J − 1) or (J − 1, J)

// "Rg-Art": sets the method and the period of the billing year. Refused (with the information of
// methodInformation) when the year has settlements, and for an unknown method letter.
[[nodiscard]] bool setMethodAndPeriod(AppContext& app, MeterKind kind, const QString& method,
                                      PeriodChoice period);

// The billing year (PROGRAMMSTATUS.Jahresrechnung); 0 without a status row.
int billingYear(storage::Database& db);

}  // namespace plvx::consumption
