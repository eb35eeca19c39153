/*
 * SQL for the evaluation grids, built from one shared booking column list so every booking grid
 * shows the same columns. Each function only returns text, and the caller binds the parameters.
 */
#include "bookkeeping/evaluation_queries.h"

namespace plvx::bookkeeping {

namespace {
// Bookings store internal account numbers (IKNr); the two left joins show the KNr the user knows
// and keep bookings without a matching account, with a null number.
const char* kBookingColumns =
    "SELECT b.BNr, b.Datum, b.Belegnr, k.KNr AS Konto, g.KNr AS Gegenkonto, b.Betrag, b.Buchungstyp, "
    "b.Steuerschluessel, b.Steuerbetrag, b.Text FROM BUCHUNG b "
    "LEFT JOIN KONTO k ON k.IKNr = b.Konto LEFT JOIN KONTO g ON g.IKNr = b.Gegenkonto ";
}

QString accountBookingsQuery() {
    // ?2 is bound once and used for both account and counter account.
    return QString::fromUtf8(kBookingColumns) +
           QStringLiteral("WHERE b.Jahr = ?1 AND (b.Konto = ?2 OR b.Gegenkonto = ?2) ORDER BY b.BNr");
}

QString accountSheetBookingsQuery() {
    return QString::fromUtf8(kBookingColumns) +
           QStringLiteral("WHERE b.Jahr = ?1 AND b.Gebucht = 1 AND (b.Konto = ?2 OR b.Gegenkonto = ?2 OR b.Steuerkonto = ?2) "
                          "ORDER BY b.BNr");
}

QString accountSheetsQuery() {
    return QStringLiteral("SELECT KBINr, KBNr, Ausdruck, BNrAnfang, BNrEnde, Soll, Haben, Saldo FROM KONTENBLATT "
                          "WHERE KontoNr = ? ORDER BY KBINr");
}

QString yearBookingsQuery() {
    return QString::fromUtf8(kBookingColumns) + QStringLiteral("WHERE b.Jahr = ? ORDER BY b.BNr");
}

QString openInvoicesQuery() {
    return QStringLiteral("SELECT Rechnungsnr, Bezeichnung, Rechnungsbetrag, Restbetrag, Zahlungsdatum FROM JAHRESRECHNUNG "
                          "WHERE Restbetrag <> 0 AND Rechnungsjahr = ? ORDER BY Rechnungsjahr, Bezeichnung COLLATE DE");
}

}  // namespace plvx::bookkeeping
