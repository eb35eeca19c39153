/*
 * Checks German bank data as typed and computes ISO 7064 modulo 97-10 remainders and check digits.
 * Each check removes blanks and tests the form step by step. It returns a BankDataCheck carrying
 * the message of the first failed step, so the order of the tests decides which message the user
 * sees. Check digits are verified by moving the first four characters behind the rest and
 * requiring remainder 1 from mod97Is1. checkGlaeubigerID wraps the creditor identifier check for
 * dialogs and shows its message through Interaction.
 */
#include "common/account_checks.h"

#include "common/interaction.h"
#include "common/texts.h"

namespace plvx {

namespace {

// ASCII digits only, unlike QChar::isDigit, which also accepts other Unicode decimal digits.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// An empty text passes, since no character can fail.
bool allOf(QStringView text, bool (*accepted)(QChar)) {
    for (const QChar c : text)
        if (!accepted(c)) return false;
    return true;
}

bool isLetterOrDigit(QChar c) { return isLetter(c) || isDigit(c); }

BankDataCheck refused(const QString& normalized, const char* message) {
    return {false, normalized, QString::fromUtf8(message)};
}

}  // namespace

namespace {

// The remainder of the text read as a number, letters as two digits; -1 for another character.
int mod97(const QString& text) {
    // The remainder is reduced after every character, so it stays below 97 * 100 + 35 and cannot
    // overflow, whatever the length of the text.
    int remainder = 0;
    for (const QChar c : text) {
        int value = 0;
        if (isDigit(c)) value = c.unicode() - u'0';
        else if (isLetter(c)) value = c.toUpper().unicode() - u'A' + 10;
        else return -1;
        // A letter's value 10–35 takes two decimal places, so the remainder shifts by 100. For
        // "DE": 13, then 13 * 100 + 14 = 1314, and 1314 mod 97 = 53.
        remainder = (value >= 10 ? remainder * 100 : remainder * 10) + value;
        remainder %= 97;
    }
    return remainder;
}

}  // namespace

// A character outside digits and ASCII letters makes mod97 return -1, which is never 1.
bool mod97Is1(const QString& text) { return !text.isEmpty() && mod97(text) == 1; }

QString groupedByFour(const QString& text) {
    const QString compact = removeBlanks(text).toUpper();
    QString out;
    // The last group takes what is left: 22 characters give five groups of four and one of two.
    for (qsizetype i = 0; i < compact.size(); i += 4) {
        if (!out.isEmpty()) out += u' ';
        out += compact.mid(i, 4);
    }
    return out;
}

QString mod97CheckDigits(const QString& text) {
    // Appending "00" reserves the places of the two digits. 98 minus the remainder (0..96) then
    // gives "02".."98", which makes the extended number leave remainder 1.
    const int remainder = mod97(text + QStringLiteral("00"));
    if (remainder < 0) return QString();
    return QStringLiteral("%1").arg(98 - remainder, 2, 10, QChar(u'0'));
}

BankDataCheck checkIban(const QString& typed) {
    const QString iban = removeBlanks(typed).toUpper();
    // The prefix is tested before the length, so a foreign IBAN gets the country message whatever
    // its length.
    if (!iban.startsWith(QStringLiteral("DE"))) return refused(iban, "IBAN muss mit DE beginnen.");
    if (iban.size() != 22) return refused(iban, "Die IBAN muss in Deutschland genau 22 Zeichen lang sein.");
    if (!allOf(iban, isLetterOrDigit)) return refused(iban, "Die IBAN darf nur Buchstaben und Zahlen enthalten.");
    if (!allOf(QStringView(typed).mid(2), isDigit))
        return refused(iban, "Die IBAN darf ab der dritten Stelle nur Zahlen enthalten.");
    // Country code and check digits move behind the account part (ISO 13616).
    if (!mod97Is1(iban.mid(4) + iban.left(4)))
        return refused(iban, "Die Prüfziffer der IBAN stimmt nicht. Bitte die IBAN noch einmal vergleichen.");
    return {true, iban, QString()};
}

BankDataCheck checkBic(const QString& typed) {
    QString bic = removeBlanks(typed);
    // No BIC at all is accepted.
    if (bic.isEmpty()) return {true, bic, QString()};
    if (bic.size() != 8 && bic.size() != 11) return refused(bic, "BIC muss entweder acht oder elf Stellen lang sein.");
    bic = bic.toUpper();
    const QStringView firstSix = QStringView(typed).left(6);
    if (firstSix.size() < 6 || !allOf(firstSix, isLetter))
        return refused(bic, "Die BIC muss in den ersten 6 Stellen Buchstaben enthalten.");
    if (!allOf(bic, isLetterOrDigit)) return refused(bic, "Die BIC darf nur Buchstaben und Zahlen enthalten.mr1");
    return {true, bic, QString()};
}

BankDataCheck checkCreditorIdText(const QString& typed) {
    QString id = removeBlanks(typed);
    // A shorter text is refused here. A longer one passes on to the digit test and is then refused
    // by the exact length test.
    if (id.size() <= 17) return refused(id, "Gläubiger-ID muss 18-stellig sein.");
    id = id.toUpper();
    if (!id.startsWith(QStringLiteral("DE"))) return refused(id, "Die Gläubiger-ID muss mit DE beginnen.");
    // Indices 7 to 17, the 8th to 18th characters.
    if (!allOf(QStringView(id).mid(7, 11), isDigit))
        return refused(id, "Die Gläubiger-ID darf an der 8.-18.Stelle nur Zahlen enthalten.");
    if (id.size() != 18) return refused(id, "Die Gläubiger-ID muss in Deutschland genau 18 Zeichen lang sein.");
    // The business code (characters 5 to 7) does not take part in the check digits.
    if (!mod97Is1(id.mid(7) + id.left(4)))
        return refused(id, "Die Prüfziffer der Gläubiger-ID stimmt nicht. Bitte die Gläubiger-ID noch einmal vergleichen.");
    return {true, id, QString()};
}

bool checkGlaeubigerID(const QString& typed, QString& normalized, Interaction& ui) {
    const BankDataCheck result = checkCreditorIdText(typed);
    // The cleaned text is handed back even when the identifier is refused.
    normalized = result.normalized;
    if (!result.valid) ui.information(result.message);
    return result.valid;
}

}  // namespace plvx
