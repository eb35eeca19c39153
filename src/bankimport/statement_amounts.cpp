#include "bankimport/statement_amounts.h"

#include <QRegularExpression>

namespace plvx::bankimport {

namespace {
// Up to a thousand billion: more than any association's account moves, and far from overflow.
constexpr qint64 kMaxCents = 100'000'000'000'000LL;
}  // namespace

std::optional<Money> decimalAmount(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,15})(?:\\.(\\d{1,5}))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    QString frac = m.captured(2);
    while (frac.size() < 5) frac += u'0';
    if (frac.mid(2).toInt() != 0) return std::nullopt;  // a fraction of a cent
    const qint64 cents = m.captured(1).toLongLong() * 100 + frac.left(2).toInt();
    if (cents > kMaxCents) return std::nullopt;
    return Money::fromCents(cents);
}

std::optional<Money> rationalAmount(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(-?\\d{1,18})/(\\d{1,12})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    bool ok1 = false, ok2 = false;
    const qint64 num = m.captured(1).toLongLong(&ok1), den = m.captured(2).toLongLong(&ok2);
    if (!ok1 || !ok2 || den <= 0) return std::nullopt;
    // num / den in cents, exactly: den must divide num × 100 (checked without overflow).
    const qint64 whole = num / den, rest = num % den;
    if (whole > kMaxCents / 100 || whole < -kMaxCents / 100) return std::nullopt;
    if ((rest * 100) % den != 0) return std::nullopt;
    return Money::fromCents(whole * 100 + rest * 100 / den);
}

}  // namespace plvx::bankimport
