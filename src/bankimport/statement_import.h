#pragma once
// "Kontoauszug einlesen": a statement file becomes a statement of the books' bank account with its
// lines, each matched at once. Refused with a German message and nothing written: a file that is
// no statement, an account that is neither bank 1 nor bank 2, a statement read before (the same
// file, the same statement id, or entries read before in another file). The original file is kept
// under the association's "Datenaustausch/Kontoauszüge" by a name of the program's own.

#include "bankimport/matching.h"
#include "bookkeeping/payments.h"
#include "storage/app_context.h"

#include <QString>
#include <optional>

namespace plvx::bankimport {

// The folder under "Datenaustausch" that keeps the statement files read.
inline constexpr const char* kStatementFolder = "Kontoauszüge";

struct ImportOutcome {
    int KANr = 0;        // 0: refused or failed (the message was shown)
    int lines = 0;
    GroupCounts counts;
    QString keptFile;    // the copy in "Datenaustausch/Kontoauszüge"
    bookkeeping::PaymentKind bank = bookkeeping::PaymentKind::Bank1;
};

// `bank`: the payment account the statement belongs to; without it the account is found by the
// IBAN stored with bank 1 or bank 2, or is bank 1 when the statement's IBAN is the association's.
// A bank account read for the first time keeps the statement's IBAN from then on.
ImportOutcome importStatement(AppContext& app, const QString& path, std::optional<bookkeeping::PaymentKind> bank = {});

}  // namespace plvx::bankimport
