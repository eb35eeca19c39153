// Tables of the water and electricity billing: meters, main meters, readings, yearly
// consumption, settlement periods, settlements and the settings of each kind.
#include "storage/catalogue.h"

namespace plvx::storage {

namespace {

// Water and electricity keep their rows in table pairs of one design; each pair is built by
// one function so the two sides cannot drift apart.

TableDef meterTable(const QString& name) {
    // ZNr is unique only among meters not deleted, which the program checks; the index orders.
    // A garden's meter and a main meter's count are looked up each time a meter is created
    // (generation 5).
    return table(name,
                 {integer("IZNr"), text("ZNr", 12) | required, text("ZBez", 12), text("GNr", 10),
                  money("Guthaben") | required, boolean("Geloescht"), text("TextInd1", 50), text("TextInd2", 50),
                  money("BetragInd1"), money("BetragInd2"), integer("VPreis"), integer("HZNr"), integer("ResInt")},
                 {"IZNr"}, {index("iZählernummer", {"ZNr"}), index("IResInt", {"ResInt"}), index("GNr", {"GNr"}),
                  index("HZNr", {"HZNr", "Geloescht"})});
}

TableDef readingTable(const QString& name) {
    return table(name,
                 {integer("ENr"), integer("ZNr"), text("Ablesedatum", 10), real("Stand"), integer("Jahr"),
                  text("Art", 1)},
                 {"ENr"}, {index("ZNr", {"ZNr"})});
}

TableDef consumptionTable(const QString& name) {
    return table(name,
                 {autonumber("ENr"), integer("ZNr"), text("ZNrSort", 12), integer("Jahr"), integer("Stand_Alt"),
                  integer("Stand_Neu"), real("Verbrauch")},
                 {"ENr"});
}

// One period per billing year.
TableDef periodTable(const QString& name) {
    return table(name, {integer("AbrJahr") | required, integer("Zaehler1") | required, integer("Zaehler2") | required},
                 {}, {unique("uAbrJahr", {"AbrJahr"})});
}

// The electricity settlement names its basic-fee share and unit price after its own units.
TableDef settlementTable(const QString& name, const QString& basicFeeField, const QString& unitPriceField) {
    return table(name,
                 {autonumber("RNr"), integer("ZNr"), text("ZNrSort", 12), integer("PNr"), text("RTyp", 3),
                  integer("Jahr"), text("RDatum", 10), text("Bezeichnung", 60), text("Anrede", 10),
                  integer("Stand_Alt"), integer("Stand_Neu"), integer("VerbrTage"), real("Verbrauch"),
                  real("Schwund"), real("Anteil_Sch"), real("VerbrSumme"), money(basicFeeField), money(unitPriceField),
                  money("NVerbrBetrag"), money("NettoBetrag"), real("ProzentS"), money("AnteilSteuer"),
                  money("BruttoBetrag"), money("Voraus"), money("Guthaben"), money("Schwundpauschale"),
                  text("TextInd1", 50), money("BetragInd1"), text("TextInd2", 50), money("BetragInd2"),
                  money("RBetrag"), integer("RFNr")},
                 {"RNr"},
                 {index("ZNr", {"ZNr"}), index("iZNrSort", {"ZNrSort"}), index("PNr", {"PNr"}),
                  index("iRFNr", {"RFNr"})});
}

}  // namespace

std::vector<TableDef> consumptionTables() {
    return {
        meterTable("WASSERZAEHLER"),
        meterTable("STROMZAEHLER"),

        // Main meters of both kinds, told apart by Typ ("w", "s").
        table("HAUPTZAEHLER",
              {integer("IHZNr"), text("HZNr", 12), text("HZBez", 12), text("Typ", 1), money("Grundpreis"),
               money("Umlage"), real("Hauptverbrauch"), real("Summenverbrauch"), real("Schwund"),
               integer("Anzahl_Zaehler"), real("VorausProzent"), money("VorausPauschale"), money("SchwundPauschale")},
              {"IHZNr"}),

        readingTable("WZAEHLERSTAND"),
        readingTable("SZAEHLERSTAND"),
        consumptionTable("WVERBRAUCH"),
        consumptionTable("SVERBRAUCH"),
        periodTable("WZEITRAUM"),
        periodTable("SZEITRAUM"),
        settlementTable("WABRECHNUNG", "Grund_HWW", "CbmPreis"),
        settlementTable("SABRECHNUNG", "Grund_HEW", "KwhPreis"),

        // One settings row per kind ("w", "s").
        table("VERBRAUCHSABRECHNUNG",
              {text("Kennzeichen", 1), text("Bezeichnung", 20), text("Einheit", 10), text("Abrechnungsverfahren", 1),
               real("Mehrwertsteuersatz"), numbered(money("VPreis"), 1, 5), boolean("Jahresrechnung"),
               memo("Rechnungstext")},
              {}, {unique("uKennzeichen", {"Kennzeichen"})}),
    };
}

// The consumption prints keep their selection and order in work fields of the meter and
// settlement tables (ResInt, RFNr); they have no tables of their own.
std::vector<TableDef> consumptionPrintTables() { return {}; }

}  // namespace plvx::storage
