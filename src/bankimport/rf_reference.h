#pragma once
// The structured creditor reference of ISO 11649: "RF", two check digits and up to 21 letters or
// digits, checked by ISO 7064 modulo 97-10 over the reference followed by "RF" and the check
// digits. Our invoices carry "RF" + check digits + the invoice number, so a payment that gives
// the reference names its invoice exactly; a reference whose check digits do not fit names none.

#include <QString>
#include <optional>

namespace plvx::bankimport {

// The reference part (after the check digits) of `text` when the whole text, blanks and hyphens
// removed and in upper case, is a valid creditor reference; nothing otherwise.
std::optional<QString> rfReferencePart(const QString& text);

// The first valid creditor reference written into free text ("… RF18 2026 0017 …", groups of
// four separated by single blanks as the letters print it, or by hyphens), as its reference part; nothing when
// the text holds none. Where several lengths would pass, the longest is taken.
std::optional<QString> findRfReference(const QString& text);

// "RF" + check digits + `reference` (letters and digits, up to 21); for the tests' statements.
QString makeRfReference(const QString& reference);

}  // namespace plvx::bankimport
