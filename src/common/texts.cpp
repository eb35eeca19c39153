/*
 * Small text helpers for blanks, padding, rounding and amount texts, field checks, semicolon and
 * spreadsheet output, and the Windows-1252 code page. The three CheckedText checks share
 * onlyBlanks and blankToEmpty, so both an all-blank input and an all-blank result end as an empty
 * text. The Windows-1252 functions share one 32-entry table for the bytes 0x80–0x9F: decoding
 * reads it by index, encoding searches it.
 */
#include "common/texts.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace plvx {

namespace {

// Only U+0020 counts: a tab or a no-break space makes the text non-blank; an empty text counts as
// blank.
bool onlyBlanks(const QString& text) {
    for (const QChar c : text)
        if (c != u' ') return false;
    return true;
}

}  // namespace

QString blankToEmpty(const QString& text) { return onlyBlanks(text) ? QString() : text; }

double roundToDecimals(double value, int decimals) {
    // Infinities, NaN and both zeros come back unchanged.
    if (!std::isfinite(value) || value == 0.0) return value;
    // A negative count of decimals rounds to a whole number.
    if (decimals < 0) decimals = 0;

    // 15 significant digits: value = mantissa × 10^(exponent - 14), mantissa a 15-digit integer.
    // Rounding that integer is exact, so binary noise never tips a half the wrong way.
    const QString e = QString::number(std::fabs(value), 'e', 14);
    const qsizetype ePos = e.indexOf(u'e');
    QString digits = e.left(ePos);
    digits.remove(u'.');
    const int exponent = e.mid(ePos + 1).toInt();
    const std::int64_t mantissa = digits.toLongLong();
    const int shift = exponent - 14 + decimals;  // mantissa × 10^shift = value × 10^decimals

    // All 15 significant digits already lie within the wanted decimals; the value is only read
    // back through its 15-digit form, with its sign.
    if (shift >= 0)  // no digit beyond the wanted decimals
        return QString::number(value, 'g', 15).toDouble();

    std::int64_t rounded = 0;
    // Past 15 places the divisor exceeds ten times the largest 15-digit mantissa, so the result
    // would be 0 anyway; the limit also keeps the divisor within int64.
    if (shift >= -15) {
        std::int64_t divisor = 1;
        for (int i = 0; i < -shift; ++i) divisor *= 10;
        rounded = divRoundHalfAway(mantissa, divisor);
    }
    QString text = QString::number(rounded);
    if (decimals > 0) {
        while (text.size() <= decimals) text.prepend(u'0');
        text.insert(text.size() - decimals, u'.');
    }
    const double result = text.toDouble();
    // The digits came from the absolute value, so the sign is put back at the end.
    return value < 0 ? -result : result;
}

QString decimalCompletion(const QString& text) {
    const qsizetype comma = text.lastIndexOf(u',');
    if (comma < 0) return text + QStringLiteral(",00");
    // A text ending in a comma ("12,") is left as it is.
    if (comma == text.size() - 2) return text + u'0';
    return text;
}

QString currencyText(Money amount, const QString& unit) {
    const std::int64_t units = amount.units();
    // Unsigned magnitude, so the smallest int64 cannot overflow when negated.
    const std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : units;
    QString text = QString::number(magnitude / Money::kScale);
    // The remainder padded to four digits and its trailing zeros dropped: 5000 gives "5", which
    // decimalCompletion makes ",50".
    QString fraction = QStringLiteral("%1").arg(magnitude % Money::kScale, 4, 10, QChar(u'0'));
    while (fraction.endsWith(u'0')) fraction.chop(1);
    if (!fraction.isEmpty()) text += u',' + fraction;
    if (units < 0) text.prepend(u'-');
    return decimalCompletion(text) + u' ' + unit;
}

QString padRight(const QString& text, int width) {
    // A negative width gives an empty text.
    if (width < 0) width = 0;
    if (text.size() >= width) return text.left(width);
    return text + QString(width - text.size(), u' ');
}

QString padLeft(const QString& text, const QString& filler, int width) {
    // An empty filler could never lengthen the text, and the loop below would not end.
    if (filler.isEmpty()) return text;
    QString result = text;
    while (result.size() < width) result.prepend(filler);
    return result;
}

