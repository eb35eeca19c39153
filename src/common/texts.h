#pragma once
// Small text and number routines shared by every dialog and list.

#include "common/money.h"

#include <QByteArray>
#include <QString>

namespace plvx {

// Rounds to `decimals` places the way the value reads in decimal with 15 significant digits,
// halves away from zero: 2.675 gives 2.68 although the double lies just below 2.675.
double roundToDecimals(double value, int decimals);

// Gives an amount text two decimals where it has none or one: "12" → "12,00", "12,5" → "12,50".
// A text with two or more decimals stays as it is.
QString decimalCompletion(const QString& text);

// The amount with up to four decimals, completed to at least two, and the unit:
// "1234,50 €", "12,3456 DM". No thousands separator.
QString currencyText(Money amount, const QString& unit);

// Blanks appended up to `width`; a longer text is cut to `width`.
QString padRight(const QString& text, int width);

// `filler` prepended until the text is at least `width` long (it may overshoot with a filler
// longer than one character). An empty filler leaves the text as it is.
QString padLeft(const QString& text, const QString& filler, int width);

// "0" prepended until the text is longer than n, i.e. n + 1 characters.
QString zeroPad(const QString& text, int n);

// Every blank deleted.
QString removeBlanks(const QString& text);

// A blank appended when the last character lies below "A" (a digit or punctuation), so that
// "12 " sorts before "12A". An empty text stays empty.
QString numberSuffixBlank(const QString& text);

// A text of blanks only becomes empty.
QString blankToEmpty(const QString& text);

// Trailing blanks removed; a run of characters above code 64 at the end is cut to its first
// character ("12AB" → "12A", "ABC" → "A"). The garden number rule.
QString trailingRun(const QString& text);

// Result of the character checks below.
struct CheckedText {
    QString text;       // the cleaned text
    bool ok = true;     // false when something had to be replaced
    QString offending;  // mandateCharacters only: the refused characters joined by blanks
};

// In the three checks a text of blanks only is an empty field: it becomes empty and is fine.
// A text that is nothing but blanks after the replacement becomes empty, too, and is reported.

// Mandate references: every character other than A-Z, a-z, 0-9 and + , - . / : (a blank, too)
// becomes a blank and is reported.
CheckedText mandateCharacters(const QString& text);

// From the first character that is not a digit 0-9 on, everything becomes a blank and the text is
// reported.
CheckedText digitsOnly(const QString& text);

// As digitsOnly, for the letters A-Z and a-z.
CheckedText lettersOnly(const QString& text);

// One field of a semicolon-separated line as spreadsheets read it: in double quotes (inner quotes
// doubled) when it holds ";", a quote or a line break, else as it is.
QString semicolonField(const QString& text);

// A text field of a file that a spreadsheet may open, written so that it shows as text: one the
// spreadsheet would run as a formula (starting with "=", "+", "-", "@", a tab or a carriage return)
// gets an apostrophe in front. A number or telephone number ("-3,50", "+49 (30) 1234-5") stays as
// it is: with nothing but digits, blanks and + - / . , ( ) it holds nothing a formula could call.
QString spreadsheetText(const QString& text);

// Windows-1252, the 8-bit code page of the office programs the files are handed to: Latin-1
// except for the printable characters at 0x80–0x9F ("€", "„", "–", …).
QString fromWindows1252(const QByteArray& bytes);
// A character the code page lacks becomes "?".
QByteArray toWindows1252(const QString& text);
bool inWindows1252(QChar c);

}  // namespace plvx
