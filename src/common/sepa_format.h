#pragma once
// The small text forms of a SEPA file: names as the bank takes them, amounts, identifiers and
// the file name.

#include "common/money.h"

#include <QDateTime>
#include <QString>

namespace plvx {

// The characters German banks take in names and texts of a SEPA file: a-z A-Z 0-9, blank and
// / - ? : ( ) . , ' + and the & * $ % of their extension.
bool inSepaCharacterSet(char32_t c);
// A name or text in that set, at most `width` characters: umlauts and "ß" spelled out
// ("Müller" → "Mueller"), other letters as their base letters ("Ayşe" → "Ayse", "Łódź" →
// "Lodz"), anything else a blank ("A=B" → "A B").
QString sepaText(const QString& text, qsizetype width);

// "BanknameErzeugen": the SEPA form of a name, cut to 70 characters; a comma at position 69 and a
// comma or blank at position 70 are dropped with the rest.
QString bankName(const QString& text);
// The remittance text of a transaction: its SEPA form, at most 140 characters.
QString remittanceText(const QString& text);

// Control sum: point as separator, only the decimals needed ("140", "12.4", "120.5").
QString controlSumText(Money amount);
// Instructed amount: the same with ".00" when there is no point ("140.00", "12.4").
QString instructedAmountText(Money amount);

// "SEPA" + number with at least seven digits + kind letter + ".XML": SEPA0000012L.XML.
QString sepaFileName(int dateiNr, const QString& typ);

// Message identifier: "LAST-" / "GUT-" + year + "-" + dd-MM-yyyy, then the file's number and the
// time of creation, so that a file made again on the same day (file numbers are given out again
// after a take-back) is no duplicate for the bank: LAST-2026-15-10-2026-3-143005.
QString messageId(const QString& typ, int year, const QDateTime& created, int dateiNr);

// IBAN and BIC as the schema wants them: upper case without blanks.
QString compactUpper(const QString& text);

}  // namespace plvx
