/*
 * Turns names, amounts and identifiers into the fixed text forms of a SEPA file. Names and texts
 * go through sepaText, which spells out German umlauts itself and hands the rest to transliterate,
 * with inSepaCharacterSet as the filter and a blank as the substitute; bankName and remittanceText
 * only choose the width. Both amount forms share pointText, which rounds to cents and writes the
 * digits by hand.
 */
#include "common/sepa_format.h"

#include "common/transliteration.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <string_view>


namespace plvx {


bool inSepaCharacterSet(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
    return c < 0x80 && std::u32string_view(U"/-?:().,'+ &*$%").find(c) != std::u32string_view::npos;
}

QString sepaText(const QString& text, qsizetype width) {
    // Umlauts and "ß" spelled out, as the banks print them.
    QString spelled;
    // The extra 8 leaves room for a few umlauts, each of which grows by one character.
    spelled.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        // Done before transliterate, whose decomposition would drop the diaeresis and give
        // "Muller" instead of "Mueller".
        case 0xC4: spelled += QLatin1String("AE"); break;
        case 0xD6: spelled += QLatin1String("OE"); break;
        case 0xDC: spelled += QLatin1String("UE"); break;
        case 0xDF: spelled += QLatin1String("ss"); break;
        case 0xE4: spelled += QLatin1String("ae"); break;
        case 0xF6: spelled += QLatin1String("oe"); break;
        case 0xFC: spelled += QLatin1String("ue"); break;
        default: spelled += c;
        }
    }
    QString out = transliterate(spelled, inSepaCharacterSet, QLatin1Char(' ')).text;
    // Cut only after the spelling out and the base letters, since both can lengthen the text ("Æ"
    // becomes "AE").
    out.truncate(width);
    return out;
}

QString bankName(const QString& text) {
    // Cut at 71, so a size above 70 shows that the name was cut. A name of exactly 70 characters
    // keeps its ending; a longer one whose cut ends in ", " loses both characters and keeps 68.
    QString out = sepaText(text, 71);
    if (out.size() > 70) {
        out.truncate(70);
        if (out.at(69) == QLatin1Char(',') || out.at(69) == QLatin1Char(' ')) out.remove(69, 1);
        if (out.at(68) == QLatin1Char(',')) out.remove(68, 1);
    }
    return out;
}

QString remittanceText(const QString& text) { return sepaText(text, 140); }

namespace {
// Whole cents of an amount; invoices carry cents, and a fraction would be no valid amount.
QString pointText(Money amount, bool keepTwoDecimals) {
    // Units divided by 100 give cents, rounded half away from zero: 123450 units become 1235 cents
    // and the text "12.35".
    const qint64 cents = divRoundHalfAway(amount.units(), 100);
    // The magnitude is taken in unsigned arithmetic, so negating the smallest qint64 cannot
    // overflow.
    const quint64 abs = cents < 0 ? 0 - quint64(cents) : quint64(cents);
    // Written into a small buffer, without a format parser: thousands of amounts per file.
    char buffer[32];
    char* p = buffer;
    if (cents < 0) *p++ = '-';
    p = std::to_chars(p, buffer + sizeof buffer, abs / 100).ptr;
    // Examples: 1240 cents gives frac 40 and "12.4"; 1205 gives frac 5, written as "05", so
    // "12.05".
    const unsigned frac = unsigned(abs % 100);
    if (frac == 0) {
        if (keepTwoDecimals) p = std::copy_n(".00", 3, p);
    } else {
        // A trailing zero of the cents is left out: "12.5".
        *p++ = '.';
        *p++ = char('0' + frac / 10);
        if (frac % 10 != 0) *p++ = char('0' + frac % 10);
    }
    return QString::fromLatin1(buffer, p - buffer);
}
}  // namespace

QString controlSumText(Money amount) { return pointText(amount, false); }
QString instructedAmountText(Money amount) { return pointText(amount, true); }

QString sepaFileName(int dateiNr, const QString& typ) {
    return QStringLiteral("SEPA%1").arg(dateiNr, 7, 10, QLatin1Char('0')) + typ + QStringLiteral(".XML");
}

QString messageId(const QString& typ, int year, const QDateTime& created, int dateiNr) {
    // Any typ other than "G" gives the "LAST-" prefix.
    const QString prefix = typ == QLatin1String("G") ? QStringLiteral("GUT-") : QStringLiteral("LAST-");
    return prefix + QString::number(year) + QLatin1Char('-') + created.date().toString(QStringLiteral("dd-MM-yyyy")) +
           QLatin1Char('-') + QString::number(dateiNr) + QLatin1Char('-') + created.time().toString(QStringLiteral("HHmmss"));
}

QString compactUpper(const QString& text) {
    // Allocated at the input length and only shrunk: each kept character writes one UTF-16 unit,
    // so o never runs past the end, and the final truncate cuts off the unwritten rest.
    QString out(text.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // IBAN and BIC are plain ASCII: blanks and small letters without the Unicode tables.
        if (u < 0x80) {
            // Drops the blank and the ASCII whitespace from tab to carriage return (0x09–0x0D).
            if (u == u' ' || (u >= 0x09 && u <= 0x0d)) continue;
            *o++ = QChar(u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u);
        } else if (!c.isSpace()) {
            *o++ = c.toUpper();
        }
    }
    out.truncate(o - out.data());
    return out;
}

}  // namespace plvx
