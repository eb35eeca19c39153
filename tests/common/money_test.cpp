/*
 * Tests Money, an amount held as a 64-bit count of ten-thousandths, so one cent is 100 units.
 * Rounding to fewer decimals goes half away from zero. Parsing and formatting follow German
 * conventions: a dot groups thousands and a comma marks the decimals. parseTypedAmount adds a
 * check that typed amounts use whole cents and stay under a limit. Arithmetic that would leave the
 * int64 range throws MoneyOverflow instead of wrapping. The file also checks the currency unit for
 * each year and progressStepWidth.
 */
#include "common/interaction.h"
#include "common/money.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace plvx;

namespace {

// Shorthand for amounts in cents; one cent is 100 units.
Money cents(std::int64_t c) { return Money::fromCents(c); }

TEST(Money, PriceTimesAreaRoundsTheDecimalProductToCents) {
    // 250 m² at 0.0225 €/m² = 5.625 €, a half cent: away from zero.
    EXPECT_EQ(Money::fromDouble(250 * 0.0225).roundedToCents(), cents(563));
    // 1.5 × 103.33 = 154.995, just below the half in binary.
    EXPECT_EQ(cents(10333).times(1.5).roundedToCents(), cents(15500));
    // Negative halves also round away from zero: -5.625 becomes -5.63.
    EXPECT_EQ(Money::fromDouble(-5.625).roundedToCents(), cents(-563));
    // 0.00005 is half a unit, so fromDouble already rounds to whole units and gives one unit here.
    EXPECT_EQ(Money::fromDouble(0.00005), Money::fromUnits(1));
}

TEST(Money, TaxShareOfAGrossAmount) {
    // share = A × p / (100 + p)
    EXPECT_EQ(cents(9).mulDiv(20, 120), Money::fromUnits(150));
    // Nine cents are 900 units, and 900 × 20 / 120 is exactly 150 units. That is one and a half
    // cents, and the half rounds up.
    EXPECT_EQ(cents(9).mulDiv(20, 120).roundedToCents(), cents(2));    // 0.015 → 0.02
    EXPECT_EQ(cents(15).mulDiv(20, 120).roundedToCents(), cents(3));   // 0.025 → 0.03
    EXPECT_EQ(cents(119).mulDiv(19, 119).roundedToCents(), cents(19)); // 1.19 at 19 %
    EXPECT_EQ(cents(-15).mulDiv(20, 120).roundedToCents(), cents(-3));
    // 100 × 1 / -3 is about -33.3 units. The result is -33, with the sign taken from the divisor.
    EXPECT_EQ(cents(1).mulDiv(1, -3), Money::fromUnits(-33));
}

TEST(Money, RoundingToFewerDecimals) {
    // rounded(d) keeps d of the four decimals. 1.2345 becomes 1.235 (12350 units) at three
    // decimals and 1 (10000 units) at none.
    EXPECT_EQ(Money::fromUnits(12345).rounded(3), Money::fromUnits(12350));
    EXPECT_EQ(Money::fromUnits(12345).rounded(0), Money::fromUnits(10000));
    // 1.5 rounds to 2 and -1.5 to -2, both away from zero.
    EXPECT_EQ(Money::fromUnits(15000).rounded(0), Money::fromUnits(20000));
    EXPECT_EQ(Money::fromUnits(-15000).rounded(0), Money::fromUnits(-20000));
    // -0.0049 rounds to zero. The result equals a default Money, so no negative zero remains.
    EXPECT_EQ(Money::fromUnits(-49).roundedToCents(), Money());
}

// A dot in front of exactly three digits groups thousands, so 1.234 is 1234, while 12.50 reads as
// 12.5. Up to four decimals are taken: 0,0001 is one unit. Surrounding blanks and a trailing € are
// ignored.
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
    // Refused inputs: empty text, letters, more than four decimals, two commas, a dot group that
    // is not three digits, a doubled sign and a bare comma.
    for (const char* bad : {"", "abc", "1,23456", "12,3,4", "1.23,4", "--3", ","})
        EXPECT_FALSE(Money::parse(bad).has_value()) << bad;
}

