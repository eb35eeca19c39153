#pragma once
// The annual invoice run ("Erstellen Buchen"): the insurance fees refreshed, the persons to
// invoice marked, one invoice per person with every bookkeeping line, empty invoices dropped, and
// every invoice posted as a receivable.
//
// The run is one unit: after its backup it works in one transaction in which every person stays
// whole or leaves nothing (item_blocks.h), so a failing person is undone on its own and counted, and a creation with any error leaves the
// database exactly as before (no half-made year, JErstellung untouched). A posting with errors
// takes back all postings and keeps the unposted invoices, as the year's state table requires.

#include "billing/invoice_posting.h"
#include "common/money.h"
#include "storage/app_context.h"

#include <QString>
#include <optional>

namespace plvx::billing {

// The backup reason of the run.
inline constexpr const char* kInvoiceRunBackup = " - vor JRg-EuB";

// "Jahresrechnungen bereits erstellt"
QString invoicesCreatedText();
// "Abbrechen" during a run that therefore changed nothing.
QString runCancelledText();

// Refreshes the fees of the year's insurance assignments from their insurance (kind 1) or step
// (kind 2); kind 3 keeps its individual amounts. False after "Die Beitragsätze konnten nicht
// vollständig aktualisiert werden!" (nothing of the refresh stays then).
[[nodiscard]] bool refreshInsuranceFees(AppContext& app, int year);

// PERSON.Rechnung TRUE exactly for the persons to invoice: not deleted, members or applicants,
// and a partner key 'e' only with something of their own to pay. All or nothing: false after the
// storage error was shown, and the flags are as they were.
[[nodiscard]] bool markInvoicedPersons(AppContext& app);

// The year's texts of the invoice print (RECHNUNGSDATEN), replaced. Throws StorageError.
void fillInvoiceData(storage::Database& db, int year);

// One invoice per marked person of the year, in name order, each whole or not at all.
// Does not touch JErstellung. The protocol starts with "Erstellung der Jahresrechnungen für <Y>".
StepOutcome createInvoices(AppContext& app, int year, const QString& invoiceDate);

// Deletes the year's invoices without anything to pay or to show (the amounts of a work credit
// equal to the share keep theirs). Returns how many were deleted.
int dropEmptyInvoices(storage::Database& db, int year);

// What a finished run reports.
struct InvoiceRunResult {
    bool created = false;  // the invoices exist (JErstellung = Y)
    bool posted = false;   // and are all posted
    int invoices = 0;
    Money total;
    bool showProtocol = false;  // the run protocol lists errors worth showing
};

// "Erstellen Buchen" for the billing year. `date` is the invoice date typed on the command line;
// without it the user is asked ("Rechnungsdatum <today>", then "Jahresrechnungen: Datum"). When
// the billing year is the calendar year the date must lie in it (invoiceDateProblem).
// Nothing when the run was refused or cancelled before it changed anything.
std::optional<InvoiceRunResult> runInvoiceCreation(AppContext& app, const std::optional<QString>& date = std::nullopt);

}  // namespace plvx::billing
