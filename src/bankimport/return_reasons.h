#pragma once
// Why a direct debit came back: the ISO reason codes of the SEPA rulebook with their German
// meaning, and how a code is found in a bank's text where the file has no field for it.

#include <QString>

namespace plvx::bankimport {

// "Konto erloschen" for AC04 …; the code itself for one not in the list.
QString returnReasonText(const QString& code);

// The account is gone or its holder died: the mandate must not be used again until the
// treasurer has corrected the member's bank data (AC04 account closed, MD07 debtor deceased).
bool mandateEndsWith(const QString& code);

// The first ISO reason code standing as a word in `text` ("… RUECKLASTSCHRIFT AC04 …"), or empty.
QString reasonCodeIn(const QString& text);

// Whether a bank's business code (GVC) or text marks an entry as a returned debit or transfer.
bool isReturnCode(int businessCode);
bool isReturnText(const QString& text);

}  // namespace plvx::bankimport
