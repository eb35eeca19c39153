#include "consumption/settlement_computation.h"

#include "common/texts.h"

#include <algorithm>
#include <cmath>

namespace plvx::consumption {

namespace {

constexpr int kYearDays = 365;

Money cents(Money m) { return m.roundedToCents(); }
double round2(double value) { return roundToDecimals(value, 2); }

// value × factor / divisor held to four decimals. A factor with at most two decimals (a rate such
// as 7 or 7,5 %, a quantity rounded to 0,01) is multiplied in integers, which gives what
// Money::times gives through the product's decimal text, without the text: the batch computes
// this for every meter. Any other factor goes through Money::times.
Money timesOver(Money value, double factor, std::int64_t divisor) {
    const double hundredths = factor * 100;
    const double whole = std::round(hundredths);
    if (std::fabs(hundredths - whole) < 1e-6 && std::fabs(whole) < 1e12)
        return value.mulDiv(std::llround(whole), 100 * divisor);
    return value.times(factor / double(divisor));
}

// value × percent / 100, held to four decimals, then to cents.
Money percentOf(Money value, double percent) { return cents(timesOver(value, percent, 100)); }

}  // namespace

Money invoiceAmount(Money brutto, Money voraus, Money guthaben, Money lossCharge, Money item1, Money item2) {
    return cents(brutto + voraus - guthaben + lossCharge + item1 + item2);
}

std::variant<SettlementAmounts, ComputeRefusal> computeSettlement(const SettlementInput& in) {
    const SettlementType t = in.type;
    const bool interim = isInterim(t);
    SettlementAmounts a;

    // Consumption, loss share and the flat loss charge.
    if (in.withReadings) {
        a.Verbrauch = round2(in.closing - in.opening);
        if (!interim && in.method == u"s") {
            if (in.consumptionSum == 0) return ComputeRefusal::ZeroConsumptionSum;
            a.Schwund = in.loss;
            a.Anteil_Sch = in.loss > 0 ? round2(a.Verbrauch / in.consumptionSum * in.loss) : 0;
        }
        if (in.method == u"p") a.Schwundpauschale = in.lossChargeFlat;
    }
    a.VerbrTage = (t == SettlementType::EmZ || interim) ? (in.withReadings ? in.days : 0) : kYearDays;
    // A part of a year carries its part of the flat loss charge, like its part of the basic fee.
    if (a.VerbrTage != kYearDays && !a.Schwundpauschale.isZero())
        a.Schwundpauschale = cents(a.Schwundpauschale.mulDiv(a.VerbrTage, kYearDays));

    a.Preis = in.price.value_or(Money());
    // Verbrauch is rounded already; rounding it again would change nothing.
    a.VerbrSumme = a.Anteil_Sch == 0 ? a.Verbrauch : round2(a.Verbrauch + a.Anteil_Sch);
    a.NVerbrBetrag = cents(timesOver(a.Preis, a.VerbrSumme, 1));

    if (in.meterCount <= 0) return ComputeRefusal::NoMetersOnMainMeter;
    a.Grund = a.VerbrTage == kYearDays ? cents(in.grundpreis.mulDiv(1, in.meterCount))
                                       : cents(in.grundpreis.mulDiv(a.VerbrTage, std::int64_t(in.meterCount) * kYearDays));
    a.NettoBetrag = a.NVerbrBetrag + a.Grund;
    a.ProzentS = in.taxRate;
    a.AnteilSteuer = percentOf(a.NettoBetrag, a.ProzentS);
    a.BruttoBetrag = a.NettoBetrag + a.AnteilSteuer;

    // Advance for the next period.
    const int interimDays = a.VerbrTage;
    if (t == SettlementType::ZwN) a.VerbrTage = std::max(0, kYearDays - in.predecessorDays);
    const bool noAdvance = t == SettlementType::End || t == SettlementType::ZwV;
    if (noAdvance) {
        a.Voraus = Money();
    } else if (!in.advanceFlat.isZero()) {
        // The rest of the year after a change of tenant pays its part of the flat advance.
        a.Voraus = t == SettlementType::ZwN
                       ? std::min(in.advanceFlat, cents(in.advanceFlat.mulDiv(a.VerbrTage, kYearDays)))
                       : in.advanceFlat;
    } else if (in.advancePercent != 0) {
        Money base = a.BruttoBetrag;
        if (t == SettlementType::EmZ) {
            if (a.VerbrTage == 0) return ComputeRefusal::ZeroDays;
            base = base.mulDiv(kYearDays, a.VerbrTage);
        } else if (t == SettlementType::ZwN) {
            if (interimDays == 0) return ComputeRefusal::ZeroDays;
            base = base.mulDiv(a.VerbrTage, interimDays);
        }
        a.Voraus = percentOf(base, in.advancePercent);
    }

    a.Guthaben = in.credit;
    a.RBetrag = invoiceAmount(a.BruttoBetrag, a.Voraus, a.Guthaben, a.Schwundpauschale, in.item1, in.item2);

    // The first settlement of a new tenant without interim reading and the advance of the new
    // tenant after an interim reading charge only the advance and the free items.
    if (t == SettlementType::EoZ || t == SettlementType::ZwN) {
        a.Verbrauch = a.Schwund = a.Anteil_Sch = a.VerbrSumme = 0;
        a.Preis = a.NVerbrBetrag = a.Grund = a.NettoBetrag = Money();
        a.ProzentS = 0;
        a.AnteilSteuer = a.BruttoBetrag = a.Guthaben = a.Schwundpauschale = Money();
        a.RBetrag = cents(a.Voraus + in.item1 + in.item2);
    }
    return a;
}

}  // namespace plvx::consumption
