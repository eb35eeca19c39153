#include "common/interaction.h"
#include "common/money.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace plvx;

namespace {

Money cents(std::int64_t c) { return Money::fromCents(c); }

TEST(Money, PriceTimesAreaRoundsTheDecimalProductToCents) {
    // 250 m² at 0.0225 €/m² = 5.625 €, a half cent: away from zero.
    EXPECT_EQ(Money::fromDouble(250 * 0.0225).roundedToCents(), cents(563));
    // 1.5 × 103.33 = 154.995, just below the half in binary.
    EXPECT_EQ(cents(10333).times(1.5).roundedToCents(), cents(15500));
    EXPECT_EQ(Money::fromDouble(-5.625).roundedToCents(), cents(-563));
    EXPECT_EQ(Money::fromDouble(0.00005), Money::fromUnits(1));
}

TEST(Money, TaxShareOfAGrossAmount) {
    // share = A × p / (100 + p)
    EXPECT_EQ(cents(9).mulDiv(20, 120), Money::fromUnits(150));
    EXPECT_EQ(cents(9).mulDiv(20, 120).roundedToCents(), cents(2));    // 0.015 → 0.02
    EXPECT_EQ(cents(15).mulDiv(20, 120).roundedToCents(), cents(3));   // 0.025 → 0.03
    EXPECT_EQ(cents(119).mulDiv(19, 119).roundedToCents(), cents(19)); // 1.19 at 19 %
    EXPECT_EQ(cents(-15).mulDiv(20, 120).roundedToCents(), cents(-3));
    EXPECT_EQ(cents(1).mulDiv(1, -3), Money::fromUnits(-33));
}

TEST(Money, RoundingToFewerDecimals) {
    EXPECT_EQ(Money::fromUnits(12345).rounded(3), Money::fromUnits(12350));
    EXPECT_EQ(Money::fromUnits(12345).rounded(0), Money::fromUnits(10000));
    EXPECT_EQ(Money::fromUnits(15000).rounded(0), Money::fromUnits(20000));
    EXPECT_EQ(Money::fromUnits(-15000).rounded(0), Money::fromUnits(-20000));
    EXPECT_EQ(Money::fromUnits(-49).roundedToCents(), Money());
}

TEST(Money, ParsesGermanAmounts) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"1.234,56", 12345600}, {"12,5", 125000}, {"-3", -30000},     {"12", 120000},
        {"12.50", 125000},      {"1.234", 12340000}, {"0,0001", 1},  {" 7,10 € ", 71000},
        {"1.234.567,8", 12345678000},
    };
    for (const auto& [text, units] : cases) {
        const auto m = Money::parse(text);
        ASSERT_TRUE(m.has_value()) << text;
        EXPECT_EQ(m->units(), units) << text;
    }
    for (const char* bad : {"", "abc", "1,23456", "12,3,4", "1.23,4", "--3", ","})
        EXPECT_FALSE(Money::parse(bad).has_value()) << bad;
}

TEST(Money, GermanFormatting) {
    EXPECT_EQ(cents(123456).toGerman(), "1.234,56");
    EXPECT_EQ(cents(123456789).toGerman("€"), "1.234.567,89 €");
    EXPECT_EQ(cents(-50).toGerman(), "-0,50");
    EXPECT_EQ(Money::fromUnits(-49).toGerman(), "0,00");
    EXPECT_EQ(Money::fromUnits(-50).toGerman(), "-0,01");
    EXPECT_EQ(cents(100000).toGerman("DM"), "1.000,00 DM");
    EXPECT_EQ(cents(123456).toPlain(), "1234,56");
    EXPECT_EQ(Money::fromUnits(56250).toPlain(), "5,63");
}

TEST(Money, CurrencyUnitChangesWithTheEuro) {
    EXPECT_EQ(currencyUnit(2001), "DM");
    EXPECT_EQ(currencyUnit(2002), "€");
}

TEST(ProgressStep, WidthByNumberOfItems) {
    const std::pair<int, int> cases[] = {{0, 1}, {100, 1}, {101, 10}, {1000, 100}, {1001, 10}, {5000, 50}};
    for (const auto& [n, k] : cases) EXPECT_EQ(progressStepWidth(n), k) << n;
}

}  // namespace
