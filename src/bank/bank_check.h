#pragma once
// The bank-data check of the association and of every invoiced direct-debit payer, and the two
// printouts of the run protocol about the year's mandates and payment data.

#include "storage/app_context.h"

#include <QString>
#include <optional>

namespace plvx::bank {

// "Bankverbindung": marks the invoiced persons, names those without a payment type, checks every
// mandate of the billing year and the association's account, writes each problem to the run
// protocol ("Fehler: …" lines) with the closing line, and stores IBAN and BIC cleaned of blanks.
// The number of errors; nothing when the storage failed (reported).
[[nodiscard]] std::optional<int> Bankverbindungen_pruefen(AppContext& app);

// "LS- Mandate": the mandates of the invoiced direct-debit payers in the run protocol. The number
// listed; nothing when the storage failed.
[[nodiscard]] std::optional<int> Lastschriftmandate_ausgeben(AppContext& app);

// "Zhl-Daten": the invoices ready for payment kind `kind` ("l", "g", "u", "b") in the run
// protocol. `invoicedOnly`: the persons marked for invoicing only (once the check or the mandate
// list has run in the window). True when at least one invoice was listed.
bool Zahlungsdaten(AppContext& app, const QString& kind, bool invoicedOnly);

// The message of an empty payment-data list and whether it is an error box.
QString emptyPaymentDataText(const QString& kind, bool* isError = nullptr);

}  // namespace plvx::bank
