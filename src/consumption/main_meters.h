#pragma once
// Main meters (HAUPTZAEHLER, told apart by Typ): the utility's meters with their basic fee, the
// advance rule (percent or flat) and the flat loss charge of the meters attached to them, and the
// loss fields the loss calculation fills.

#include "common/money.h"
#include "consumption/meter_kind.h"
#include "storage/app_context.h"
#include "storage/database.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace plvx::consumption {

struct MainMeterData {
    int IHZNr = 0;
    QString HZNr;   // sort key
    QString HZBez;  // designation
    QString Typ;
    Money Grundpreis;
    Money Umlage;
    double Hauptverbrauch = 0;
    double Summenverbrauch = 0;
    double Schwund = 0;
    int Anzahl_Zaehler = 0;
    double VorausProzent = 0;
    Money VorausPauschale;  // when not 0 it wins over VorausProzent
    Money SchwundPauschale;
};

std::optional<MainMeterData> loadMainMeter(storage::Database& db, MeterKind kind, int ihznr);
// The main meters of the kind in sort-key order.
std::vector<MainMeterData> listMainMeters(storage::Database& db, MeterKind kind);
// The main meter of the kind whose designation is `typed` once normalized; or, for a number,
// the one with that IHZNr.
std::optional<MainMeterData> findMainMeter(storage::Database& db, MeterKind kind, const QString& typed);

// "Neu" … "OK": designation required, its width, unique key within the kind; a negative basic fee
// is refused, as is one beyond kLargestFee. IHZNr from the number allocation ("Hauptzaehler"). Returns it.
[[nodiscard]] std::optional<int> createMainMeter(AppContext& app, MeterKind kind, const QString& designation,
                                                 Money grundpreis);

// How the advance of the main meter is given: the two exclusive check boxes of the dialog.
enum class AdvanceRule { Percent, Flat };

struct MainMeterTerms {
    Money Grundpreis;
    AdvanceRule advance = AdvanceRule::Flat;
    double VorausProzent = 0;  // used with Percent
    Money VorausPauschale;     // used with Flat
    Money SchwundPauschale;
};
// The terms as the dialog shows them (the flat box ticked unless only the percentage is set).
MainMeterTerms termsOf(const MainMeterData& m);

// Leaving the data panel: a negative basic fee ("Grundpreis muß größer oder gleich Null sein!"),
// a percentage of 0 with the percent rule ("Bitte Prozentzahl erfassen!") are refused; the other
// rule's value is set to 0. An amount beyond kLargestFee is refused.
[[nodiscard]] bool setMainMeterTerms(AppContext& app, MeterKind kind, int ihznr, const MainMeterTerms& terms);

// "Löschen": refused while a meter row refers to it and when it is the last of its kind; asks
// "Wollen Sie den Hauptzaehler wirklich löschen" (OK/Cancel).
[[nodiscard]] bool deleteMainMeter(AppContext& app, MeterKind kind, int ihznr);

// "Wasserzähler" overview: the run protocol is cleared and filled with the attached meters.
void writeMainMeterOverview(AppContext& app, MeterKind kind, int ihznr);

// Result of the loss calculation of one main meter.
struct LossResult {
    double Hauptverbrauch = 0;
    double Summenverbrauch = 0;
    double Schwund = 0;
    int found = 0;          // consumptions found ("Anzahl")
    int meterCount = 0;     // Anzahl_Zaehler ("von … Zählern")
};
// "Neu Berechnen": the main meter's consumption of the period against the sum of its meters'
// consumptions of the period's closing year. Nothing (with the message) for a missing
// consumption, 0 (fields cleared, "Bei Verbrauch = 0 keine Schwundberechnung!") or a missing period.
[[nodiscard]] std::optional<LossResult> computeLoss(AppContext& app, MeterKind kind, int ihznr,
                                                    std::optional<double> hauptverbrauch);

}  // namespace plvx::consumption
