#pragma once
// Reading the annual invoices back: the list of a year, one invoice with its bookkeeping lines,
// and the invoice items of a year ("Anzeigen"), whose missing rows are created first.

#include "common/money.h"
#include "storage/report_request.h"
#include "storage/app_context.h"
#include "storage/database.h"

#include <QString>
#include <optional>
#include <vector>

namespace plvx::billing {

struct InvoiceSummary {
    qint64 Rechnungsnr = 0;
    int PNr = 0;
    QString Name, Vorname;
    Money Rechnungsbetrag, Restbetrag;
    bool Sollstellung = false;
    QString Zahlungsartschluessel;  // of the person: l, u, b or empty
};

struct InvoiceLine {
    QString Kennzeichen;  // item code
    int PostenNr = 0;
    QString Bezeichnung;  // item text
    Money Betrag;
};

struct InvoiceItem {
    int PostenNr = 0;
    QString Bezeichnung, Kurztext;
    int incomeKnr = 0, expenseKnr = 0;
};

// The invoices of a year in name order.
std::vector<InvoiceSummary> invoiceList(storage::Database& db, int year);
// The invoice row (every field) and its lines in line order; nothing when there is none.
std::optional<storage::Row> invoiceRow(storage::Database& db, qint64 rnr);
std::vector<InvoiceLine> invoiceLines(storage::Database& db, qint64 rnr);

// "Anzeigen": refused with "Jahresrechnungen bereits erstellt" while the year's invoices exist;
// otherwise the year's missing invoice items are created with their accounts (all or nothing).
// False after the message.
[[nodiscard]] bool createMissingItems(AppContext& app);
// The invoice items of a year by item number, with the numbers of their accounts.
std::vector<InvoiceItem> invoiceItems(storage::Database& db, int year);
// The same as the item overview report (RvP_RPosten.rav, "RepRPosten") with P_Jahr and
// P_Vereinsname, at zoom 90 in the preview.
reports::ReportRequest invoiceItemsReport(storage::Database& db, int year);

}  // namespace plvx::billing
