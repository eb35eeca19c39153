#pragma once
// The structured creditor reference (ISO 11649, "RF" + two check digits + up to 21 letters and
// digits) that our letters ask transfer payers to give, and that comes back on the bank
// statement: made from the invoice number, so that a payment names its invoice exactly.
//
// Two forms: the electronic one without blanks ("RF18539007547034"), which the payment code and
// the bank's files carry, and the printed one in groups of four ("RF18 5390 0754 7034",
// account_checks.h: groupedByFour), which a person reads and types. Reading accepts either, in
// any case, with blanks anywhere.

#include <QList>
#include <QString>
#include <optional>

namespace plvx {

// "RF" + check digits + `body` in the electronic form. Nothing for a body that is empty, longer
// than 21 characters or holds anything but the letters A–Z and digits (lower case counts as
// upper case).
std::optional<QString> creditorReference(const QString& body);

// A reference in the electronic form when `text` is a valid one (blanks anywhere, any case);
// nothing when it is none or its check digits do not fit.
std::optional<QString> parseCreditorReference(const QString& text);

// The reference of an invoice number (body: its decimal digits); nothing for a number below 1.
std::optional<QString> invoiceReference(qint64 rechnungsnr);
// The invoice number a valid reference names (its body all digits, without a leading zero);
// nothing for any other text.
std::optional<qint64> invoiceNumberOfReference(const QString& text);

// The invoice numbers of the references of ours in a free text (the remittance of a bank
// statement line), in their order, each once. A reference counts in the electronic form
// ("RF602026001", also glued to what precedes it, as in "SVWZ+RF602026001") and in the printed
// form, whose groups of four end with the first shorter one ("RF60 2026 001 2026" names
// 2026001); any case. Only references whose check digits fit count.
QList<qint64> invoiceNumbersInText(const QString& text);

}  // namespace plvx
