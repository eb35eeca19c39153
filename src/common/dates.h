#pragma once
// Dates as the association's records keep them: text "dd.MM.yyyy".

#include <QDate>
#include <QString>
#include <optional>

namespace plvx {

class Clock;
class Interaction;

// Reads "d.m.yy", "dd.mm.yyyy" and the like (day and month of one or two digits, year of two or
// four digits, blanks around the text ignored). A two-digit year 90..99 is 19xx, any other 20xx,
// the same rule the date check uses for a text it refuses, so the user meets one rule only
// ("31.12.22" is 2022, "31.12.99" is 1999; a birth date before 1990 needs four digits).
std::optional<QDate> parseDate(const QString& text);

// "dd.MM.yyyy".
QString formatDate(const QDate& date);

// A date that must not lie after `today` (birth, application, joining, signature): a two-digit
// year that would put it after today is read as 19xx ("1.2.60" → "1.2.1960"). Any other text
// comes back as it is, for checkDate to normalise or refuse.
QString pastCenturyDate(const QString& text, const QDate& today);

// The date check every date field runs when it is left. Normalises `text` in place and returns
// true for an empty text or a valid date; otherwise shows
// "'<text>'  ist kein gültiges Datum!" and returns false.
//  - six to eight characters without a point get points after characters 2 and 4
//    ("311222" → "31.12.22", "31122022" → "31.12.2022");
//  - a valid date comes back as "dd.MM.yyyy";
//  - a refused "dd.mm.yy" gets its year completed all the same ("31.02.22" → "31.02.2022"),
//    so the field shows what the user most likely meant to correct.
bool checkDate(QString& text, Interaction& ui);

// Day, month and year of a date text; 0 when the text is no date.
int dayOfDate(const QString& dateText);
int monthOfDate(const QString& dateText);
int yearOfDate(const QString& dateText);

// "dd.MM.yyyy hh:mm:ss" of now, as written into protocol entries.
QString dateTimeText(const Clock& clock);

// The name of a backup folder without its reason: " 8.0_" + now as "yyyyMMdd_hhmm_".
// The old program glued it to the backup directory with a backslash; here it is one path
// component: QDir(backupDir).filePath(backupStamp(clock) + reason).
QString backupStamp(const Clock& clock);

}  // namespace plvx
