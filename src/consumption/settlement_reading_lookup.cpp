/*
 * Chooses which stored readings open and close a settlement of each type, asking a ReadingLookup
 * that either queries per call or answers from its preloaded map. EmZ runs from the interim
 * reading to Zaehler2's annual one, ZwV and ZwN from Zaehler1's annual one to the interim reading,
 * and every other type from annual to annual.
 */
#include "consumption/settlement_reading_lookup.h"

namespace plvx::consumption {

ReadingPair readingsFor(ReadingLookup& readings, int izn, SettlementType t, const SettlementPeriod& p) {
    ReadingPair pair;
    // The interim reading is sought in Zaehler2's year first, then in Zaehler1's.
    auto interimReading = [&] {
        auto z = readings.find(izn, p.Zaehler2, kInterimReading);
        return z ? z : readings.find(izn, p.Zaehler1, kInterimReading);
    };
    if (t == SettlementType::EmZ) {
        pair.opening = interimReading();
        pair.closing = readings.find(izn, p.Zaehler2, kAnnualReading);
        if (!pair.opening) pair.missingYear = p.Zaehler2;
        else if (!pair.closing) pair.missingYear = p.Zaehler2;
    } else if (isInterim(t)) {
        pair.opening = readings.find(izn, p.Zaehler1, kAnnualReading);
        pair.closing = interimReading();
        if (!pair.opening) pair.missingYear = p.Zaehler1;
        else if (!pair.closing) pair.missingYear = p.Zaehler2;
    } else {
        pair.opening = readings.find(izn, p.Zaehler1, kAnnualReading);
        pair.closing = readings.find(izn, p.Zaehler2, kAnnualReading);
        if (!pair.opening) pair.missingYear = p.Zaehler1;
        else if (!pair.closing) pair.missingYear = p.Zaehler2;
    }
    return pair;
}

}  // namespace plvx::consumption
