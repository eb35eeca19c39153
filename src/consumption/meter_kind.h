#pragma once
// The two consumption kinds, water ("w") and electricity ("s"). They share one engine: every
// table, field and text in which the kinds differ is looked up here, so the logic never
// branches on the kind itself.

#include <QString>
#include <optional>

namespace plvx::consumption {

enum class MeterKind { Water, Electricity };

// The names and texts of one kind.
struct KindInfo {
    QString letter;            // "w" / "s": VERBRAUCHSABRECHNUNG.Kennzeichen, HAUPTZAEHLER.Typ
    QString meterTable;        // WASSERZAEHLER / STROMZAEHLER
    QString readingTable;      // WZAEHLERSTAND / SZAEHLERSTAND
    QString consumptionTable;  // WVERBRAUCH / SVERBRAUCH
    QString periodTable;       // WZEITRAUM / SZEITRAUM
    QString settlementTable;   // WABRECHNUNG / SABRECHNUNG
    QString basicFeeField;     // Grund_HWW / Grund_HEW
    QString unitPriceField;    // CbmPreis / KwhPreis
    QString gardenFlagField;   // GARTEN.Wasserzaehler / GARTEN.Stromzaehler

    // Texts that differ between the kinds.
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
};

const KindInfo& kindInfo(MeterKind kind);

// "w" → Water, "s" → Electricity; nothing for anything else.
std::optional<MeterKind> kindFromLetter(const QString& letter);

}  // namespace plvx::consumption
