// Tables of the bank statements read in: the statement, its lines with what the matching proposes
// and the treasurer decides, the transactions a batch line lists, and the rules that propose a
// counter account for the lines that are no payment of an invoice.
#include "storage/catalogue.h"

namespace plvx::storage {

std::vector<TableDef> bankStatementTables() {
    return {
        // One row per statement file read. A statement is known by its account and its id, so the
        // same statement is never read twice; Pruefsumme is the hash of the file's bytes.
        introducedIn(5, table("KONTOAUSZUG",
                              {autonumber("KANr"), text("AuszugID", 35) | required, text("Format", 12),
                               text("IBAN", 34) | required, text("Zahlungskonto", 1), text("Auszugsnr", 20),
                               text("Von", 10), text("Bis", 10), boolean("Salden"), money("Anfangssaldo"),
                               money("Endsaldo"), text("Datei", 80), text("Pruefsumme", 64), text("Eingelesen", 10),
                               integer("Zeilen"), boolean("Gebucht")},
                              {"KANr"}, {unique("uIBANAuszugID", {"IBAN", "AuszugID"}), index("iPruefsumme", {"Pruefsumme"})})),

        // One row per entry of a statement: what the bank booked on the account (Betrag: + credit,
        // − debit), the references it sent, and the decision. Gruppe: z matched, r returned debit,
        // v suggested, s other; Entscheidung: o open, b confirmed, a rejected. Kennung identifies
        // the entry across files, so an entry read before is found again.
        introducedIn(5, table("AUSZUGSZEILE",
                              {autonumber("AZNr"), integer("KANr") | required, integer("Zeile"),
                               text("Buchungsdatum", 10), text("Valuta", 10), money("Betrag"), boolean("Storno"),
                               text("Name", 70), text("IBAN", 34), text("BIC", 11), memo("Verwendungszweck"),
                               text("Buchungstext", 100), text("Geschaeftsvorfall", 40), text("EndToEndID", 35),
                               text("Referenz", 35), text("MandatID", 35), text("GlaeubigerID", 35),
                               text("BankReferenz", 35), text("NachrichtID", 35), text("ZahlungsinfoID", 35),
                               integer("PostenAnzahl"), text("Rueckgabegrund", 10), money("Gebuehr"),
                               money("Originalbetrag"), text("Kennung", 64), text("Gruppe", 1), text("Grund", 200),
                               text("Entscheidung", 1), boolean("VonHand"), integer("RNr"), integer("PNr"),
                               integer("SZNr"), integer("KontoNr"), text("Steuerschluessel", 1), boolean("Gebucht"),
                               integer("BNr"), integer("VorbuchungNr"), text("Ergebnis", 200)},
                              {"AZNr"},
                              {unique("uKANrZeile", {"KANr", "Zeile"}), index("iKennung", {"Kennung"}),
                               index("iIBAN", {"IBAN"})})),

        // The transactions a line lists (a batch credit of our direct-debit file, one per invoice),
        // each with the invoice it pays.
        introducedIn(5, table("AUSZUGSPOSTEN",
                              {autonumber("APNr"), integer("AZNr") | required, text("EndToEndID", 35), money("Betrag"),
                               text("Name", 70), text("IBAN", 34), text("Rueckgabegrund", 10), integer("RNr")},
                              {"APNr"}, {index("iAZNr", {"AZNr"})})),

        // A payee's IBAN or a text pattern that proposes a counter account and tax key, learned from
        // the treasurer's assignments.
        introducedIn(5, table("ZUORDNUNGSREGEL",
                              {autonumber("RegelNr"), text("IBAN", 34), text("Muster", 60), integer("KontoNr") | required,
                               text("Steuerschluessel", 1), integer("Anzahl"), text("Zuletzt", 10)},
                              {"RegelNr"}, {index("iIBAN", {"IBAN"})})),
    };
}

}  // namespace plvx::storage
