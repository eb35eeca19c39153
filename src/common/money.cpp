/*
 * Implements Money as a signed 64-bit count of units with four decimals (kScale), with parsing of
 * German amount text, rounding half away from zero, scaling through a double or an exact integer
 * ratio, and German formatting. Typed input goes through parse. parseTypedAmount then enforces the
 * allowed decimals and kLargestTypedAmount, and the limit checks return an empty text when an
 * amount is within range. Results that do not fit 64 bits throw MoneyOverflow instead of wrapping.
 */
#include "common/money.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>

namespace plvx {

MoneyOverflow::MoneyOverflow() : std::overflow_error("Der Betrag ist zu groß für die Berechnung.") {}

// A negative divisor is turned positive by flipping both signs. -25 / 10 gives q = -2, r = -5;
// since 2 * 5 >= 10, the result is -3.
std::int64_t divRoundHalfAway(std::int64_t n, std::int64_t d) {
    if (d < 0) { n = -n; d = -d; }
    const std::int64_t q = n / d;
    const std::int64_t r = n % d;
    if (2 * std::llabs(r) >= d) return n < 0 ? q - 1 : q + 1;
    return q;
}

Money Money::fromDouble(double value) {
    // Round the decimal representation, not the binary one: 5.625 must round like 5.625.
    // 15 significant digits remove the binary noise of a product such as 250 * 0.0225.
    const double scaled = value * kScale;
    // Fifteen significant digits drop the binary tail of a product such as 250 * 0.0225 before
    // llround sees it.
    const QString s = QString::number(scaled, 'g', 15);
    const double clean = s.toDouble();
    // 9.2e18 stays below the int64 maximum of about 9.22e18, so the cast cannot overflow.
    if (!std::isfinite(clean) || std::fabs(clean) >= 9.2e18) throw MoneyOverflow();
    return fromUnits(static_cast<std::int64_t>(std::llround(clean)));
}

std::optional<Money> Money::parse(const QString& input) {
    QString t = input.trimmed();
    // The currency markers are removed wherever they appear in the text.
    t.remove(QStringLiteral("€")).remove(QStringLiteral("EUR")).remove(QStringLiteral("DM"));
    t = t.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool negative = false;
    if (t.startsWith(u'-')) { negative = true; t = t.mid(1).trimmed(); }
    else if (t.startsWith(u'+')) { t = t.mid(1).trimmed(); }
    if (!t.contains(u',')) {
        // "12.50": a single point followed by one or two digits is a decimal point;
        // otherwise points group thousands ("1.234").
        static const QRegularExpression dec(QStringLiteral("^\\d+\\.\\d{1,2}$"));
        // "12.5" becomes "12,5"; "1.234" keeps its point as a thousands separator.
        if (dec.match(t).hasMatch()) t.replace(u'.', u',');
    }
    // Either points every three digits or plain digits, then a comma and up to four decimals; a
    // fifth decimal refuses the text.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3}(\\.\\d{3})+|\\d+)(,(\\d{0,4}))?$"));
    const auto m = re.match(t);
    if (!m.hasMatch()) return std::nullopt;
    QString whole = m.captured(1);
    whole.remove(u'.');
    QString frac = m.captured(4);
    while (frac.size() < 4) frac.append(u'0');
    bool ok1 = false, ok2 = false;
    const std::int64_t w = whole.toLongLong(&ok1);
    const std::int64_t f = frac.toLongLong(&ok2);
    // The bound keeps w * kScale at no more than 9e18, below the int64 maximum.
    if (!ok1 || !ok2 || w > 900000000000000LL) return std::nullopt;
    const std::int64_t units = w * kScale + f;
    return fromUnits(negative ? -units : units);
}

Money Money::roundedToCents() const { return rounded(2); }

Money Money::rounded(int decimals) const {
    if (decimals >= 4) return *this;
    std::int64_t step = 1;
    // For two decimals the step is 100: 1,2345 (12345 units) rounds to 123 steps, giving 12300
    // units, that is 1,23.
    for (int i = decimals; i < 4; ++i) step *= 10;
    return fromUnits(divRoundHalfAway(v_, step) * step);
}

Money Money::times(double factor) const {
    // The product passes through a double and is rounded to four decimals by fromDouble.
    return fromDouble(toDouble() * factor);
}

Money Money::mulDiv(std::int64_t numerator, std::int64_t denominator) const {
    // __int128 keeps large products exact.
    const __int128 p = static_cast<__int128>(v_) * numerator;
    __int128 n = p, d = denominator;
    if (d < 0) { n = -n; d = -d; }
    __int128 q = n / d, r = n % d;
    // The same half-away rule as divRoundHalfAway, in 128 bits so that the product is never
    // truncated.
    if (2 * (r < 0 ? -r : r) >= d) q += (n < 0 ? -1 : 1);
    if (q > INT64_MAX || q < INT64_MIN) throw MoneyOverflow();
    return fromUnits(static_cast<std::int64_t>(q));
}

static QString groupThousands(std::int64_t whole) {
    QString digits = QString::number(whole);
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // A point goes before every remaining group of three: "1234567" becomes "1.234.567".
        if (i > 0 && (n - i) % 3 == 0) out.append(u'.');
        out.append(digits.at(i));
    }
    return out;
}

