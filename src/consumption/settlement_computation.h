#pragma once
// The amounts of one settlement, computed from its readings, the main meter's terms, the kind's
// price and tax and the meter's credit. Pure arithmetic: no table is read here.
//
// Rounding: a money value computed from others is first held to four decimals and then rounded
// to cents, halves away from zero; consumptions and loss shares are rounded to two decimals.
// Proration is by days of 365.

#include "common/money.h"
#include "consumption/settlement_types.h"

#include <QString>
#include <optional>
#include <variant>

namespace plvx::consumption {

struct SettlementInput {
    SettlementType type = SettlementType::Std;
    QString method;              // Abrechnungsverfahren: "-", "o", "p", "s"
    bool withReadings = true;    // both readings found (EoZ and ZwN go on without)
    double opening = 0;          // Stand of the opening reading
    double closing = 0;          // Stand of the closing reading
    int days = 0;                // whole days between the two reading dates
    std::optional<Money> price;  // unit price of the meter's price class; none: 0
    double taxRate = 0;          // Mehrwertsteuersatz
    // The main meter.
    Money grundpreis;
    int meterCount = 0;          // Anzahl_Zaehler
    double loss = 0;             // Schwund
    double consumptionSum = 0;   // Summenverbrauch
    double advancePercent = 0;   // VorausProzent
    Money advanceFlat;           // VorausPauschale
    Money lossChargeFlat;        // SchwundPauschale
    // The meter.
    Money credit;                // Guthaben
    Money item1, item2;          // BetragInd1, BetragInd2
    // ZwN: the days of the predecessor's interim settlement (its VerbrTage).
    int predecessorDays = 0;
};

struct SettlementAmounts {
    int VerbrTage = 0;
    double Verbrauch = 0, Schwund = 0, Anteil_Sch = 0, VerbrSumme = 0;
    Money Grund, Preis, NVerbrBetrag, NettoBetrag;
    double ProzentS = 0;
    Money AnteilSteuer, BruttoBetrag, Voraus, Guthaben, Schwundpauschale, RBetrag;
};

// Why a settlement cannot be computed: a division that has no defined result.
enum class ComputeRefusal {
    NoMetersOnMainMeter,  // Anzahl_Zaehler = 0: no share of the basic fee
    ZeroDays,             // EmZ or ZwN over 0 days: no advance extrapolated to a year
    ZeroConsumptionSum,   // method "s" with Summenverbrauch = 0
};

std::variant<SettlementAmounts, ComputeRefusal> computeSettlement(const SettlementInput& in);

// RBetrag = Brutto + Voraus − Guthaben + Schwundpauschale + free items, rounded to cents (also
// after the advance or the flat loss charge was edited).
Money invoiceAmount(Money brutto, Money voraus, Money guthaben, Money lossCharge, Money item1, Money item2);

}  // namespace plvx::consumption
