#pragma once
// Printing the annual invoices ("Jahresrechnungen drucken"): which invoices (all, by payment
// method, or one), in which order, their letters written line by line into the print work
// tables DRUCKKOPF, DRUCKZEILE and DRUCKBLOCK, and the report "RepRechnung" of
// "RvP_JRechnung.rav" that draws them. The letters show the invoices as the run booked them.

#include "billing/invoice_print_lines.h"
#include "billing/invoice_print_order.h"
#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QList>
#include <optional>

namespace plvx::billing {

inline const QString kInvoiceReportFile = QStringLiteral("RvP_JRechnung.rav");
inline const QString kInvoiceReport = QStringLiteral("RepRechnung");

// "Zahlungsart": "Alle", "Lastschrift", "Überweisung", "Bar".
enum class InvoicePayment { Alle, Lastschrift, Ueberweisung, Bar };

struct InvoicePrintChoice {
    int year = 0;
    // "Einzeldruck": the one invoice chosen (0: the choice was cancelled); payment and order
    // do not count then.
    bool single = false;
    qint64 Rechnungsnr = 0;
    InvoicePayment payment = InvoicePayment::Alle;
    InvoiceOrder order = InvoiceOrder::NameVorname;
    // Only the invoices that did not go by e-mail (invoice_mail.h).
    bool paperOnly = false;
};

// The years of the window's list: the latest year up to the billing year that has invoices,
// and the four before it; the first is preselected. Empty when no year has invoices.
QList<int> invoicePrintYears(storage::Database& db, int billingYear);

// Selection and order (RNr of the invoices). False after the message: "Für den Jahrgang sind
// keine Daten vorhanden.", "Keine Jahresrechnungen ausgewählt." or a storage error.
[[nodiscard]] bool selectInvoicesForPrint(AppContext& app, const InvoicePrintChoice& choice);

// Empties the three work tables and writes the letters of the invoices with RNr > 0 in RNr
// order, in one transaction. Returns how many; nothing after the message.
std::optional<int> prepareInvoicePrint(AppContext& app);

// Empties the work tables (the window does so when it closes). False after the message.
[[nodiscard]] bool clearInvoicePrint(AppContext& app);

// The report over the work tables. `year` gives the currency: "DM" before 2002, "€" after.
// Besides the three tables it gets `RvTC_Zahlcode` (DKNr, Text): the payment code of each
// letter of a member who pays by transfer and owes something, read when the request is made;
// the layout draws it beside the payment text, under the total.
reports::ReportRequest invoiceReport(AppContext& app, int year);

// Everything both buttons run: selection, order, preparation and the report. Nothing after the
// message.
std::optional<reports::ReportRequest> runInvoicePrint(AppContext& app, const InvoicePrintChoice& choice);

// The one invoice of a person of a year, printed alone ("Vorschau Jahresrechnung" and
// `invoices preview`): the letter exactly as the run booked it. Nothing after
// "Für <Vorname Name> ist für <Jahr> keine Jahresrechnung vorhanden." or another message.
std::optional<reports::ReportRequest> personInvoicePrint(AppContext& app, qint64 pnr, int year);

// The letter of a person's invoice of a year as lines, composed from the invoice as booked and
// written nowhere (the window "Vorschau Jahresrechnung"); nothing when there is no invoice.
std::optional<InvoicePrint> bookedLetter(storage::Database& db, qint64 pnr, int year);

// Grid queries of the print windows. The invoices of a year (Rechnungsjahr as text) by
// Bezeichnung: Rechnungsnr, Bezeichnung, Name, Vorname, Rechnungsbetrag, PNr and the person's
// Zahlungsartschluessel.
QString yearInvoicesQuery();
// The persons of the invoice preview: not deleted, members or applicants, by name: PNr, Name,
// Vorname.
QString previewPersonsQuery();

}  // namespace plvx::billing
