#pragma once
// The direct-debit file (pain.008.003.02) and the credit-transfer file (pain.001.003.03) of the
// billing year: the refusals before the due date, the choice of invoices and payers, first or
// recurrent collection from the mandate history, the rows of the file, its collective payment,
// and the file itself in "Datenaustausch".
//
// The run is one transaction: its rows, the mandates' "used" marks and the register row are kept
// only when the file was written complete and valid against the official schema; otherwise all
// of it goes, and the run protocol tells why. The file is written under a temporary name and
// renamed into place only after the commit (exchange_folder.h: what a kill leaves between).

#include "bank/sepa_schema.h"
#include "common/money.h"
#include "storage/app_context.h"

#include <QDate>
#include <QString>

namespace plvx::bank {

// "L" or "G".
QString typLetter(SepaKind kind);
// "Lastschrift" / "Gutschrift" forms of the texts.
QString kindWord(SepaKind kind);

enum class SepaPrecheck {
    Ok,
    Refused,         // a message was shown
    BankDataErrors,  // the bank-data check counted errors: the caller shows the run protocol
};

// Steps before the due date: invoices created, no file of this kind yet, the bank-data check.
[[nodiscard]] SepaPrecheck sepaPrecheck(AppContext& app, SepaKind kind);

// Today + 9 days: the earliest due date.
QDate earliestDueDate(const Clock& clock);
// The due-date field when it is left: a valid date on or after the earliest comes back; a date
// before it shows "Fälligkeitsdatum kann frühestens … sein. " and `text` becomes the earliest;
// an invalid date shows the date check's message. Nothing is returned in both cases.
std::optional<QDate> acceptDueDate(QString& text, const Clock& clock, Interaction& ui);

struct SepaOutcome {
    bool ok = false;
    int DateiNr = 0;
    QString DateiName;
    QString path;  // the written file
    QString folder;
    int transactions = 0;
    Money total;  // what the file collects (pays out)
};

// What the window after the run tells the treasurer of a written file: kind, name, count and total
// (German amount, "EUR" as in the protocol) on the first line, the folder on the second.
QString sepaOutcomeSummary(const SepaOutcome& outcome, SepaKind kind);

// The file of the billing year with due date `due` (steps after the due-date dialog). The run
// protocol holds the writer's lines afterwards, also after a failure.
[[nodiscard]] SepaOutcome createSepaFile(AppContext& app, SepaKind kind, const QDate& due);

}  // namespace plvx::bank
