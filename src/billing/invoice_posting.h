#pragma once
// Posting the annual invoices as receivables ("Sollstellung") and taking the postings back.
// Every bookkeeping line of an invoice becomes one booking between the income account of its
// invoice item and the receivables account of the year, applied through the posting rule;
// SOLLSTELLUNG remembers which bookings belong to which invoice.
//
// Nothing here commits: inside the caller's transaction each invoice stays whole or leaves
// nothing, so a failing invoice is undone on its own and the caller decides about the rest.

#include "storage/app_context.h"
#include "storage/database.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace plvx::storage {
class TFTabFunc;
}
namespace plvx::bookkeeping {
class PostingTotals;
}

namespace plvx::billing {

// What one step over all invoices of a year did: the persons that failed and the protocol lines
// ("Fehler: <PNr>:<Name>,<Vorname>") in the order they happened.
struct StepOutcome {
    int errors = 0;
    int done = 0;  // invoices handled without error
    bool cancelled = false;  // "Abbrechen" pressed: the caller undoes the step
    QStringList protocol;
};

// IKNr of the receivables account of the year: the income account of the item with code j.
std::optional<int> receivablesAccount(storage::Database& db, int year);

// The booking date: the invoice date when the year is the calendar year, else "01.01.<year>".
QString postingDate(const QString& invoiceDate, int year, int calendarYear);

// Why an invoice date cannot date the postings of the billing year: when the invoice date is the
// booking date (the billing year is the calendar year) it must lie in that year, else every
// posting of the year would land in another ("Rechnungsdatum muß in <year> liegen!"). Empty when
// the date will do.
QString invoiceDateProblem(const QString& invoiceDate, int year, int calendarYear);

// Posts the invoice `rnr` (one booking and one SOLLSTELLUNG row per detail line, Sollstellung
// TRUE). Nothing for a posted invoice. False when the booking creator failed; throws StorageError
// or PostingRefused. The caller holds the transaction. With `totals` the account moves are
// collected there for the caller to apply.
[[nodiscard]] bool postInvoice(AppContext& app, storage::TFTabFunc& creators, qint64 rnr, int receivables,
                               const QString& bookingDate, const QString& text,
                               bookkeeping::PostingTotals* totals = nullptr);

// Takes back the postings of the invoice `rnr`: every booking of its SOLLSTELLUNG rows on both
// accounts, the bookings and the rows, and Sollstellung FALSE. A row whose booking is gone is
// removed without touching an account. With `totals` as for postInvoice.
void takeBackInvoicePostings(storage::Database& db, qint64 rnr, bookkeeping::PostingTotals* totals = nullptr);

// Posts every unposted invoice of the year in name order, each whole or not at all
// (progress "Jahresrechnungen Sollstellung"). The protocol starts with its heading line.
StepOutcome postAllInvoices(AppContext& app, int year);

// Takes back the postings of every invoice of the year, each whole or not at all.
StepOutcome takeBackAllPostings(AppContext& app, int year);

}  // namespace plvx::billing
