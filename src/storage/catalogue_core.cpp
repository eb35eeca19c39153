// Tables of the association, its colonies and gardens, persons, members, tenancies,
// member relations and the small administrative tables.
#include "storage/catalogue.h"

namespace plvx::storage {

// Returns the definitions of the association's core tables, in the same form as the other
// catalogue parts: name, columns, primary-key columns and secondary indexes. Gardens are keyed by
// the text GNr of up to 10 characters. GARTEN.Kolonie is a smallint like KOLONIE.KolonieNr, so the
// two hold the same kind of number, and the (Kolonie, GNr) index lists a colony's gardens in
// number order. PAECHTER's key (MNr, GNr) allows one row per member and garden, so a member may
// hold several gardens and a garden several members. Its GNr index finds the tenants of a garden.
std::vector<TableDef> coreTables() {
    // VEREIN, VERSION, VERZEICHNIS and FEIER are given no primary-key columns, so the schema does
    // not stop duplicates in them. MANDAT keys on (PNr, Jahr), with Jahr as 4-character text, so a
    // second mandate for a person in the same year is a key violation. Its MandatID index is not
    // unique, so the same reference can be found under several persons or years. The link tables
    // PARTNERSCHAFT, BEZIEHUNG, FUNKTIONSTRAEGER, AUSZEICHNUNGSTRAEGER and VORSTAND are keyed by
    // an autonumber ENr alone, so their keys do not keep the same pair from being stored twice.
    return {
        table("VEREIN",
              {text("Name", 80), text("Kurzname", 27), text("Strasse", 40), text("PLZ", 5), text("Ort", 40),
               text("Bankname", 40), text("IBAN", 22), text("BIC", 11), text("GlaeubigerID", 35), text("BLZ", 10),
               text("Kontonr", 10), text("Absender", 100), boolean("Jahresrechnungskopf"),
               text("TextGemArbeit", 30), text("KurztextGemArbeit", 8), text("TextBeitrag1", 20),
               text("TextBeitrag2", 20), text("KurztextBeitrag1", 8), text("KurztextBeitrag2", 8),
               numbered(real("Pachtpreis"), 1, 5), real("Wohnpreis"), real("Grundsteuerpreis")}),

        table("PERSON",
              {integer("PNr"), text("Name", 40), text("Vorname", 40), text("AdrZusatz", 40), text("Strasse", 40),
               text("LKZ", 10), text("PLZ", 5), text("Ort", 40), text("TelNrP", 20), text("TelNrG", 20),
               text("TelHandy1", 20), text("TelHandy2", 20), text("TelFax1", 20), text("TelFax2", 20),
               text("EMail1", 60), text("EMail2", 60), text("GebDat", 10), text("Beruf", 60), text("Geschlecht", 1),
               text("Beitragsschluessel", 1), boolean("Mitglied"), boolean("Partner"), boolean("Kinder"),
               boolean("Geloescht"), integer("Mitgliedsnummer"), text("BDatum", 10), text("Bemerkung", 100),
               memo("Text"), text("Zahlungsartschluessel", 1), text("Bankname", 40), text("BLZ", 10),
               text("Kontonr", 10), boolean("Rechnung"), integer("RNr"), integer("ResInt1"), integer("ResInt2")},
              {"PNr"},
              {index("iName", {"Name"}), index("iNameVorname", {"Name", "Vorname"}), index("iRNr", {"RNr"}),
               // orders the lists select by name
               index("iPLZ", {"PLZ"}), index("iMitgliedsnummer", {"Mitgliedsnummer"})}),

        table("MITGLIED",
              {integer("MNr"), text("Eintrittsdatum", 10), boolean("Auszeichnung"), boolean("Sonderfunktion"),
               numbered(text("TextInd", 50), 1, 5), numbered(money("BetragInd"), 1, 5)},
              {"MNr"}),

        // One row per (member, garden).
        table("PAECHTER", {integer("MNr"), text("GNr", 10)}, {"MNr", "GNr"}, {index("GNr", {"GNr"})}),

        table("GARTEN",
              {text("GNr", 10), text("GBez", 10), smallint("Kolonie"), real("Flaeche"), integer("Pachtpreis"),
               real("Wohnflaeche"), text("WGBerechnung", 1), money("Wohnpauschal"), real("Grundflaeche"),
               text("GBerechnung", 1), money("GrundPauschal"), boolean("Paechter"), boolean("Wasserzaehler"),
               boolean("Stromzaehler"), memo("Text")},
              {"GNr"},
              {index("iKolonie", {"Kolonie"}), index("iKolonieGNr", {"Kolonie", "GNr"}), index("iGBez", {"GBez"})}),

        table("KOLONIE",
              {smallint("KolonieNr"), text("Text", 50), integer("MNr"), real("QMSoll"), real("QMSumme"),
               real("Differenz"), text("BerDatum", 10), integer("Gaerten"), boolean("Geaendert")},
              {"KolonieNr"}),

        table("PARTNERSCHAFT",
              {autonumber("ENr"), integer("PNr1"), integer("PNr2"), text("Datum", 10), boolean("Ehe"),
               integer("PNrRechnung")},
              {"ENr"}, {index("PNr1", {"PNr1"}), index("PNr2", {"PNr2"})}),

        table("KIND",
              {integer("KindNr"), text("Name", 40), text("Vorname", 40), text("GebDat", 10), text("Geschlecht", 1),
               text("Text", 100), integer("RNr"), integer("ResInt")},
              {"KindNr"},
              {index("iNameVorname", {"Name", "Vorname"}), index("iVornameName", {"Vorname", "Name"})}),

        table("BEZIEHUNG", {autonumber("ENr"), integer("PNr"), integer("KindNr"), text("Bezeichnung", 30)}, {"ENr"}),

        table("SONDERFUNKTION", {integer("Nr"), text("Bezeichnung", 50)}, {"Nr"}),

        table("FUNKTIONSTRAEGER", {autonumber("ENr"), integer("PNr"), integer("Funktion"), integer("RNr")}, {"ENr"}),

        table("AUSZEICHNUNG", {integer("Nr"), text("Bezeichnung", 50), integer("ResInt")}, {"Nr"}),

        table("AUSZEICHNUNGSTRAEGER", {autonumber("ENr"), integer("PNr"), integer("Auszeichnung")}, {"ENr"},
              {index("PNr", {"PNr"})}),

        table("VORSTAND", {autonumber("ENr"), smallint("RangNr"), text("Aufgabe", 50), integer("MNr")}, {"ENr"},
              {index("iRangNr", {"RangNr"})}),

        // One mandate per person and billing year.
        table("MANDAT",
              {integer("PNr"), text("Jahr", 4), text("Name", 70), text("Vorname", 70), text("MandatID", 35),
               dateText("MandatDatum"), text("CreditorID", 40), text("CreditorName", 70), text("IBAN", 34),
               text("BIC", 11), text("Bankname", 40), boolean("Verwendet"),
               // why the next direct-debit file leaves the mandate out (a returned debit), until corrected
               text("Sperrgrund", 100) | since(5)},
              {"PNr", "Jahr"},
              // references are stored in upper case, so equality finds a reference held twice
              {index("iMandatID", {"MandatID"})}),

        table("PROGRAMMSTATUS",
              {autonumber("Nr"), integer("Jahresrechnung"), integer("JErstellung"), integer("Jahresabschluss"),
               integer("Kalenderjahr"), text("ResText", 50), date("SDatum"), time("SZeit"), text("SOrdner", 255)},
              {"Nr"}),

        table("VERSION", {text("Stand", 30), text("Datum", 10)}),

        table("VERZEICHNIS", {text("LogName", 30) | required, text("PhysName", 255) | required}),

        table("PROTOKOLL", {autonumber("Nr"), text("Text", 100)}, {"Nr"}),

        table("FEIER", {integer("Tag"), integer("Monat"), text("Datum", 10), text("Text", 80), text("Monatbez", 10)}),
    };
}

}  // namespace plvx::storage
