#pragma once
// Money amounts: whole ten-thousandths of the currency unit in an int64.
// Every amount the program carries between two steps is a Money; doubles appear only
// where a price or an area (REAL columns) is multiplied, and the product is converted here.

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace plvx {

// An amount beyond what int64 ten-thousandths hold: a sum or product that would otherwise wrap
// round and turn a balance's sign. Its message is German.
class MoneyOverflow : public std::overflow_error {
public:
    MoneyOverflow();
};

class Money {
public:
    static constexpr std::int64_t kScale = 10000;  // ten-thousandths

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t tenThousandths) { Money m; m.v_ = tenThousandths; return m; }
    static constexpr Money fromCents(std::int64_t cents) { return fromUnits(cents * 100); }
    // Converts a double (price × area and the like) to the nearest ten-thousandth,
    // halves away from zero.
    static Money fromDouble(double value);
    // Parses "1.234,56", "-12,5", "12" or "12.50" (a single point followed by at most two digits
    // is read as a decimal point). Returns nothing for text that is not an amount.
    static std::optional<Money> parse(const QString& text);

    constexpr std::int64_t units() const { return v_; }
    double toDouble() const { return double(v_) / kScale; }

    // Rounded to whole cents, halves away from zero.
    Money roundedToCents() const;
    // Rounded to n decimals (0..4), halves away from zero.
    Money rounded(int decimals) const;

    // value × factor, the product rounded to the nearest ten-thousandth (halves away from zero).
    Money times(double factor) const;
    // value × numerator / denominator in exact integer arithmetic, rounded half away from zero.
    Money mulDiv(std::int64_t numerator, std::int64_t denominator) const;

    // Checked: an overflow throws MoneyOverflow instead of wrapping round.
    constexpr Money operator+(Money o) const {
        std::int64_t r = 0;
        if (__builtin_add_overflow(v_, o.v_, &r)) throw MoneyOverflow();
        return fromUnits(r);
    }
    constexpr Money operator-(Money o) const {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(v_, o.v_, &r)) throw MoneyOverflow();
        return fromUnits(r);
    }
    constexpr Money operator-() const { return Money() - *this; }
    constexpr Money& operator+=(Money o) { return *this = *this + o; }
    constexpr Money& operator-=(Money o) { return *this = *this - o; }
    constexpr Money operator*(std::int64_t k) const {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(v_, k, &r)) throw MoneyOverflow();
        return fromUnits(r);
    }
    constexpr auto operator<=>(const Money&) const = default;

    constexpr bool isZero() const { return v_ == 0; }
    constexpr bool isNegative() const { return v_ < 0; }

    // German display with two decimals: "1.234,56" (no unit).
    QString toGerman() const;
    // With the currency unit: "1.234,56 €".
    QString toGerman(const QString& unit) const;
    // Plain form without grouping, comma decimal, two decimals: "1234,56".
    QString toPlain() const;

private:
    std::int64_t v_ = 0;
};

// The largest amount a user may type: one billion of the currency unit.
inline constexpr Money kLargestTypedAmount = Money::fromUnits(1'000'000'000LL * Money::kScale);

// An amount a user typed for a booking, a payment, a fee, a price of an invoice or an opening
// balance: read like Money::parse, but with at most `decimals` decimals and not beyond
// kLargestTypedAmount. `problem` says in German why a text that reads as an amount is refused;
// it is empty when the text is no amount at all (the caller's own message applies then).
struct TypedAmount {
    std::optional<Money> value;
    QString problem;
};
TypedAmount parseTypedAmount(const QString& text, int decimals = 2);

// The largest fee, levy, insurance rate, individual amount or flat charge: 99.999,99. No
// association charges that much, and an invoice of a few dozen such lines stays far below
// kLargestTypedAmount, so every invoice remains payable by a typed amount.
inline constexpr Money kLargestFee = Money::fromCents(9'999'999);
// The largest price per unit of consumption: 9.999,9999. Times any meter reading it still gives
// a line far inside the money type.
inline constexpr Money kLargestUnitPrice = Money::fromUnits(99'999'999);

// "Der Betrag darf höchstens 99.999,99 € betragen." when |amount| exceeds kLargestFee, else empty.
QString feeLimitProblem(Money amount);
// "Der Preis darf höchstens 9.999,9999 € betragen." when |price| exceeds kLargestUnitPrice, else
// empty.
QString unitPriceLimitProblem(Money price);

// Divides n by d (d > 0 or d < 0), rounding half away from zero.
std::int64_t divRoundHalfAway(std::int64_t n, std::int64_t d);

// "DM" for years before 2002, "€" otherwise.
QString currencyUnit(int year);

}  // namespace plvx
