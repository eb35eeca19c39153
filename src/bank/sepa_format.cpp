#include "bank/sepa_format.h"

#include "common/texts.h"

#include <QDateTime>


namespace plvx::bank {


QString bankName(const QString& text) {
    // Reduced to what Windows-1252 holds; anything else becomes "?".
    QString reduced;
    reduced.reserve(text.size());
    for (const QChar c : text) {
        reduced += inWindows1252(c) ? c : QLatin1Char('?');
    }
    QString out;
    out.reserve(reduced.size() + 8);
    for (const QChar c : reduced) {
        switch (c.unicode()) {
        case 0xC4: out += QLatin1String("AE"); break;
        case 0xD6: out += QLatin1String("OE"); break;
        case 0xDC: out += QLatin1String("UE"); break;
        case 0xDF: out += QLatin1String("ss"); break;
        case 0xE4: out += QLatin1String("ae"); break;
        case 0xF6: out += QLatin1String("oe"); break;
        case 0xFC: out += QLatin1String("ue"); break;
        default: out += c;
        }
    }
    if (out.size() > 70) {
        out.truncate(70);
        if (out.at(69) == QLatin1Char(',') || out.at(69) == QLatin1Char(' ')) out.remove(69, 1);
        if (out.at(68) == QLatin1Char(',')) out.remove(68, 1);
    }
    return out;
}

namespace {
// Whole cents of an amount; invoices carry cents, and a fraction would be no valid amount.
QString pointText(Money amount, bool keepTwoDecimals) {
    const qint64 cents = divRoundHalfAway(amount.units(), 100);
    const qint64 abs = cents < 0 ? -cents : cents;
    QString text = (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(abs / 100);
    const qint64 frac = abs % 100;
    if (frac == 0) return keepTwoDecimals ? text + QStringLiteral(".00") : text;
    QString f = QStringLiteral("%1").arg(frac, 2, 10, QLatin1Char('0'));
    if (f.endsWith(QLatin1Char('0'))) f.chop(1);
    return text + QLatin1Char('.') + f;
}
}  // namespace

QString controlSumText(Money amount) { return pointText(amount, false); }
QString instructedAmountText(Money amount) { return pointText(amount, true); }

QString sepaFileName(int dateiNr, const QString& typ) {
    return QStringLiteral("SEPA%1").arg(dateiNr, 7, 10, QLatin1Char('0')) + typ + QStringLiteral(".XML");
}

QString messageId(const QString& typ, int year, const QDateTime& created, int dateiNr) {
    const QString prefix = typ == QLatin1String("G") ? QStringLiteral("GUT-") : QStringLiteral("LAST-");
    return prefix + QString::number(year) + QLatin1Char('-') + created.date().toString(QStringLiteral("dd-MM-yyyy")) +
           QLatin1Char('-') + QString::number(dateiNr) + QLatin1Char('-') + created.time().toString(QStringLiteral("HHmmss"));
}

QString compactUpper(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace()) out += c.toUpper();
    return out;
}

}  // namespace plvx::bank
