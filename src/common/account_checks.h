#pragma once
// Checks of German bank data where it is typed: IBAN, BIC and the creditor identifier.
// Beyond the checks of form, IBAN and creditor identifier get their check digits verified
// (ISO 13616 / ISO 7064 modulo 97-10) and a German creditor identifier must have 18
// characters: a typing error must not reach the bank as a returned direct debit.

#include <QString>

namespace plvx {
class Interaction;
}

namespace plvx {

struct BankDataCheck {
    bool valid = false;
    QString normalized;  // what the caller stores when it stores the typed text
    QString message;     // empty when valid
};

// Blanks removed, upper case; "DE", 22 characters, letters and digits, from the third character
// of the text as typed on digits only (so a text typed with blanks is refused), check digits.
BankDataCheck checkIban(const QString& typed);

// Blanks removed; empty is valid; 8 or 11 characters, upper case, the first six characters as
// typed letters, then letters and digits only.
BankDataCheck checkBic(const QString& typed);

// The creditor identifier (VEREIN.GlaeubigerID) with its message, for callers that show it
// themselves (the command line).
BankDataCheck checkCreditorIdText(const QString& typed);

// The creditor identifier as the dialogs check it: the message is shown as information.
// Returns the validity; `normalized` receives the cleaned text.
bool checkGlaeubigerID(const QString& typed, QString& normalized, Interaction& ui);

// ISO 7064 modulo 97-10 over a text of digits and letters (A = 10 … Z = 35): true when the
// remainder is 1. Characters other than digits and ASCII letters give false.
bool mod97Is1(const QString& text);

// The printed form of an IBAN or a creditor reference: blanks removed, upper case, in groups of
// four separated by one blank ("DE89 3704 0044 0532 0130 00").
QString groupedByFour(const QString& text);

// The two check digits ("02" … "98") that make `text` followed by them pass mod97Is1; empty for
// a text with characters other than digits and ASCII letters.
QString mod97CheckDigits(const QString& text);

}  // namespace plvx