QString zeroPad(const QString& text, int n) {
    // Example: zeroPad("7", 3) gives "0007"; a text of exactly n characters gets one zero.
    if (text.size() > n) return text;
    return QString(n + 1 - text.size(), u'0') + text;
}

QString removeBlanks(const QString& text) {
    QString result = text;
    result.remove(u' ');
    return result;
}

QString numberSuffixBlank(const QString& text) {
    // Compares the UTF-16 code with "A", so small letters and non-ASCII letters get no blank.
    if (!text.isEmpty() && text.back().unicode() < u'A') return text + u' ';
    return text;
}

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Blanks from the first character that fails `accepted` to the end.
template <typename Accepted>
CheckedText blankFromFirstRefused(const QString& text, Accepted accepted) {
    // The text keeps its length: digitsOnly("12a4") gives "12  " with ok false and offending
    // empty; "a12" turns all blank and so empty, still with ok false.
    if (onlyBlanks(text)) return {QString(), true, QString()};
    CheckedText result{text, true, QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!accepted(text.at(i))) {
            result.text = blankToEmpty(text.left(i) + QString(text.size() - i, u' '));
            result.ok = false;
            break;
        }
    }
    return result;
}

}  // namespace

QString trailingRun(const QString& text) {
    QString result = text;
    while (result.endsWith(u' ')) result.chop(1);
    // Code 64 is "@"; a text whose last character is at or below it keeps every character, e.g.
    // "12".
    if (result.isEmpty() || result.back().unicode() <= 64) return result;
    qsizetype start = result.size() - 1;
    while (start > 0 && result.at(start - 1).unicode() > 64) --start;
    return result.left(start + 1);
}

CheckedText mandateCharacters(const QString& text) {
    if (onlyBlanks(text)) return {QString(), true, QString()};
    static const QString allowed = QStringLiteral("+,-./:");
    CheckedText result{text, true, QString()};
    QStringList refused;
    for (qsizetype i = 0; i < result.text.size(); ++i) {
        const QChar c = result.text.at(i);
        if (isAsciiDigit(c) || isAsciiLetter(c) || allowed.contains(c)) continue;
        refused.append(QString(c));
        // Replaced in place, so positions are kept; each refused character counts, repeats
        // included: "a=b=c" becomes "a b c" with offending "= =".
        result.text[i] = u' ';
    }
    if (!refused.isEmpty()) {
        result.text = blankToEmpty(result.text);
        result.ok = false;
        result.offending = refused.join(u' ');
    }
    return result;
}

CheckedText digitsOnly(const QString& text) { return blankFromFirstRefused(text, isAsciiDigit); }

CheckedText lettersOnly(const QString& text) { return blankFromFirstRefused(text, isAsciiLetter); }

QString semicolonField(const QString& text) {
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r')) return text;
    QString quoted = text;
    // Example: a"b becomes "a""b".
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString spreadsheetText(const QString& text) {
    if (text.isEmpty()) return text;
    const QChar first = text.front();
    // A leading sign passes only when every character is a digit or one of the harmless signs:
    // "-3,50" stays, "-A1" gets the apostrophe.
    if (first == u'+' || first == u'-') {
        static const QString harmless = QStringLiteral(" +-/.,()");
        bool numberLike = true;
        for (const QChar c : text) numberLike = numberLike && (isAsciiDigit(c) || harmless.contains(c));
        if (numberLike) return text;
    } else if (first != u'=' && first != u'@' && first != u'\t' && first != u'\r') {
        return text;
    }
    return u'\'' + text;
}

namespace {

// The block 0x80–0x9F of Windows-1252; U+FFFD where the code page has no character.
const char16_t kWindows1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                       0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

int windows1252Byte(char16_t u) {
    // ASCII and 0xA0–0xFF are their own byte; other characters are searched in the table, where
    // index i stands for byte 0x80 + i.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    // Refused first because U+FFFD fills the table's gaps and would otherwise match one of them.
    if (u == 0xFFFD) return -1;
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == u) return 0x80 + i;
    return -1;
}

}  // namespace

QString fromWindows1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(kWindows1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

QByteArray toWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const int b = windows1252Byte(c.unicode());
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

// U+FFFD counts as outside the code page.
bool inWindows1252(QChar c) { return windows1252Byte(c.unicode()) >= 0; }

}  // namespace plvx
