#pragma once
// What the treasurer decides for a statement line before it is booked: confirm the proposal,
// reject the line (it is not booked; the treasurer books it by hand if at all), give it back to
// matching, pay an invoice with it, or give it a counter account (it becomes a voucher). A counter
// account given to a line teaches a rule: the payee's IBAN, or a text pattern the treasurer names,
// proposes that account and tax key for later lines. Each decision is refused with a German
// message when it cannot be booked, and nothing changes then.

#include "storage/app_context.h"

#include <QString>
#include <optional>

namespace plvx::bankimport {

struct Decision {
    enum class Kind { Confirm, Reject, Reopen, Invoice, Account };
    Kind kind = Kind::Confirm;
    qint64 invoice = 0;     // Invoice
    int account = 0;        // Account: the account number (KNr)
    QString taxKey = QStringLiteral("0");
    QString pattern;        // Account: the text that proposes it from now on (else the payee's IBAN)
};

// Decides line `azNr` (AUSZUGSZEILE.AZNr). The lines of its statement that nobody decided are
// matched again afterwards, so a rule learned here proposes its account at once.
[[nodiscard]] bool decideLine(AppContext& app, int azNr, const Decision& decision);

}  // namespace plvx::bankimport
