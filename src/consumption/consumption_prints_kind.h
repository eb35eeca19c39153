#pragma once
// The names the consumption prints, checks and windows use for one kind of consumption: its
// tables, fields, report file, report connections and the texts in which water and electricity
// differ. One description per kind, so that both kinds run through one code path.

#include "consumption/meter_kind.h"

#include <QChar>
#include <QString>

namespace plvx::consumption {

struct PrintKind {
    QChar letter;           // 'w' water, 's' electricity
    QString meters;         // WASSERZAEHLER
    QString readings;       // WZAEHLERSTAND
    QString consumption;    // WVERBRAUCH
    QString settlements;    // WABRECHNUNG
    QString basicFee;       // Grund_HWW
    QString unitPrice;      // CbmPreis
    QString gardenFlag;     // GARTEN.Wasserzaehler
    QString reportFile;     // RvP_Wasser.rav

    // Report connections.
    QString cMeters, cReadings, cReadingsOld, cConsumption, cConsumptionOld, cSettlements;

    // Texts.
    QString name;                 // "Wasser"
    QString meterWord;            // "Wasserzähler"
    QString settlementWord;       // "Wasserabrechnung"
    bool overviewReadsAnnualOnly;  // the consumption overview shows annual readings only (water)
    int gardenCheckDashes, tenantCheckDashes, settlementCheckDashes;
    QString gardenCheckLine;       // ": Kein Wasserzähler zugeordnet."
    QString tenantCheckLine;       // "   : Kein Pächter zugeordnet"
    QString noSettlementLine;      // "   : Keine Abrechnung vorhanden"
    QString interimWithoutFirst;   // "   : Zwischenabrechnung, aber keine Erstabrechnung (m.Z.) vorhanden"
    QString missingSettlements;    // "Fehlende Wasserabrechnungen: "

    // The settlement engine's name for this kind.
    MeterKind meterKind() const { return letter == u'w' ? MeterKind::Water : MeterKind::Electricity; }

    static const PrintKind& water();
    static const PrintKind& electricity();
    // 'w' or 's'; nullptr for any other letter.
    static const PrintKind* of(QChar letter);
};

}  // namespace plvx::consumption
