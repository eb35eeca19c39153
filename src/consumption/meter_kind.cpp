/*
 * Holds the fixed names and texts of the two consumption kinds as two records that live for the
 * whole program, plus small helpers around them. Callers choose a kind once, then read every table
 * name, report connection and message from the record that kindInfo returns. kindFromLetter and
 * kindInfoOf turn the stored kind letter into a kind or its record. KindInfo::sql fills a query
 * template with the chosen kind's table and field names. Because both records are function-local
 * statics, every reference and pointer handed out here stays valid until program end.
 */
#include "consumption/meter_kind.h"

namespace plvx::consumption {

// Both records are built on the first call, and the language makes that initialisation happen once
// even under concurrent calls. Later calls only pick one of the two.
const KindInfo& kindInfo(MeterKind kind) {
    // Designated initialisers must follow the member order of KindInfo, so a new field has to be
    // inserted at the same position here and in the electricity record. A member left out of the
    // list is not a compile error: it is initialised empty, which for the ints and the bool means
    // 0 and false.
    static const KindInfo water{
        .meterKind = MeterKind::Water,
        .letter = QStringLiteral("w"),
        .meterTable = QStringLiteral("WASSERZAEHLER"),
        .readingTable = QStringLiteral("WZAEHLERSTAND"),
        .consumptionTable = QStringLiteral("WVERBRAUCH"),
        .periodTable = QStringLiteral("WZEITRAUM"),
        .settlementTable = QStringLiteral("WABRECHNUNG"),
        .basicFeeField = QStringLiteral("Grund_HWW"),
        .unitPriceField = QStringLiteral("CbmPreis"),
        .gardenFlagField = QStringLiteral("Wasserzaehler"),
        .reportFile = QStringLiteral("RvP_Wasser.rav"),
        .cMeters = QStringLiteral("RvTC_Wasserzaehler"),
        .cReadings = QStringLiteral("RvTC_WZaehlerstand"),
        .cReadingsOld = QStringLiteral("RvTC_WZaehlerstand_Alt"),
        .cConsumption = QStringLiteral("RvTC_WVerbrauch"),
        .cConsumptionOld = QStringLiteral("RvTC_WVerbrauch_Alt"),
        .cSettlements = QStringLiteral("RvTC_WAbrechnung"),
        .overviewReadsAnnualOnly = true,
        .name = QStringLiteral("Wasser"),
        .meterWord = QStringLiteral("Wasserzähler"),
        .settlementPrefix = QStringLiteral("Wasserabrechnung"),
        .finalSettlementPrefix = QStringLiteral("Wasserendabrechnung"),
        .batchTitle = QStringLiteral("Wasserabrechnungen"),
        .deleteConfirmation = QStringLiteral("Wasserabrechnung wirklich löschen?"),
        .backupReason = QStringLiteral(" - vor WaRg"),
        .mainMeterInUse = QStringLiteral("Löschen nicht möglich: Es sind noch Wasserzaehler zugeordnet."),
        .mainMeterOverviewTitle = QStringLiteral("Zugeordnete Wasserzähler für Hauptzähler "),
        .mainMeterOverviewCount = QStringLiteral("Gefunden Wasserzaehler: "),
        .storageContextMeter = QStringLiteral("Wasserzaehler"),
        .storageContextConsumption = QStringLiteral("WVerbrauch"),
        .storageContextReading = QStringLiteral("WZaehlerstand"),
        .storageContextSettlement = QStringLiteral("WAbrechnung"),
        .noMeterInGarden = QStringLiteral("Kein Wasserzähler zugeordnet!"),
        .dialogPrefix = QStringLiteral("Wasser: "),
        .recomputeButton = QStringLiteral("Neu Berechnen"),
        .unitPriceLabel = QStringLiteral("cbm-Preis"),
        .priceClassLabel = QStringLiteral("cbm-Preis"),
        .annualCaption = QStringLiteral("Wasser: Jahresrechnung"),
        .interimCreditLabel = QStringLiteral("(-).Guthaben:"),
        .interimPrintInfo = QStringLiteral("Druck Wasser > "),
        .mainMetersCaption = QStringLiteral("Hauptzähler Wasserwerke"),
        .basicFeeLabel = QStringLiteral("Grundpreis Wasserwerke"),
        .methodGroup = QStringLiteral("Abrechnungsart"),
        .methodLabel = QStringLiteral("Wasserabrechnung "),
        .sharedLossCaption = QStringLiteral("Zählerabrechnung mit verbrauchsabhängiger Aufteilung des Schwundes"),
        .creditWarning = QStringLiteral("VORSICHT: Soll das Zählerguthaben wirklich geändert werden?"),
        .gardenCheckDashes = 50,
        .tenantCheckDashes = 40,
        .settlementCheckDashes = 40,
        .gardenCheckLine = QStringLiteral(": Kein Wasserzähler zugeordnet."),
        .tenantCheckLine = QStringLiteral("   : Kein Pächter zugeordnet"),
        .noSettlementLine = QStringLiteral("   : Keine Abrechnung vorhanden"),
        .interimWithoutFirst = QStringLiteral("   : Zwischenabrechnung, aber keine Erstabrechnung (m.Z.) vorhanden"),
        .missingSettlements = QStringLiteral("Fehlende Wasserabrechnungen: "),
    };
    // Same field set as the water record, in the same order. Its dash counts and line prefixes are
    // separate values, so the check protocols of the two kinds are laid out independently and each
    // must be kept as given.
    static const KindInfo electricity{
        .meterKind = MeterKind::Electricity,
        .letter = QStringLiteral("s"),
        .meterTable = QStringLiteral("STROMZAEHLER"),
        .readingTable = QStringLiteral("SZAEHLERSTAND"),
        .consumptionTable = QStringLiteral("SVERBRAUCH"),
        .periodTable = QStringLiteral("SZEITRAUM"),
        .settlementTable = QStringLiteral("SABRECHNUNG"),
        .basicFeeField = QStringLiteral("Grund_HEW"),
        .unitPriceField = QStringLiteral("KwhPreis"),
        .gardenFlagField = QStringLiteral("Stromzaehler"),
        .reportFile = QStringLiteral("RvP_Strom.rav"),
        .cMeters = QStringLiteral("RvTC_Stromzaehler"),
        .cReadings = QStringLiteral("RvTC_SZaehlerstand"),
        .cReadingsOld = QStringLiteral("RvTC_SZaehlerstand_Alt"),
        .cConsumption = QStringLiteral("RvTC_SVerbrauch"),
        .cConsumptionOld = QStringLiteral("RvTC_SVerbrauch_Alt"),
        .cSettlements = QStringLiteral("RvTC_SAbrechnugn"),  // spelled so in the layouts
        .overviewReadsAnnualOnly = false,
        .name = QStringLiteral("Strom"),
        .meterWord = QStringLiteral("Stromzähler"),
        .settlementPrefix = QStringLiteral("Stromabrechnung"),
        .finalSettlementPrefix = QStringLiteral("Stromendabrechnung"),
        .batchTitle = QStringLiteral("Stromabrechnungen"),
        .deleteConfirmation = QStringLiteral("Stromabrechnung wirklich löschen?"),
        .backupReason = QStringLiteral(" - vor StRg"),
        .mainMeterInUse = QStringLiteral("Löschen nicht möglich: Es sind noch Stromzaehler zugeordnet."),
        .mainMeterOverviewTitle = QStringLiteral("Zugeordnete Stromzähler für Hauptzähler "),
        .mainMeterOverviewCount = QStringLiteral("Gefunden Stromzaehler: "),
        .storageContextMeter = QStringLiteral("Stromzaehler"),
        .storageContextConsumption = QStringLiteral("SVerbrauch"),
        .storageContextReading = QStringLiteral("SZaehlerstand"),
        .storageContextSettlement = QStringLiteral("SAbrechnung"),
        .noMeterInGarden = QStringLiteral("Kein Stromzaehler zugeordnet!"),
        .dialogPrefix = QStringLiteral("Strom: "),
        .recomputeButton = QStringLiteral("Berechnung"),
        .unitPriceLabel = QStringLiteral("KwH-Preis"),
        .priceClassLabel = QStringLiteral("kWh-Preis"),
        .annualCaption = QStringLiteral("Strom: Jahresabrechnung"),
        .interimCreditLabel = QStringLiteral("(-) Guthaben:"),
        .interimPrintInfo = QStringLiteral("Drcuck Strom > "),  // the binding text, spelled so
        .mainMetersCaption = QStringLiteral("Hauptzähler Stromversorgungsunternehmen"),
        .basicFeeLabel = QStringLiteral("Grundpreis Versorgungsunternehmen"),
        .methodGroup = QStringLiteral("Jahresrechnung"),
        .methodLabel = QStringLiteral("Stromabrechnung"),
        .sharedLossCaption = QStringLiteral("Zählerabrechnung mit verbrauchsabhängiger Aufteilung"),
        .creditWarning = QStringLiteral("true VORSICHT: Soll das Zählerguthaben wirklich geändert werden?"),
        .gardenCheckDashes = 45,
        .tenantCheckDashes = 38,
        .settlementCheckDashes = 39,
        .gardenCheckLine = QStringLiteral(" : Kein Stromzähler zugeordnet."),
        .tenantCheckLine = QStringLiteral(" : Kein Pächter zugeordnet"),
        .noSettlementLine = QStringLiteral(" : Keine Abrechnung vorhanden"),
        .interimWithoutFirst = QStringLiteral(" : Zwischenabrechnung, aber keine Erstabrechnung (m.Z.) vorhanden"),
        .missingSettlements = QStringLiteral("Fehlende Stromabrechnungen: "),
    };
    // The enum has only two values, so anything that is not Water gets the electricity record.
    return kind == MeterKind::Water ? water : electricity;
}

// The text is taken by value, so the chained replace calls change a private copy, which is then
// returned. The match is case-sensitive. Only these five placeholders are filled; the period table
// has none and must be joined in by the caller. Example for water: "SELECT * FROM $METERS WHERE
// $FLAG = 1" becomes "SELECT * FROM WASSERZAEHLER WHERE Wasserzaehler = 1".
QString KindInfo::sql(QString text) const {
    return text.replace(QLatin1String("$METERS"), meterTable)
        .replace(QLatin1String("$READINGS"), readingTable)
        .replace(QLatin1String("$CONSUMPTION"), consumptionTable)
        .replace(QLatin1String("$SETTLEMENTS"), settlementTable)
        .replace(QLatin1String("$FLAG"), gardenFlagField);
}

// An exact, case-sensitive match: "W", " w" or an empty string all give nothing.
std::optional<MeterKind> kindFromLetter(const QString& letter) {
    if (letter == u"w") return MeterKind::Water;
    if (letter == u"s") return MeterKind::Electricity;
    return std::nullopt;
}

// Returns a pointer into the static record, so it never dangles; nullptr for any letter
// kindFromLetter rejects.
const KindInfo* kindInfoOf(const QString& letter) {
    const auto kind = kindFromLetter(letter);
    return kind ? &kindInfo(*kind) : nullptr;
}

}  // namespace plvx::consumption
