// Tables of the books: chart and accounts, vouchers and bookings, payments of annual
// invoices, tax keys, closing control, account sheets, journals and statement layouts;
// and the work tables the evaluations fill for their printouts.
#include "storage/catalogue.h"

namespace plvx::storage {

// Returns the definitions of the bookkeeping tables. Each entry passes table() a name, its columns
// with their types and flags, the primary-key columns and the secondary indexes. KONTENRAHMEN
// describes a group by its own number Kgr and a range from Anfangskonto to Endkonto. That range is
// indexed on its start, so a group can be found by its first account. KONTO is keyed by the
// internal IKNr. Its unique index on (Jahr, KNr) lets the same account number come back every
// year, but makes a second row with one number in one year a violation.
std::vector<TableDef> bookkeepingTables() {
    // DISKETTE, BILANZTEXT, BILANZ and GUV get only two arguments and so no primary-key columns,
    // and nothing here stops duplicate rows in them. BUCHUNG's BNr and JOURNAL's JNr are declared
    // as plain integers, not autonumber, so whoever writes a row must supply the number. By the
    // JOURNAL rule, year Y with running number 3 gives Y * 1000 + 3. SAMMELZAHLUNG's unique (Jahr,
    // Typ) index is what holds it to one run of each type per year. BUCHUNG is indexed on Konto,
    // Gegenkonto and Steuerkonto separately, so each role is found without a full scan.
    return {
        table("KONTENRAHMEN",
              {autonumber("Kgr"), integer("Anfangskonto") | required, integer("Endkonto") | required,
               text("Bezeichnung", 80) | required, text("Kontenart", 1) | required,
               text("Kontenstatus", 2) | required, text("Steuerart", 1) | required, text("Steuerschluessel", 1),
               text("Nutzungsschluessel", 1) | required, integer("Abschlußposten") | required,
               boolean("Pflegbar")},
              {"Kgr"},
              {index("iAnfangskonto", {"Anfangskonto"}), index("iAbschlußposten", {"Abschlußposten"})}),

        // One row per account and year. Stand is kept as money like the other amounts, so
        // postings add up exactly.
        table("KONTO",
              {integer("IKNr") | required, integer("KNr") | required, integer("Jahr") | required,
               integer("Kontengruppe"), text("Bezeichnung", 80) | required, text("Steuerschluessel", 1) | required,
               boolean("Automatisch"), boolean("Abgeschlossen") | required, money("Soll"), money("Haben"),
               money("Stand"), money("Saldo") | required, text("SaldoText", 5), money("EBWert"),
               text("EBWertKz", 1)},
              {"IKNr"}, {unique("iJahrKNr", {"Jahr", "KNr"})}),

        // Code tables for display, looked up by their code.
        table("KONTENART", {text("Kennzeichen", 1), text("Bezeichnung", 15)}, {"Kennzeichen"}),
        table("KONTENSTATUS", {text("Kennzeichen", 2), text("Bezeichnung", 15)}, {"Kennzeichen"}),
        table("KONTENNUTZUNG", {text("Kennzeichen", 1), text("Bezeichnung", 15)}, {"Kennzeichen"}),
        table("STEUER", {text("Kennzeichen", 1), text("Bezeichnung", 30)}, {"Kennzeichen"}),
        table("BUCHUNGSTYP", {text("Kennzeichen", 1), text("Bezeichnung", 15)}, {"Kennzeichen"}),
        table("ZAHLUNGSART", {text("Kennzeichen", 1), text("Bezeichnung", 15)}, {"Kennzeichen"}),

        table("STEUERSCHLUESSEL",
              {text("Kennzeichen", 1), text("Bezeichnung", 20), text("Steuerart", 1), integer("Prozentsatz"),
               real("Prozent"), integer("Kontonr"), integer("KontonrIntern")},
              {"Kennzeichen"}),

        table("STEUERKONTO",
              {text("Kennzeichen", 4), text("Bezeichnung", 20), integer("Prozentsatz"), text("Abschlussart", 10),
               integer("Konto")},
              {"Kennzeichen"}),

        // One row per bookkeeping year.
        table("ABSCHLUSSSTEUERUNG",
              {integer("Jahr"), text("Abschlusstyp", 1), boolean("Bestaetigt"), boolean("Gebucht")}, {"Jahr"}),

        table("VORBUCHUNG",
              {autonumber("Nr"), integer("Zeile"), integer("Jahr"), integer("Konto"), integer("Gegenkonto"),
               money("Betrag"), text("Buchungstyp", 1), text("Datum", 10), text("Belegnr", 15), text("Text", 50),
               boolean("Steuer"), text("Steuerschluessel", 1), real("Prozent"), boolean("Gebucht"),
               integer("BeginnAS"), integer("EndeAS"), money("Abstimmsumme")},
              {"Nr"}, {index("iZeile", {"Zeile"})}),

        table("BUCHUNG",
              {integer("BNr"), integer("Jahr"), integer("Konto") | required, money("Betrag") | required,
               text("Buchungstyp", 1) | required, integer("Gegenkonto") | required, text("Belegnr", 15),
               text("Datum", 10) | required, date("Datumfeld"), text("Text", 50), boolean("Steuer"),
               text("Steuerschluessel", 1) | required, real("Prozent"), integer("Steuerkonto"),
               text("Steuertyp", 1), money("Steuerbetrag"), boolean("Gebucht"), boolean("Gedruckt"),
               numbered(text("ResString", 100), 1, 2), numbered(integer("ResInt"), 1, 2),
               numbered(money("ResCurr"), 1, 2)},
              // An account's bookings (sheets, balance queries) are found by each of the three roles.
              {"BNr"}, {index("iKonto", {"Konto"}), index("iGegenkonto", {"Gegenkonto"}),
                        index("iSteuerkonto", {"Steuerkonto"})}),

        // IBAN: the bank account whose statements are booked on the row (bank 1 and 2).
        table("ZAHLUNGSSTEUERUNG", {text("Kennzeichen", 1), text("Bezeichnung", 20), integer("KontoNr"), text("IBAN", 34) | since(5)},
              {"Kennzeichen"}),

        table("ZAHLUNG",
              {autonumber("ZNr"), integer("RNr"), integer("ZBNr"), text("ResString", 100), integer("ResInt"),
               money("ResCurr")},
              {"ZNr"}),

        // At most one direct debit and one credit transfer per billing year.
        table("SAMMELZAHLUNG",
              {integer("SZNr"), integer("DiskNr"), integer("DateiNr"), text("Datum", 10), integer("BNr"),
               text("Typ", 1), integer("Jahr"), boolean("Ausgefuehrt"), integer("Anzahl"), integer("ResInt"),
               integer("ResCurr")},
              {"SZNr"}, {unique("uJahrTyp", {"Jahr", "Typ"})}),

        table("ZAHLUNGSPOSTEN", {autonumber("ENr"), integer("SZNr"), integer("JRNr"), integer("PNr")}, {"ENr"}),

        // Old data only; nothing writes it.
        table("DISKETTE",
              {integer("Disknr"), text("Erstellungsdatum", 10), money("SummeDM"), money("SummeEuro")}),

        table("KONTENBLATT",
              {integer("KBINr"), integer("Jahr"), integer("KontoNr"), integer("KBNr"), integer("BNrAnfang"),
               integer("BNrEnde"), text("Ausdruck", 10), money("SollUeber"), money("HabenUeber"),
               money("SaldoUeber"), money("Soll"), money("Haben"), money("Saldo"), integer("RNr"),
               money("EBWertUeber"), text("EBWertKzUeber", 1), money("EBWert"), text("EBWertKz", 1),
               text("DatumUeber", 10), text("DatumLB", 10), boolean("EBWertDruck")},
              {"KBINr"}, {index("KontoNr", {"KontoNr"})}),

        table("KONTENBLATTDETAIL",
              {autonumber("ENr"), integer("KBINr"), text("Datum", 10), integer("Gegenkonto"), text("Text", 50),
               text("BelegNr", 15), text("Steuerschluessel", 1), real("Prozent"), money("UmsatzSoll"),
               money("UmsatzHaben")},
              {"ENr"}),

        // JNr is year * 1000 + running number, given by the journal run itself.
        table("JOURNAL",
              {integer("JNr"), integer("Jahr"), integer("BNrAnfang"), integer("BNrEnde"), text("Ausdruck", 10),
               boolean("Bestaetigt")},
              {"JNr"}),

        table("VERMOEGENSPOSTEN", {integer("VPNr"), text("Bezeichnung", 80), integer("Endkonto")}, {"VPNr"}),
        table("ERGEBNISPOSTEN", {integer("EPNr"), text("Bezeichnung", 80), integer("Endkonto")}, {"EPNr"}),

        // Statement layouts: lines are addressed by their number, and an account belongs
        // to one line only.
        table("BILANZAUFBAU",
              {integer("Zeile"), text("Text", 100), text("Stufe", 1), integer("Schriftgroesse"), boolean("Fett"),
               boolean("Kursiv"), boolean("Unterstrichen")},
              {"Zeile"}),
        table("GUVAUFBAU",
              {integer("Zeile"), text("Text", 100), text("Stufe", 1), integer("Schriftgroesse"), boolean("Fett"),
               boolean("Kursiv"), boolean("Unterstrichen")},
              {"Zeile"}),
        table("BILANZZEILEN", {integer("KontoNr"), integer("ZeilenNr")}, {"KontoNr"},
              {index("iZeilenNr", {"ZeilenNr"})}),
        table("GUVZEILEN", {integer("KontoNr"), integer("ZeilenNr")}, {"KontoNr"},
              {index("iZeilenNr", {"ZeilenNr"})}),
        table("BILANZTEXT", {integer("Zeile"), text("Text", 100)}),

        // The last computed statements.
        table("BILANZ",
              {integer("Zeile"), text("Text", 100), text("Stufe", 1), money("Betrag"), integer("Groesse"),
               boolean("Fett"), boolean("Kursiv"), boolean("Unterstrichen")}),
        table("GUV",
              {integer("Zeile"), text("Text", 100), text("Stufe", 1), money("Betrag"), integer("Groesse"),
               boolean("Fett"), boolean("Kursiv"), boolean("Unterstrichen")}),
    };
}

// Returns the work tables the evaluations fill for their printouts. None of them declares
// primary-key columns, because each call passes {} or nothing, so a run may write the same BNr or
// account more than once. KBDSORT pairs a booking number with a real date column indexed on Datum.
// This lets an account sheet's lines be read in date order rather than by the 10-character text
// dates the bookings also carry. SUMSALDLISTE's index on (KLasse, KontoNr) orders the list by
// class first, then by account number within a class.
std::vector<TableDef> bookkeepingWorkTables() {
    // BUCHUNGDRUCK takes BUCHUNG's columns under the same names but without its Res columns, and
    // has neither key nor index. Any order in a journal printout therefore has to come from the
    // query that reads it.
    return {
        // Date order of an account sheet's lines.
        table("KBDSORT", {integer("BNr"), date("Datum")}, {}, {index("iDatum", {"Datum"})}),

        // Journal printout; the fields after Steuertyp mirror BUCHUNG and stay empty.
        table("BUCHUNGDRUCK",
              {integer("BNr"), integer("Konto"), integer("Gegenkonto"), money("Betrag"), text("Buchungstyp", 1),
               text("Belegnr", 15), text("Datum", 10), date("Datumfeld"), text("Text", 50),
               text("Steuerschluessel", 1), real("Prozent"), text("Steuertyp", 1), integer("Jahr"),
               boolean("Steuer"), integer("Steuerkonto"), money("Steuerbetrag"), boolean("Gebucht"),
               boolean("Gedruckt")}),

        table("SUMSALDLISTE",
              {integer("IKNr"), integer("KontoNr"), integer("KLasse"), text("Bezeichnung", 40), money("EBAktiv"),
               money("EBPassiv"), money("AbrSoll"), money("AbrHaben"), money("JahrSoll"), money("JahrHaben"),
               money("SaldoSoll"), money("SaldoHaben")},
              {}, {index("iKlasseKontoNr", {"KLasse", "KontoNr"})}),
    };
}

}  // namespace plvx::storage
