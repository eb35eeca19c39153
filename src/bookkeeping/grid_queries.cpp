/*
 * SQL text for the bookkeeping grids, each filtered by year or closing method and sorted for
 * display.
 */
#include "bookkeeping/grid_queries.h"

namespace plvx::bookkeeping {

QString chartAccountsQuery() {
    return QStringLiteral("SELECT IKNr, KNr, Bezeichnung, Saldo, SaldoText FROM KONTO WHERE Jahr = ? ORDER BY Jahr, KNr");
}

QString accountsBelowQuery() {
    return QStringLiteral("SELECT IKNr, KNr, Bezeichnung FROM KONTO WHERE Jahr = ? AND KNr < ? ORDER BY KNr");
}

// Both bounds are inclusive.
QString accountsBetweenQuery() {
    return QStringLiteral("SELECT KNr, Bezeichnung FROM KONTO WHERE Jahr = ? AND KNr >= ? AND KNr <= ? ORDER BY Jahr, KNr");
}

QString taxAccountsQuery() {
    return QStringLiteral("SELECT Bezeichnung, Konto FROM STEUERKONTO WHERE Abschlussart = ? ORDER BY Kennzeichen");
}

QString vouchersQuery() {
    // Vouchers keep internal account numbers; the left joins show KNr and keep vouchers without a
    // matching account.
    return QStringLiteral("SELECT v.Nr, v.Zeile, v.Datum, v.Belegnr, k.KNr AS Konto, g.KNr AS Gegenkonto, v.Betrag, "
                          "v.Buchungstyp, v.Steuerschluessel, v.Text, v.Gebucht FROM VORBUCHUNG v "
                          "LEFT JOIN KONTO k ON k.IKNr = v.Konto LEFT JOIN KONTO g ON g.IKNr = v.Gegenkonto "
                          "WHERE v.Jahr = ? ORDER BY v.Zeile");
}

}  // namespace plvx::bookkeeping