TEST(Money, GermanFormatting) {
    EXPECT_EQ(cents(123456).toGerman(), "1.234,56");
    EXPECT_EQ(cents(123456789).toGerman("€"), "1.234.567,89 €");
    EXPECT_EQ(cents(-50).toGerman(), "-0,50");
    // Formatting rounds to cents first. So -49 units shows as 0,00 with no sign, and -50 units as
    // -0,01.
    EXPECT_EQ(Money::fromUnits(-49).toGerman(), "0,00");
    EXPECT_EQ(Money::fromUnits(-50).toGerman(), "-0,01");
    EXPECT_EQ(cents(100000).toGerman("DM"), "1.000,00 DM");
    // toPlain leaves out the thousands dots. It also rounds, so 5.625 (56250 units) shows as 5,63.
    EXPECT_EQ(cents(123456).toPlain(), "1234,56");
    EXPECT_EQ(Money::fromUnits(56250).toPlain(), "5,63");
}

TEST(Money, TypedAmountsAreWholeCentsWithinALimit) {
    struct Case {
        const char* text;
        std::int64_t units;    // when taken
        const char* problem;   // start of the refusal, "" when taken or when no amount at all
    };
    const Case cases[] = {
        {"119,00", 1190000, ""},
        {"1.234,5", 12345000, ""},
        {"-0,01", -100, ""},
        {"1.000.000.000,00", 10000000000000, ""},
        {"0,005", 0, "Der Betrag '0,005' hat mehr als zwei Nachkommastellen."},
        {"1,234", 0, "Der Betrag '1,234' hat mehr als zwei Nachkommastellen."},
        {"1.000.000.000,01", 0, "Der Betrag '1.000.000.000,01' ist zu groß (höchstens 1.000.000.000,00)."},
        {"900.000.000.000.000,00", 0, "Der Betrag '900.000.000.000.000,00' ist zu groß"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        const TypedAmount t = parseTypedAmount(QString::fromUtf8(c.text));
        if (*c.problem) EXPECT_TRUE(t.problem.startsWith(QString::fromUtf8(c.problem))) << c.text << ": " << t.problem.toStdString();
        else EXPECT_EQ(t.problem, QString()) << c.text;
        if (t.value) EXPECT_EQ(t.value->units(), c.units) << c.text;
        // c.units is 0 only in rows that expect no value. So a value is expected exactly when no
        // problem is named.
        EXPECT_EQ(t.value.has_value(), *c.problem == 0 && c.units != 0) << c.text;
    }
}

TEST(Money, ArithmeticNeverWrapsRound) {
    // INT64_MAX - 5 leaves room for less than one cent (100 units), so every operation below must
    // overflow.
    const Money huge = Money::fromUnits(INT64_MAX - 5);
    EXPECT_THROW((void)(huge + cents(1)), MoneyOverflow);
    EXPECT_THROW((void)(-huge - cents(1)), MoneyOverflow);
    EXPECT_THROW((void)(huge * 2), MoneyOverflow);
    EXPECT_THROW((void)huge.mulDiv(3, 1), MoneyOverflow);
    EXPECT_THROW((void)huge.times(2.0), MoneyOverflow);
    Money sum = huge;
    EXPECT_THROW(sum += cents(1), MoneyOverflow);
    // A refused += leaves the left operand unchanged.
    EXPECT_EQ(sum, huge);  // unchanged by the refused addition
    // kLargestTypedAmount is 1e13 units, and a thousand times it, 1e16, still fits in int64.
    EXPECT_EQ((kLargestTypedAmount * 1000).units(), 10000000000000000LL);
}

TEST(Money, CurrencyUnitChangesWithTheEuro) {
    // The unit switches from DM to € between 2001 and 2002.
    EXPECT_EQ(currencyUnit(2001), "DM");
    EXPECT_EQ(currencyUnit(2002), "€");
}

TEST(ProgressStep, WidthByNumberOfItems) {
    // Each pair is an item count and its expected step width. The width does not rise steadily
    // with the count: 1000 gives 100 but 1001 gives 10. So each boundary is pinned here.
    const std::pair<int, int> cases[] = {{0, 1}, {100, 1}, {101, 10}, {1000, 100}, {1001, 10}, {5000, 50}};
    for (const auto& [n, k] : cases) EXPECT_EQ(progressStepWidth(n), k) << n;
}

}  // namespace
