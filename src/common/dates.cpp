/*
 * Reads, normalises and formats dates kept as "dd.MM.yyyy" text. parseDate is the single reader:
 * checkDate, pastCenturyDate and the day, month and year helpers all go through it. The
 * two-digit-year rule therefore lives only in expandTwoDigitYear, with centuryOf completing
 * refused texts the same way. The clock-based helpers format the current time for protocol lines
 * and backup folder names.
 */
#include "common/dates.h"

#include "common/clock.h"
#include "common/interaction.h"

#include <QRegularExpression>

namespace plvx {

namespace {

// Two-digit years: 90..99 are the 1990s, everything else this century.
int expandTwoDigitYear(int yy) { return yy >= 90 ? 1900 + yy : 2000 + yy; }

// A text that is not a number gets "20".
QString centuryOf(const QString& twoDigits) {
    bool ok = false;
    const int yy = twoDigits.toInt(&ok);
    return ok && yy >= 90 ? QStringLiteral("19") : QStringLiteral("20");
}

}  // namespace

std::optional<QDate> parseDate(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2) year = expandTwoDigitYear(year);
    // The pattern only counts digits; QDate refuses impossible days such as 31.02.
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

QString formatDate(const QDate& date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

bool checkDate(QString& text, Interaction& ui) {
    if (text.isEmpty()) return true;

    // "311222" becomes "31.12.22". A seven-character "3112202" becomes "31.12.202", which
    // parseDate then refuses.
    if (text.size() >= 6 && text.size() <= 8 && !text.contains(u'.'))
        text = text.left(2) + u'.' + text.mid(2, 2) + u'.' + text.mid(4, 4);

    if (const auto date = parseDate(text)) {
        text = formatDate(*date);
        return true;
    }
    ui.error(u'\'' + text + QStringLiteral("'  ist kein gültiges Datum!"));

    // Only a refused "dd.mm.yy" still has eight characters here. Anything else of that length
    // ("1.13.202") has no two-digit year to complete and stays as typed.
    static const QRegularExpression shortYear(QStringLiteral("^..\\...\\.\\d\\d$"));
    // "31.02.22" becomes "31.02.2022"; the first two dots of the pattern match any character.
    if (shortYear.match(text).hasMatch()) text = text.left(6) + centuryOf(text.mid(6)) + text.mid(6);
    return false;
}

QString pastCenturyDate(const QString& text, const QDate& today) {
    QString t = text.trimmed();
    // Only exactly six characters get points here.
    if (t.size() == 6 && !t.contains(u'.')) t = t.left(2) + u'.' + t.mid(2, 2) + u'.' + t.mid(4, 2);
    static const QRegularExpression shortYear(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2})$"));
    const auto m = shortYear.match(t);
    if (!m.hasMatch()) return text;
    const auto date = parseDate(t);
    // Only a date after today in this century turns back a century. With today at 1.1.2025,
    // "1.2.60" reads as 2060 and becomes "1.2.1960"; "1.2.99" is already 1999 and stays.
    if (!date || *date <= today || date->year() < 2000) return text;
    return m.captured(1) + u'.' + m.captured(2) + QStringLiteral(".19") + m.captured(3);
}

int dayOfDate(const QString& dateText) {
    const auto d = parseDate(dateText);
    return d ? d->day() : 0;
}

int monthOfDate(const QString& dateText) {
    const auto d = parseDate(dateText);
    return d ? d->month() : 0;
}

int yearOfDate(const QString& dateText) {
    const auto d = parseDate(dateText);
    return d ? d->year() : 0;
}

QString dateTimeText(const Clock& clock) {
    const QDateTime now = clock.now();
    return formatDate(now.date()) + u' ' + now.time().toString(QStringLiteral("hh:mm:ss"));
}

QString backupStamp(const Clock& clock) {
    // The time has minute precision, so two backups with the same reason in one minute get the
    // same name.
    return QStringLiteral(" 8.0_") + clock.now().toString(QStringLiteral("yyyyMMdd_hhmm_"));
}

}  // namespace plvx
