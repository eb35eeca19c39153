#include "billing/invoiced_persons.h"

namespace plvx::billing {

void markInvoicedPersons(storage::Database& db) {
    // Who gets no invoice: deleted persons, non-members other than those billed as "b", and
    // members with key "e" who have nothing to pay (no individual amount, garden, levy,
    // insurance or community work, whatever its year). Only rows whose mark changes are written.
    const QString mark = QStringLiteral(
        "CASE WHEN coalesce(Geloescht, 0) <> 0"
        " OR (coalesce(Mitglied, 0) = 0 AND coalesce(Beitragsschluessel, '') <> 'b')"
        " OR (Beitragsschluessel = 'e'"
        " AND NOT EXISTS (SELECT 1 FROM MITGLIED m WHERE m.MNr = PERSON.PNr AND ("
        "   coalesce(m.BetragInd1, 0) <> 0 OR coalesce(m.BetragInd2, 0) <> 0 OR coalesce(m.BetragInd3, 0) <> 0"
        "   OR coalesce(m.BetragInd4, 0) <> 0 OR coalesce(m.BetragInd5, 0) <> 0))"
        " AND NOT EXISTS (SELECT 1 FROM PAECHTER p WHERE p.MNr = PERSON.PNr)"
        " AND NOT EXISTS (SELECT 1 FROM MITGLIED_UMLAGE u WHERE u.MNr = PERSON.PNr)"
        " AND NOT EXISTS (SELECT 1 FROM MITGLIED_VERSICHERUNG v WHERE v.MNr = PERSON.PNr)"
        " AND NOT EXISTS (SELECT 1 FROM ARBEIT a WHERE a.PNr = PERSON.PNr"
        "   AND (coalesce(a.Anteil, 0) <> 0 OR coalesce(a.Geleistet, 0) <> 0)))"
        " THEN 0 ELSE 1 END");
    db.exec(QStringLiteral("UPDATE PERSON SET Rechnung = ") + mark + QStringLiteral(" WHERE coalesce(Rechnung, -1) <> ") +
            mark);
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
