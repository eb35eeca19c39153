#include "billing/invoiced_persons.h"

namespace plvx::billing {

void markInvoicedPersons(storage::Database& db) {
    db.exec(QStringLiteral("UPDATE PERSON SET Rechnung = 1"));
    db.exec(QStringLiteral("UPDATE PERSON SET Rechnung = 0 WHERE coalesce(Geloescht, 0) <> 0"));
    db.exec(QStringLiteral(
        "UPDATE PERSON SET Rechnung = 0 WHERE COALESCE(Mitglied, 0) = 0 AND COALESCE(Beitragsschluessel, '') <> 'b'"));
    // The assignments and work rows count whatever their year.
    db.exec(QStringLiteral(
        "UPDATE PERSON SET Rechnung = 0 WHERE Beitragsschluessel = 'e' AND Rechnung = 1"
        " AND NOT EXISTS (SELECT 1 FROM MITGLIED m WHERE m.MNr = PERSON.PNr AND ("
        "   COALESCE(m.BetragInd1, 0) <> 0 OR COALESCE(m.BetragInd2, 0) <> 0 OR COALESCE(m.BetragInd3, 0) <> 0"
        "   OR COALESCE(m.BetragInd4, 0) <> 0 OR COALESCE(m.BetragInd5, 0) <> 0))"
        " AND NOT EXISTS (SELECT 1 FROM PAECHTER p WHERE p.MNr = PERSON.PNr)"
        " AND NOT EXISTS (SELECT 1 FROM MITGLIED_UMLAGE u WHERE u.MNr = PERSON.PNr)"
        " AND NOT EXISTS (SELECT 1 FROM MITGLIED_VERSICHERUNG v WHERE v.MNr = PERSON.PNr)"
        " AND NOT EXISTS (SELECT 1 FROM ARBEIT a WHERE a.PNr = PERSON.PNr"
        "   AND (COALESCE(a.Anteil, 0) <> 0 OR COALESCE(a.Geleistet, 0) <> 0))"));
}

int invoicedPersonCount(storage::Database& db) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM PERSON WHERE Geloescht = 0 AND Rechnung = 1")).toInt();
}

bool isPaymentType(const QString& key) { return key == u"l" || key == u"u" || key == u"b"; }

std::vector<PersonWithoutPaymentType> invoicesWithoutPaymentType(storage::Database& db, int year) {
    std::vector<PersonWithoutPaymentType> out;
    for (const storage::Row& r : db.select(
             QStringLiteral("SELECT p.PNr, p.Name, p.Vorname FROM JAHRESRECHNUNG j JOIN PERSON p ON p.PNr = j.PNr "
                            "WHERE j.Rechnungsjahr = ? AND coalesce(j.Rechnungsbetrag, 0) <> 0 "
                            "AND coalesce(p.Zahlungsartschluessel, '') NOT IN ('l', 'u', 'b') "
                            "ORDER BY p.Name COLLATE DE, p.Vorname COLLATE DE, p.PNr"),
             {QString::number(year)}))
        out.push_back({r.toInt("PNr"), r.text("Name"), r.text("Vorname")});
    return out;
}

}  // namespace plvx::billing