QString Money::toGerman() const {
    const Money c = roundedToCents();
    const std::int64_t a = std::llabs(c.v_);
    const std::int64_t whole = a / kScale;
    // After roundedToCents the last two of the four decimals are zero, so dividing by 100 loses
    // nothing.
    const std::int64_t cents = (a % kScale) / 100;
    return (c.v_ < 0 ? QStringLiteral("-") : QString()) + groupThousands(whole) + u',' +
           QStringLiteral("%1").arg(cents, 2, 10, QChar(u'0'));
}

QString Money::toGerman(const QString& unit) const { return toGerman() + u' ' + unit; }

QString Money::toPlain() const {
    const Money c = roundedToCents();
    const std::int64_t a = std::llabs(c.v_);
    return (c.v_ < 0 ? QStringLiteral("-") : QString()) + QString::number(a / kScale) + u',' +
           QStringLiteral("%1").arg((a % kScale) / 100, 2, 10, QChar(u'0'));
}

TypedAmount parseTypedAmount(const QString& text, int decimals) {
    TypedAmount out;
    const auto m = Money::parse(text);
    if (!m) return out;
    // Rounding changes the value only when there are more decimals than allowed: with two
    // decimals, 1,005 becomes 1,01 and is refused.
    if (m->rounded(decimals) != *m) {
        out.problem = decimals == 2 ? QStringLiteral("Der Betrag '%1' hat mehr als zwei Nachkommastellen. Bitte auf den "
                                                     "Cent genau eingeben!")
                                           .arg(text.trimmed())
                                    : QStringLiteral("Der Betrag '%1' hat mehr als %2 Nachkommastellen!")
                                           .arg(text.trimmed())
                                           .arg(decimals);
        return out;
    }
    // The limit holds for negative amounts as well.
    if (*m > kLargestTypedAmount || *m < -kLargestTypedAmount) {
        out.problem = QStringLiteral("Der Betrag '%1' ist zu groß (höchstens %2).")
                          .arg(text.trimmed(), kLargestTypedAmount.toGerman());
        return out;
    }
    out.value = m;
    return out;
}

QString feeLimitProblem(Money amount) {
    if (amount <= kLargestFee && amount >= -kLargestFee) return {};
    return QStringLiteral("Der Betrag darf höchstens %1 € betragen.").arg(kLargestFee.toGerman());
}

QString unitPriceLimitProblem(Money price) {
    if (price <= kLargestUnitPrice && price >= -kLargestUnitPrice) return {};
    return QStringLiteral("Der Preis darf höchstens 9.999,9999 € betragen.");
}

// Amounts of years before 2002 are shown in DM.
QString currencyUnit(int year) { return year < 2002 ? QStringLiteral("DM") : QStringLiteral("€"); }

}  // namespace plvx
