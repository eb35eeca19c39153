#pragma once
// The two consumption kinds, water ("w") and electricity ("s"). They share one engine, one set
// of prints and one window: every table, field, report name and text in which the kinds differ
// is looked up here, so the code never branches on the kind for a name.

#include <QString>
#include <optional>

namespace plvx::consumption {

enum class MeterKind { Water, Electricity };

// The names and texts of one kind.
struct KindInfo {
    MeterKind meterKind;
    QString letter;            // "w" / "s": VERBRAUCHSABRECHNUNG.Kennzeichen, HAUPTZAEHLER.Typ
    QString meterTable;        // WASSERZAEHLER / STROMZAEHLER
    QString readingTable;      // WZAEHLERSTAND / SZAEHLERSTAND
    QString consumptionTable;  // WVERBRAUCH / SVERBRAUCH
    QString periodTable;       // WZEITRAUM / SZEITRAUM
    QString settlementTable;   // WABRECHNUNG / SABRECHNUNG
    QString basicFeeField;     // Grund_HWW / Grund_HEW
    QString unitPriceField;    // CbmPreis / KwhPreis
    QString gardenFlagField;   // GARTEN.Wasserzaehler / GARTEN.Stromzaehler

    // The prints: report file and the report's connections.
    QString reportFile;  // RvP_Wasser.rav
    QString cMeters, cReadings, cReadingsOld, cConsumption, cConsumptionOld, cSettlements;
    bool overviewReadsAnnualOnly;  // the consumption overview shows annual readings only (water)

    // Texts that differ between the kinds.
    QString name;                  // "Wasser"
    QString meterWord;             // "Wasserzähler"
    QString settlementPrefix;      // "Wasserabrechnung"
    QString finalSettlementPrefix; // "Wasserendabrechnung"
    QString batchTitle;            // progress title of the batch run and reset: "Wasserabrechnungen"
    QString deleteConfirmation;    // "Wasserabrechnung wirklich löschen?"
    QString backupReason;          // " - vor WaRg"
    QString mainMeterInUse;        // "Löschen nicht möglich: Es sind noch Wasserzaehler zugeordnet."
    QString mainMeterOverviewTitle;   // "Zugeordnete Wasserzähler für Hauptzähler "
    QString mainMeterOverviewCount;   // "Gefunden Wasserzaehler: "
    QString storageContextMeter;        // "Wasserzaehler"
    QString storageContextConsumption;  // "WVerbrauch"
    QString storageContextReading;      // "WZaehlerstand"
    QString storageContextSettlement;   // "WAbrechnung"
    QString noMeterInGarden;            // "Kein Wasserzähler zugeordnet!"
    QString dialogPrefix;               // "Wasser: " before the captions of the small dialogs
    QString recomputeButton;            // the loss dialog's "Neu Berechnen"
    QString unitPriceLabel;             // "cbm-Preis" of the window, new meter and settlement
    QString priceClassLabel;            // "cbm-Preis" of the price class dialog
    QString annualCaption;              // "Wasser: Jahresrechnung"
    QString interimCreditLabel;         // "(-).Guthaben:"
    QString interimPrintInfo;           // "Druck Wasser > "
    QString mainMetersCaption;          // "Hauptzähler Wasserwerke"
    QString basicFeeLabel;              // "Grundpreis Wasserwerke"
    QString methodGroup;                // "Abrechnungsart"
    QString methodLabel;                // "Wasserabrechnung "
    QString sharedLossCaption;          // method "s": "Zählerabrechnung mit verbrauchsabhängiger …"
    QString creditWarning;              // asked before the credit dialog

    // The checks' protocol lines.
    int gardenCheckDashes, tenantCheckDashes, settlementCheckDashes;
    QString gardenCheckLine;       // ": Kein Wasserzähler zugeordnet."
    QString tenantCheckLine;       // "   : Kein Pächter zugeordnet"
    QString noSettlementLine;      // "   : Keine Abrechnung vorhanden"
    QString interimWithoutFirst;   // "   : Zwischenabrechnung, aber keine Erstabrechnung (m.Z.) vorhanden"
    QString missingSettlements;    // "Fehlende Wasserabrechnungen: "

    // A query with the kind's names put in for $METERS, $READINGS, $CONSUMPTION, $SETTLEMENTS
    // and $FLAG (the garden's meter flag).
    QString sql(QString text) const;
};

const KindInfo& kindInfo(MeterKind kind);

// "w" → Water, "s" → Electricity; nothing for anything else.
std::optional<MeterKind> kindFromLetter(const QString& letter);
// The names of the kind with that letter; nullptr for any other letter.
const KindInfo* kindInfoOf(const QString& letter);

}  // namespace plvx::consumption
