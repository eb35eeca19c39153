/*
 * Reads everything one billing year's invoices are built from into a YearData value, and writes
 * nothing. loadYear runs a fixed series of selects on the given database and fills maps keyed by
 * the tables' numbers or codes. loadSettlements is a helper shared by the electricity and water
 * settlement tables. The two VERBRAUCHSABRECHNUNG flags are read before the settlements because
 * they decide whether those tables are queried at all. Storage errors from the database calls
 * propagate to the caller.
 */
#include "billing/invoice_run_loader.h"

namespace plvx::billing::invoice_year {

namespace {

// The filter shared by both settlement queries. Its one placeholder takes the year, which
// loadSettlements binds.
const QString kFinalSettlement =
    QStringLiteral("Jahr = ? AND RTyp IN ('Std', 'End', 'EoZ', 'EmZ')");

// Fills `into` with one settlement per PNr. Rows arrive in RNr order and try_emplace keeps the
// first one. For example, a person with final settlements RNr 7 and RNr 12 keeps RNr 7. The table
// name is concatenated into the SQL, and both callers here pass literal names.
void loadSettlements(storage::Database& db, const QString& table, int year, std::unordered_map<int, Settlement>& into) {
    for (const storage::Row& r : db.select(QStringLiteral("SELECT RNr, PNr, RBetrag FROM ") + table +
                                           QStringLiteral(" WHERE ") + kFinalSettlement +
                                           QStringLiteral(" ORDER BY RNr"),
                                           {year}))
        into.try_emplace(r.toInt("PNr"), Settlement{r.toInt("RNr"), r.money("RBetrag")});
}

}  // namespace

// Maps filled with operator[] keep the last row read for a duplicate key. firstGarden, partnerOf
// and the settlement maps use try_emplace and keep the first.
YearData loadYear(storage::Database& db, int year, const QString& date) {
    YearData d;
    d.year = year;
    d.date = date;
    // Only the first VEREIN row by rowid is read. With no row, the prices keep the zero defaults
    // of YearData.
    if (const auto v = db.selectOne(QStringLiteral("SELECT * FROM VEREIN ORDER BY rowid LIMIT 1"))) {
        // i + 1 maps the zero-based array index to the column suffix, so Pachtpreis1..Pachtpreis5
        // land in leasePrice[0..4].
        for (int i = 0; i < 5; ++i) d.leasePrice[size_t(i)] = v->real(QStringLiteral("Pachtpreis%1").arg(i + 1));
        d.Wohnpreis = v->real("Wohnpreis");
        d.Grundsteuerpreis = v->real("Grundsteuerpreis");
    }
    // Keyed by Kennzeichen. The four amounts fill Fees in the order land, verein, b1, b2.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT * FROM BEITRAGSSTATUS")))
        d.fees[r.text("Kennzeichen")] = {r.money("BeitragLand"), r.money("BeitragVerein"), r.money("Beitrag1"),
                                         r.money("Beitrag2")};
    // This map and itemOfPosten are the two steps YearData::item resolves. First the code gives
    // the template's Postennr, then Postennr + running − 1 gives this year's IPNr.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT Kennzeichen, Postennr FROM RECHNUNGSSTEUERUNG")))
        d.postenNr[r.text("Kennzeichen")] = r.toInt("Postennr");
    // Only this year's items are read. A PostenNr that occurs in several rows keeps whichever row
    // comes last, and the query sets no order.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT IPNr, PostenNr FROM RECHNUNGSPOSTEN WHERE Jahr = ?"), {year}))
        d.itemOfPosten[r.toInt("PostenNr")] = r.toInt("IPNr");
    // Keyed by UNr. The amount lives here, while the member assignments loaded below carry only
    // the UNr.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT UNr, Nummer, URNr, Betrag FROM UMLAGE WHERE Jahr = ?"), {year}))
        d.levies[r.toInt("UNr")] = {r.toInt("Nummer"), r.toInt("URNr"), r.money("Betrag")};
    // Keyed by VNr. Amounts for insurances come from the member assignment rows, not from here.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT VNr, Nummer, VRNr FROM VERSICHERUNG WHERE Jahr = ?"), {year}))
        d.insurances[r.toInt("VNr")] = {r.toInt("Nummer"), r.toInt("VRNr")};
    for (const storage::Row& r : db.select(QStringLiteral("SELECT ENr, Bezeichnung FROM STAFFELBEITRAG")))
        d.stepName[r.toInt("ENr")] = r.text("Bezeichnung");
    for (const storage::Row& r : db.select(QStringLiteral("SELECT KolonieNr, Text FROM KOLONIE")))
        d.colonyText[r.toInt("KolonieNr")] = r.text("Text");
    // Keyed by the GNr text. A repeated GNr is overwritten by the later row.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT GNr, GBez, Kolonie, Flaeche, Wohnflaeche, Grundflaeche, "
                                                          "Pachtpreis, WGBerechnung, GBerechnung, Wohnpauschal, GrundPauschal "
                                                          "FROM GARTEN"))) {
        Garden g;
        g.GNr = r.text("GNr");
        g.GBez = r.text("GBez");
        g.Kolonie = r.toInt("Kolonie");
        g.Flaeche = r.real("Flaeche");
        g.Wohnflaeche = r.real("Wohnflaeche");
        g.Grundflaeche = r.real("Grundflaeche");
        g.Pachtpreis = r.toInt("Pachtpreis");
        g.WGBerechnung = r.text("WGBerechnung");
        g.GBerechnung = r.text("GBerechnung");
        g.Wohnpauschal = r.money("Wohnpauschal");
        g.GrundPauschal = r.money("GrundPauschal");
        d.gardens[g.GNr] = g;
    }
    // The first tenancy in key order.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT MNr, GNr FROM PAECHTER ORDER BY MNr, GNr")))
        d.firstGarden.try_emplace(r.toInt("MNr"), r.text("GNr"));
    // Rechnung is read as stored. It is not recomputed here.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT PNr, Name, Vorname, Beitragsschluessel, Rechnung FROM PERSON")))
        d.persons[r.toInt("PNr")] = {r.text("Name"), r.text("Vorname"), r.text("Beitragsschluessel"), r.boolean("Rechnung")};
    // A row naming the person first wins over one naming the person second.
    const auto partners = db.select(QStringLiteral("SELECT PNr1, PNr2 FROM PARTNERSCHAFT ORDER BY ENr"));
    for (const storage::Row& r : partners) d.partnerOf.try_emplace(r.toInt("PNr1"), r.toInt("PNr2"));
    // The second pass over the same rows only fills persons still missing. For example, rows (1,2)
    // then (3,1): the first pass sets 1→2 and 3→1. The second pass adds 2→1, and its 1→3 is
    // dropped because 1 is already set.
    for (const storage::Row& r : partners) d.partnerOf.try_emplace(r.toInt("PNr2"), r.toInt("PNr1"));
    // Columns BetragInd1..5 and TextInd1..5 go to index 0..4 of the two arrays, again via i + 1.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT MNr, BetragInd1, BetragInd2, BetragInd3, BetragInd4, "
                                                          "BetragInd5, TextInd1, TextInd2, TextInd3, TextInd4, TextInd5 "
                                                          "FROM MITGLIED"))) {
        Individual ind;
        for (int i = 0; i < 5; ++i) {
            ind.amount[size_t(i)] = r.money(QStringLiteral("BetragInd%1").arg(i + 1));
            ind.text[size_t(i)] = r.text(QStringLiteral("TextInd%1").arg(i + 1));
        }
        d.individual[r.toInt("MNr")] = ind;
    }
    // The WHERE fixes Jahr, so each member's vector follows RNr and then ZNr.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT MNr, VNr, StaffelNr, Betrag FROM MITGLIED_VERSICHERUNG "
                                                          "WHERE Jahr = ? ORDER BY MNr, Jahr, RNr, ZNr"),
                                           {year}))
        d.insured[r.toInt("MNr")].push_back({r.toInt("VNr"), r.toInt("StaffelNr"), r.money("Betrag")});
    // Levy assignments carry only the UNr. StaffelNr is 0 and Money() is empty, and the levy's
    // amount stays in `levies` under the same UNr.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT MNr, UNr FROM MITGLIED_UMLAGE WHERE Jahr = ? "
                                                          "ORDER BY MNr, Jahr, RNr, ZNr"),
                                           {year}))
        d.levied[r.toInt("MNr")].push_back({r.toInt("UNr"), 0, Money()});
    // Keyed by PNr. A second row for the same person and year overwrites the first.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT PNr, Anteil, Geleistet FROM ARBEIT WHERE Jahr = ?"), {year}))
        d.work[r.toInt("PNr")] = {r.money("Anteil"), r.money("Geleistet")};
    // Only the codes "s" and "w" are read and any other row is ignored. Without such a row the
    // flag stays false.
    for (const storage::Row& r : db.select(QStringLiteral("SELECT Kennzeichen, Jahresrechnung FROM VERBRAUCHSABRECHNUNG"))) {
        if (r.text("Kennzeichen") == u"s") d.electricityOnInvoice = r.boolean("Jahresrechnung");
        if (r.text("Kennzeichen") == u"w") d.waterOnInvoice = r.boolean("Jahresrechnung");
    }
    // When a flag is false, its settlement map stays empty and its table is never queried.
    if (d.electricityOnInvoice) loadSettlements(db, QStringLiteral("SABRECHNUNG"), year, d.electricity);
    if (d.waterOnInvoice) loadSettlements(db, QStringLiteral("WABRECHNUNG"), year, d.water);
    return d;
}

}  // namespace plvx::billing::invoice_year
