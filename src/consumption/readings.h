#pragma once
// Readings of a meter (WZAEHLERSTAND / SZAEHLERSTAND) and the yearly consumption rows each annual
// reading writes (WVERBRAUCH / SVERBRAUCH). A meter's history grows and shrinks only at its end:
// no reading runs backwards in date or value, annual readings skip no calendar year, and a
// reading used by a settlement cannot be withdrawn. The two checks over all meters write the
// run protocol.

#include "consumption/meter_kind.h"
#include "storage/app_context.h"
#include "storage/database.h"

#include <optional>
#include <vector>

namespace plvx::storage {
template <typename Record>
class RecordBinding;
}

namespace plvx::consumption {

inline const QString kAnnualReading = QStringLiteral("j");   // "jährliche Ablesung"
inline const QString kInterimReading = QStringLiteral("z");  // "Zwischenablesung"

struct ReadingData {
    int ENr = 0;
    int ZNr = 0;  // IZNr of the meter
    QString Ablesedatum;
    double Stand = 0;
    int Jahr = 0;
    QString Art;
};
// A reading's fields, the same in the water and the electricity reading tables.
const storage::RecordBinding<ReadingData>& readingBinding();

// The meter's readings in ENr order; the last is the last reading.
std::vector<ReadingData> readingsOfMeter(storage::Database& db, MeterKind kind, int izn);
std::optional<ReadingData> lastReading(storage::Database& db, MeterKind kind, int izn);
std::optional<ReadingData> lastAnnualReading(storage::Database& db, MeterKind kind, int izn);
std::optional<ReadingData> loadReading(storage::Database& db, MeterKind kind, int enr);
// The consumption of the meter in a year (its WVERBRAUCH row), the dialog's "Verbrauch Vorjahr".
std::optional<double> consumptionOfYear(storage::Database& db, MeterKind kind, int izn, int year);

// The yearly consumption rows (one per meter and year, written by each annual reading), in the
// order of the meters' designations and years; of one year or of all. With the meter's designation
// and the readings the row stands between.
struct ConsumptionRow {
    int IZNr = 0;
    QString ZBez;       // the meter's designation, trimmed
    int Jahr = 0;
    double Verbrauch = 0;
    QString DatumAlt, DatumNeu;  // the dates of the two annual readings
    double StandAlt = 0, StandNeu = 0;
};
std::vector<ConsumptionRow> consumptionRows(storage::Database& db, MeterKind kind, std::optional<int> year = {});

// Leaving "Ablesedatum": the date check (normalizes `date`), not before the last reading, not in
// the future, and no calendar year skipped (the message depends on the kind of reading chosen).
[[nodiscard]] bool checkReadingDate(AppContext& app, MeterKind kind, int izn, QString& date, const QString& art);
// Leaving "Zählerstand": not below the last reading.
[[nodiscard]] bool checkReadingValue(AppContext& app, MeterKind kind, int izn, double stand);

struct NewReading {
    QString date;
    std::optional<double> stand;
    QString art = kAnnualReading;
};
// The whole capture of one reading as the dialog runs it: the field checks, then the save checks
// ("Jährliche Ablesung für dieses Jahr bereits erfolgt!", "Zwischenablesung bereits erfolgt!",
// "Bitte ein Datum eingeben!", "Bitte einen Zählerstand eingeben!"), then the reading and, for an
// annual one, its consumption row, together. Returns the new ENr; nothing changed on a refusal.
[[nodiscard]] std::optional<int> addReading(AppContext& app, MeterKind kind, int izn, const NewReading& reading);

// "Stand-Löschen": refused for the initial reading and for a reading a settlement uses; asks
// "Soll der letzte Zählerstand wirklich gelöscht werden?"; removes the reading and, for an annual
// one, the consumption row of its year.
[[nodiscard]] bool withdrawLastReading(AppContext& app, MeterKind kind, int izn);

// The fixed-width meter column of the check protocols: ZBez/Kolonie/GBez right-aligned to 35.
QString meterColumn(const QString& zbez, int kolonie, const QString& gbez);

// "Prüfen" / "Zählerstände": the meters without an annual reading of `year`; returns their count.
int checkReadingsOfYear(AppContext& app, MeterKind kind, int year);
// "Prüfen" / "Verbrauch": missing consumptions of the period's closing year and the year before,
// and warnings for a ratio outside 80..120 %; returns the count of missing ones.
int checkConsumption(AppContext& app, MeterKind kind);

// The capture proposes the date entered last since the program started.
QString lastEnteredReadingDate();
void rememberReadingDate(const QString& date);

}  // namespace plvx::consumption
