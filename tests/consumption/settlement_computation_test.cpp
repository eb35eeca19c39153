// The amounts of single settlements, worked out on paper.
#include "consumption/settlement_computation.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace plvx::test {
namespace {

using consumption::ComputeRefusal;
using consumption::SettlementAmounts;
using consumption::SettlementInput;
using consumption::SettlementType;

// The standard case of the examples: 10.4 at 1.50, basic fee 100 over 3 meters, 7 % tax.
SettlementInput standard() {
    // Standard input: 10.4 consumed at 1.50, a basic fee of 100 shared by 3 meters, 7 % tax, a
    // full year.
    SettlementInput in;
    in.type = SettlementType::Std;
    in.method = QStringLiteral("o");
    in.opening = 100;
    in.closing = 110.4;
    in.days = 365;
    in.price = eur("1,50");
    in.taxRate = 7;
    in.grundpreis = eur("100");
    in.meterCount = 3;
    return in;
}

// Money fields are written as text and parsed by eur, so each case reads like the paper
// calculation. Doubles are compared with EXPECT_DOUBLE_EQ, which allows a few units in the last
// place.
struct Expected {
    double Verbrauch, Anteil_Sch, VerbrSumme;
    const char *NVerbr, *Grund, *Netto, *Steuer, *Brutto, *Voraus, *Schwundpauschale, *RBetrag;
    int VerbrTage;
};

void expectAmounts(const SettlementAmounts& a, const Expected& e) {
    EXPECT_DOUBLE_EQ(a.Verbrauch, e.Verbrauch);
    EXPECT_DOUBLE_EQ(a.Anteil_Sch, e.Anteil_Sch);
    EXPECT_DOUBLE_EQ(a.VerbrSumme, e.VerbrSumme);
    EXPECT_EQ(a.NVerbrBetrag, eur(e.NVerbr));
    EXPECT_EQ(a.Grund, eur(e.Grund));
    EXPECT_EQ(a.NettoBetrag, eur(e.Netto));
    EXPECT_EQ(a.AnteilSteuer, eur(e.Steuer));
    EXPECT_EQ(a.BruttoBetrag, eur(e.Brutto));
    EXPECT_EQ(a.Voraus, eur(e.Voraus));
    EXPECT_EQ(a.Schwundpauschale, eur(e.Schwundpauschale));
    EXPECT_EQ(a.RBetrag, eur(e.RBetrag));
    EXPECT_EQ(a.VerbrTage, e.VerbrTage);
}

// The standard case: 10.4 × 1.50 = 15.60, 100 / 3 = 33.33, net 48.93, tax 3.4251 → 3.43, gross
// 52.36. RBetrag is gross + advance − credit, for example 52.36 + 26.18 = 78.54, and next year
// 52.36 + 26.18 − 26.18 = 52.36.
TEST(SettlementComputation, HandWorkedCases) {
    struct Case {
        const char* name;
        SettlementInput in;
        Expected out;
    };
    auto with = [](auto change) {
        SettlementInput in = standard();
        change(in);
        return in;
    };
    const std::vector<Case> cases{
        {"standard", standard(), {10.4, 0, 10.4, "15,60", "33,33", "48,93", "3,43", "52,36", "0", "0", "52,36", 365}},
        {"advance 50 %", with([](auto& in) { in.advancePercent = 50; }),
         {10.4, 0, 10.4, "15,60", "33,33", "48,93", "3,43", "52,36", "26,18", "0", "78,54", 365}},
        {"next year deducts the credit", with([](auto& in) { in.advancePercent = 50; in.credit = eur("26,18"); }),
         {10.4, 0, 10.4, "15,60", "33,33", "48,93", "3,43", "52,36", "26,18", "0", "52,36", 365}},
        {"flat advance wins", with([](auto& in) { in.advancePercent = 50; in.advanceFlat = eur("40"); }),
         {10.4, 0, 10.4, "15,60", "33,33", "48,93", "3,43", "52,36", "40,00", "0", "92,36", 365}},
        {"End: no advance, credit deducted", with([](auto& in) {
             // End charges no advance, only deducts the credit: 52.36 − 26.18 = 26.18.
             in.type = SettlementType::End; in.advancePercent = 50; in.credit = eur("26,18"); }),
         {10.4, 0, 10.4, "15,60", "33,33", "48,93", "3,43", "52,36", "0", "0", "26,18", 365}},
        {"no price class: price 0", with([](auto& in) { in.price.reset(); }),
         {10.4, 0, 10.4, "0", "33,33", "33,33", "2,33", "35,66", "0", "0", "35,66", 365}},
        // 10 / 200 × 20 = 1.00
        {"loss shared by consumption", with([](auto& in) {
             // Method "s" shares the loss by consumption: 10 / 200 × 20 = 1, so 11 units at 1.00
             // are billed.
             in.method = QStringLiteral("s"); in.opening = 0; in.closing = 10; in.loss = 20; in.consumptionSum = 200;
             in.price = eur("1"); in.grundpreis = Money(); in.taxRate = 0; }),
         {10, 1, 11, "11,00", "0", "11,00", "0", "11,00", "0", "0", "11,00", 365}},
        {"negative loss: no share", with([](auto& in) {
             // A negative loss gives no share rather than a deduction.
             in.method = QStringLiteral("s"); in.opening = 0; in.closing = 10; in.loss = -5; in.consumptionSum = 200;
             in.price = eur("1"); in.grundpreis = Money(); in.taxRate = 0; }),
         {10, 0, 10, "10,00", "0", "10,00", "0", "10,00", "0", "0", "10,00", 365}},
        // A loss of 10 over three meters of 10.01 each: 10.01 / 30.03 × 10 = 3.33; 13.34 × 1.50 = 20.01
        // (the rounded parts 15.02 + 5.00 would give 20.02).
        {"loss of 10 over 3 meters", with([](auto& in) {
             in.method = QStringLiteral("s"); in.opening = 0; in.closing = 10.01; in.loss = 40.03 - 30.03;
             in.consumptionSum = 30.03; in.grundpreis = Money(); in.taxRate = 0; }),
         {10.01, 3.33, 13.34, "20,01", "0", "20,01", "0", "20,01", "0", "0", "20,01", 365}},
        {"flat loss charge", with([](auto& in) {
             // The flat loss charge is added after tax, untaxed: 52.36 + 12.50 = 64.86.
             in.method = QStringLiteral("p"); in.lossChargeFlat = eur("12,50"); }),
         {10.4, 0, 10.4, "15,60", "33,33", "48,93", "3,43", "52,36", "0", "12,50", "64,86", 365}},
        // EoZ without readings: the advance comes from the gross of the basic fee alone (100 + 7 %),
        // 107.00 × 50 % = 53.50, plus a free item of 5.
        {"EoZ without readings", with([](auto& in) {
             // Here the credit of 9.99 is not deducted, and Grund stays 0, although the fee drives
             // the advance: 53.50 + 5 = 58.50.
             in.type = SettlementType::EoZ; in.withReadings = false; in.meterCount = 1; in.advancePercent = 50;
             in.credit = eur("9,99"); in.item1 = eur("5"); }),
         {0, 0, 0, "0", "0", "0", "0", "0", "53,50", "0", "58,50", 365}},
        // EmZ over 146 days: 100 / 3 × 146 / 365 = 13.3333 → 13.33; 10.4 × 1.5 = 15.60; 28.93 + 2.03 =
        // 30.96; advance 30.96 × 365 / 146 = 77.40, half of it 38.70.
        {"EmZ over 146 days", with([](auto& in) { in.type = SettlementType::EmZ; in.days = 146; in.advancePercent = 50; }),
         {10.4, 0, 10.4, "15,60", "13,33", "28,93", "2,03", "30,96", "38,70", "0", "69,66", 146}},
        // ZwV over 146 days with a flat loss charge of 36.50 and no consumption: 36.50 × 146 / 365 = 14.60.
        {"ZwV prorates the flat loss charge", with([](auto& in) {
             // The basic fee is prorated too: 73 × 146 / 365 = 29.20. The 50 % advance gives no
             // Voraus in ZwV, so RBetrag is 29.20 + 14.60 = 43.80.
             in.type = SettlementType::ZwV; in.method = QStringLiteral("p"); in.lossChargeFlat = eur("36,50");
             in.closing = 100; in.days = 146; in.grundpreis = eur("73"); in.meterCount = 1; in.taxRate = 0;
             in.advancePercent = 50; }),
         {0, 0, 0, "0", "29,20", "29,20", "0", "29,20", "0", "14,60", "43,80", 146}},
        // ZwN after a ZwV of 146 days: 219 days left; a flat advance of 100 gives 100 × 219 / 365 = 60.00.
        {"ZwN prorates a flat advance", with([](auto& in) {
             // ZwN charges only the rest of the advance; VerbrTage is 365 − 146 = 219, and neither
             // consumption nor the basic fee is billed.
             in.type = SettlementType::ZwN; in.days = 146; in.predecessorDays = 146; in.advanceFlat = eur("100"); }),
         {0, 0, 0, "0", "0", "0", "0", "0", "60,00", "0", "60,00", 219}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = consumption::computeSettlement(c.in);
        // Checking the alternative first keeps std::get from throwing std::bad_variant_access.
        ASSERT_TRUE(std::holds_alternative<SettlementAmounts>(result));
        expectAmounts(std::get<SettlementAmounts>(result), c.out);
    }
}

// Each input makes one division impossible, and the matching refusal is expected instead of
// amounts.
TEST(SettlementComputation, DivisionsWithoutResultAreRefused) {
    SettlementInput noMeters = standard();
    // No meters on the main meter leaves nothing to share the basic fee by.
    noMeters.meterCount = 0;
    SettlementInput zeroSum = standard();
    // standard() never sets consumptionSum, and method "s" divides the loss by it.
    zeroSum.method = QStringLiteral("s");
    SettlementInput emzZeroDays = standard();
    emzZeroDays.type = SettlementType::EmZ;
    emzZeroDays.days = 0;
    // EmZ scales the advance by 365 / days, as in 30.96 × 365 / 146, so zero days cannot be used.
    emzZeroDays.advancePercent = 50;
    SettlementInput zwnZeroDays = standard();
    zwnZeroDays.type = SettlementType::ZwN;
    zwnZeroDays.withReadings = false;
    // With standard()'s other inputs unchanged, this ZwN has no days to prorate the advance over
    // and is refused with ZeroDays.
    zwnZeroDays.advancePercent = 50;
    const std::vector<std::pair<SettlementInput, ComputeRefusal>> cases{
        {noMeters, ComputeRefusal::NoMetersOnMainMeter},
        {zeroSum, ComputeRefusal::ZeroConsumptionSum},
        {emzZeroDays, ComputeRefusal::ZeroDays},
        {zwnZeroDays, ComputeRefusal::ZeroDays},
    };
    for (const auto& [in, refusal] : cases) {
        const auto result = consumption::computeSettlement(in);
        ASSERT_TRUE(std::holds_alternative<ComputeRefusal>(result));
        EXPECT_EQ(std::get<ComputeRefusal>(result), refusal);
    }
}

}  // namespace
}  // namespace plvx::test
