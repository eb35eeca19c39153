#pragma once
// The queries behind the grids of the billing windows, kept with the logic so that a dialog
// names what it shows and holds no SQL. Each names its parameters in order.

#include "billing/yearly_items.h"
#include "storage/database.h"

#include <QString>
#include <optional>

namespace plvx::billing {

// Persons an invoice is made for (members and applicants, not deleted), in German name order.
QString invoicePersonsQuery();
// The contribution statuses with a fee of their own (all but "-"), in their order.
QString contributionStatusesQuery();
// The steps of a graduated insurance (VNr): ENr, SNr, Bezeichnung, Betrag.
QString insuranceStepsQuery();
// The levies or insurances of a year (Jahr) for their windows: nr, Nummer, Bezeichnung,
// Kurzbezeichnung and Betrag (levies) or Art and Beitrag (insurances).
QString yearItemsQuery(ItemKind kind);
// The levies or insurances of a year (Jahr) for the bulk assignment: nr, Nummer, Bezeichnung,
// Betrag, and Beitragsart for insurances.
QString assignableItemsQuery(ItemKind kind);
// The items of the year (Jahr) the person (PNr) has no assignment of: nr, Nummer, Bezeichnung,
// and Betrag (levies) or Art (insurances).
QString offeredItemsQuery(ItemKind kind);

// The person's invoice of the year: Bezeichnung, Rechnungsdatum, Rechnungsbetrag, Sollstellung,
// Gedruckt; nothing when there is none.
std::optional<storage::Row> yearInvoiceOf(storage::Database& db, int pnr, int year);

}  // namespace plvx::billing
