// Tables of the annual billing: item control and invoice items, fees, levies, insurances
// and their assignments, community work, the annual invoices with their bookkeeping lines,
// and the work tables of the invoice print.
#include "storage/catalogue.h"

namespace plvx::storage {

std::vector<TableDef> billingTables() {
    return {
        // One row per item code; part of the initial database.
        table("RECHNUNGSSTEUERUNG",
              {text("Kennzeichen", 1), text("Bezeichnung", 20), text("Kurztext", 8), integer("Rechnungszeile"),
               integer("Postennr"), integer("EKontoNr"), integer("AKontoNr"), integer("EKgr"), integer("AKgr")},
              {}, {unique("uKennzeichen", {"Kennzeichen"})}),

        // One item per item number and year; the account fields hold KONTO.IKNr, not KNr.
        table("RECHNUNGSPOSTEN",
              {autonumber("IPNr"), integer("PostenNr") | required, integer("Jahr") | required,
               text("Bezeichnung", 40) | required, text("Kurztext", 8) | required,
               integer("Einnahmenkontonr") | required, integer("Ausgabenkontonr") | required},
              {"IPNr"}, {unique("uJahrPostenNr", {"Jahr", "PostenNr"})}),

        // Fees are looked up by the person's fee key, so a key has exactly one row.
        table("BEITRAGSSTATUS",
              {text("Kennzeichen", 1), integer("Nummer"), text("Bezeichnung", 20), money("BeitragLand"),
               money("BeitragVerein"), money("Beitrag1"), money("Beitrag2")},
              {}, {unique("uKennzeichen", {"Kennzeichen"})}),

        // URNr picks item number and accounts of the levy and never changes, so two levies of a
        // year must never share it; Nummer is renumbered and stays a plain index.
        table("UMLAGE",
              {autonumber("UNr"), integer("Jahr") | required, integer("Nummer") | required,
               text("Bezeichnung", 50) | required, text("Kurzbezeichnung", 8) | required, integer("Rechnungsposten"),
               money("Betrag"), integer("URNr") | required, integer("ResInt")},
              {"UNr"}, {index("iJahrNummer", {"Jahr", "Nummer"}), unique("iJahrURNr", {"Jahr", "URNr"})}),

        // One assignment per (levy, person).
        table("MITGLIED_UMLAGE",
              {autonumber("ZNr"), integer("MNr"), integer("UNr"), smallint("Jahr"), integer("RNr")},
              {"ZNr"},
              {index("iMNrJahrReihenfolge", {"MNr", "Jahr", "RNr"}), index("iJahrRNr", {"Jahr", "RNr"}),
               unique("uUNrMNr", {"UNr", "MNr"})}),

        // VRNr plays the part of UMLAGE.URNr.
        table("VERSICHERUNG",
              {autonumber("VNr"), integer("Jahr") | required, integer("Nummer") | required,
               text("Bezeichnung", 25) | required, text("Kurzbezeichnung", 8) | required, integer("Rechnungsposten"),
               text("Beitragsart", 1), money("Beitrag"), integer("VRNr") | required, integer("ResInt")},
              {"VNr"}, {index("iJahrNummer", {"Jahr", "Nummer"}), unique("iJahrVRNr", {"Jahr", "VRNr"})}),

        table("VERSICHERUNGSART", {text("Kennzeichen", 1), text("Bezeichnung", 15)}, {},
              {unique("uKennzeichen", {"Kennzeichen"})}),

        table("STAFFELBEITRAG",
              {autonumber("ENr"), integer("VNr") | required, integer("SNr") | required,
               text("Bezeichnung", 15) | required, money("Betrag")},
              {"ENr"}, {index("iVNrSNr", {"VNr", "SNr"})}),

        // One assignment per (insurance, person).
        table("MITGLIED_VERSICHERUNG",
              {autonumber("ZNr"), integer("MNr") | required, integer("VNr") | required, integer("StaffelNr"),
               smallint("Jahr"), money("Betrag"), integer("RNr")},
              {"ZNr"},
              {index("iJahrReihenfolge", {"MNr", "Jahr", "RNr"}), index("iJahrRNr", {"Jahr", "RNr"}),
               unique("uVNrMNr", {"VNr", "MNr"})}),

        // ENr is never written, so it cannot be the key; a person has one row per year.
        table("ARBEIT",
              {integer("ENr"), integer("PNr") | required, integer("Jahr"), money("Anteil"), money("Geleistet"),
               money("ResCurr")},
              {}, {index("PNr", {"PNr"}), unique("uPNrJahr", {"PNr", "Jahr"})}),

        // One invoice per person and year; Rechnungsnr is derived from both and also unique.
        table("JAHRESRECHNUNG",
              {integer("Rechnungsnr"), integer("PNr") | required, text("Ueberschrift", 20),
               text("Rechnungsdatum", 10) | required, text("Rechnungsjahr", 4) | required,
               money("Rechnungsbetrag") | required, boolean("Sollstellung") | required,
               money("Restbetrag") | required, text("Zahlungsdatum", 10), boolean("Gedruckt") | required,
               text("Bezeichnung", 50), integer("RNr"), text("Anrede", 10), text("Name", 40), text("Vorname", 40),
               text("Strasse", 40), text("LKZ", 10), text("PLZ", 5), text("Ort", 40), boolean("Wasser"),
               boolean("Strom"), money("Pacht"), real("QmGarten"), money("Wohn"), real("QmWohn"), money("PauschWohn"),
               real("QmGrundst"), money("Grundsteuer"), money("BeitragV"), money("BeitragL"), money("BeitragSumme"),
               numbered(text("VersText", 15), 1, 10), numbered(money("Vers"), 1, 10), money("VersSumme"),
               money("Stromgeld"), money("Wassergeld"), numbered(money("Um"), 1, 10), money("UmlSumme"),
               money("GutGemArb"), money("AntGemArb"), money("GemArb"), money("BeitragEPV"), money("BeitragEPL"),
               text("NamePartner", 80), numbered(text("TextInd", 50), 1, 5), numbered(money("BetragInd"), 1, 5),
               money("PauschGrundst"), real("Pachtpreis"), text("Gartenbezeichnung", 50), money("Beitrag1"),
               money("Beitrag2"), money("BeitragEP1"), money("BeitragEP2"), integer("WRNr"), integer("SRNr"),
               text("AdrZusatz", 40)},
              {},
              {index("PNr", {"PNr"}), index("iRechnungsjahrBezeichnung", {"Rechnungsjahr", "Bezeichnung"}),
               index("iBezeichnung", {"Bezeichnung"}), index("iRNr", {"RNr"}),
               unique("uRechnungsnr", {"Rechnungsnr"}), unique("uPNrRechnungsjahr", {"PNr", "Rechnungsjahr"})}),

        table("RECHNUNGSDETAIL",
              {autonumber("ENr"), integer("Rechnungsnr"), integer("PostenINr"), money("Betrag")}, {"ENr"},
              {index("Rechnungsnr", {"Rechnungsnr"})}),

        table("SOLLSTELLUNG", {autonumber("SNr"), integer("Rechnungsnr"), integer("SBuchungsnr")}, {"SNr"},
              {index("Rechnungsnr", {"Rechnungsnr"})}),

        // The invoice run deletes the year's row and writes it anew.
        table("RECHNUNGSDATEN",
              {autonumber("ENr"), integer("Jahr"), text("TextGemArb", 50), text("KurztextGemArb", 8),
               numbered(text("TextV", 50), 1, 10), numbered(text("KurztextV", 8), 1, 10),
               numbered(text("TextU", 50), 1, 10), numbered(text("KurztextU", 8), 1, 10), money("Wohnpreis"),
               money("Grundsteuerpreis"), text("TextBeitrag1", 20), text("TextBeitrag2", 20),
               text("KurztextBeitrag1", 8), text("KurztextBeitrag2", 8)},
              {"ENr"}, {unique("uJahr", {"Jahr"})}),

        // One block per code and year. Termin: the date the payment texts name (due date of a
        // transfer or cash payment, collection date of a direct debit).
        table("RECHNUNGSTEXT",
              {text("Kennzeichen", 1), text("Bezeichnung", 40), integer("Jahr"), numbered(text("Zeile", 100), 1, 10),
               dateText("Termin") | since(5)},
              {}, {unique("uJahrKennzeichen", {"Jahr", "Kennzeichen"})}),

        // Printer alignment of the transfer forms: one row that is kept, so it does not
        // belong with the print work tables, which are emptied.
        table("DRUCKAUSRICHTUNG", {integer("PosLinks"), integer("PosOben"), integer("PosUnten")}),
    };
}

// Emptied at the start of every invoice print preparation and when the print window closes.
std::vector<TableDef> invoicePrintTables() {
    return {
        table("DRUCKKOPF",
              {autonumber("DKNr"), integer("Rechnungsnr"), integer("Jahr"), text("Name", 90), text("AdrZusatz", 40),
               text("Strasse", 40), text("Ortszeile", 60), text("Ueberschrift", 100), text("Absender", 100),
               text("Anrede", 10), text("Datum", 10), integer("RNr"), integer("AnzahlZeilen"),
               integer("AnzahlSeiten"), integer("Schlusszeilen"), boolean("Veraltet")},
              {"DKNr"}),

        // ZNr orders the lines of a head; gaps and repeats are allowed, so no uniqueness.
        table("DRUCKZEILE",
              {autonumber("DZNr"), integer("DKNr"), integer("ZNr"), text("TextLinks", 80), text("TextMitte", 80),
               money("BetragLinks"), money("BetragRechts"), integer("PosTL"), boolean("Fett"), boolean("ErsteZeile"),
               integer("Folgezeilen"), boolean("Leerzeile"), boolean("Unterstrichen"), boolean("NullL"),
               boolean("NullR"), boolean("RahmenO"), integer("Block")},
              {"DZNr"}, {index("iDKNrZNr", {"DKNr", "ZNr"})}),

        table("DRUCKBLOCK", {autonumber("RBlock"), integer("DKNr"), money("Vorher"), money("Nachher")}, {"RBlock"}),
    };
}

}  // namespace plvx::storage
