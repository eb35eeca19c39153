/*
 * Supplies the SQL texts behind the billing grids and pick lists, plus the row lookup of a
 * person's invoice for a year. Callers bind every '?', and both item kinds alias their key as nr,
 * so callers read one column name.
 */
#include "billing/grid_queries.h"

namespace plvx::billing {

QString invoicePersonsQuery() {
    // Besides members, non-deleted persons with fee key 'b' appear too, even when they are not
    // members.
    return QStringLiteral("SELECT PNr, Name, Vorname FROM PERSON WHERE coalesce(Geloescht, 0) = 0 "
                          "AND (Mitglied = 1 OR Beitragsschluessel = 'b') "
                          "ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr");
}

QString contributionStatusesQuery() {
    return QStringLiteral("SELECT Kennzeichen, Bezeichnung FROM BEITRAGSSTATUS WHERE Kennzeichen <> '-' ORDER BY Nummer");
}

QString insuranceStepsQuery() {
    // Binds one parameter, the VNr; steps are ordered by SNr, with ENr breaking ties.
    return QStringLiteral("SELECT ENr, SNr, Bezeichnung, Betrag FROM STAFFELBEITRAG WHERE VNr = ? ORDER BY SNr, ENr");
}

QString yearItemsQuery(ItemKind kind) {
    if (kind == ItemKind::Levy)
        return QStringLiteral("SELECT UNr AS nr, Nummer, Bezeichnung, Kurzbezeichnung, Betrag FROM UMLAGE "
                              "WHERE Jahr = ? ORDER BY Nummer, UNr");
    // The LEFT JOIN keeps an insurance whose Beitragsart matches no VERSICHERUNGSART row; Art is
    // NULL then.
    return QStringLiteral("SELECT v.VNr AS nr, v.Nummer, v.Bezeichnung, v.Kurzbezeichnung, a.Bezeichnung AS Art, v.Beitrag "
                          "FROM VERSICHERUNG v LEFT JOIN VERSICHERUNGSART a ON a.Kennzeichen = v.Beitragsart "
                          "WHERE v.Jahr = ? ORDER BY v.Nummer, v.VNr");
}

QString assignableItemsQuery(ItemKind kind) {
    if (kind == ItemKind::Levy)
        return QStringLiteral("SELECT UNr AS nr, Nummer, Bezeichnung, Betrag FROM UMLAGE WHERE Jahr = ? ORDER BY Nummer, UNr");
    return QStringLiteral("SELECT VNr AS nr, Nummer, Bezeichnung, Beitrag AS Betrag, Beitragsart "
                          "FROM VERSICHERUNG WHERE Jahr = ? ORDER BY Nummer, VNr");
}

QString offeredItemsQuery(ItemKind kind) {
    if (kind == ItemKind::Levy)
        return QStringLiteral("SELECT u.UNr AS nr, u.Nummer, u.Bezeichnung, u.Betrag FROM UMLAGE u WHERE u.Jahr = ? "
                              "AND NOT EXISTS (SELECT 1 FROM MITGLIED_UMLAGE a WHERE a.UNr = u.UNr AND a.MNr = ?) "
                              "ORDER BY u.Nummer, u.UNr");
    return QStringLiteral("SELECT v.VNr AS nr, v.Nummer, v.Bezeichnung, k.Bezeichnung AS Art FROM VERSICHERUNG v "
                          "LEFT JOIN VERSICHERUNGSART k ON k.Kennzeichen = v.Beitragsart WHERE v.Jahr = ? "
                          "AND NOT EXISTS (SELECT 1 FROM MITGLIED_VERSICHERUNG a WHERE a.VNr = v.VNr AND a.MNr = ?) "
                          "ORDER BY v.Nummer, v.VNr");
}

std::optional<storage::Row> yearInvoiceOf(storage::Database& db, int pnr, int year) {
    // The year is bound as its decimal text, not as an integer.
    return db.selectOne(QStringLiteral("SELECT Bezeichnung, Rechnungsdatum, Rechnungsbetrag, Sollstellung, Gedruckt "
                                       "FROM JAHRESRECHNUNG WHERE PNr = ? AND Rechnungsjahr = ?"),
                        {pnr, QString::number(year)});
}

}  // namespace plvx::billing
