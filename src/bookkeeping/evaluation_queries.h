#pragma once
// The queries behind the grids of the evaluation windows and the statement-layout editors,
// kept with the logic so that a window names what it shows and holds no SQL. Each names its
// parameters in order.

#include <QString>

namespace plvx::bookkeeping {

// The bookings of a year (Jahr) on which an account (IKNr) is account or counter account:
// BNr, Datum, Belegnr, Konto, Gegenkonto (numbers), Betrag, Buchungstyp, Steuerschluessel, Text.
QString accountBookingsQuery();
// The posted bookings of a year (Jahr) on which an account (IKNr) is account, counter account
// or tax account; the columns as above and Steuerbetrag.
QString accountSheetBookingsQuery();
// The sheets of an account (IKNr): KBINr, KBNr, Ausdruck, BNrAnfang, BNrEnde, Soll, Haben, Saldo.
QString accountSheetsQuery();
// Every booking of a year (Jahr), as accountBookingsQuery.
QString yearBookingsQuery();
// The open annual invoices of a year (Rechnungsjahr as text) by name: Rechnungsnr, Bezeichnung,
// Rechnungsbetrag, Restbetrag, Zahlungsdatum.
QString openInvoicesQuery();

}  // namespace plvx::bookkeeping
