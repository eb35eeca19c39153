#pragma once
// The meter registry of one kind: meters (WASSERZAEHLER / STROMZAEHLER) with their garden, main
// meter, price class, credit and free invoice items; creating one with its initial reading,
// deleting (a flag: history stays) and replacing one; the meter count per main meter; and the
// garden's meter flag (GARTEN.Wasserzaehler / Stromzaehler) kept in step with all of it.
// Every operation shows its refusal to the user and changes nothing then.

#include "common/money.h"
#include "consumption/meter_kind.h"
#include "storage/app_context.h"
#include "storage/database.h"

#include <optional>
#include <vector>

namespace plvx::consumption {

struct MeterData {
    int IZNr = 0;
    QString ZNr;   // sort key
    QString ZBez;  // designation
    QString GNr;
    Money Guthaben;
    bool Geloescht = false;
    QString TextInd1, TextInd2;
    Money BetragInd1, BetragInd2;
    int VPreis = 0;  // price class 1..5, 0 none
    int HZNr = 0;    // IHZNr of the main meter
};

std::optional<MeterData> loadMeter(storage::Database& db, MeterKind kind, int izn);
// Colony and designation of the garden a meter belongs to (fields Kolonie, GBez).
std::optional<storage::Row> gardenOfMeter(storage::Database& db, const QString& GNr);
// A meter from a query row holding the meter table's columns.
MeterData meterFromRow(const storage::Row& row);
// The meters not deleted, in sort-key order.
std::vector<MeterData> listMeters(storage::Database& db, MeterKind kind);
// The meter not deleted whose designation is `typed` once normalized.
std::optional<MeterData> findMeter(storage::Database& db, MeterKind kind, const QString& typed);
// The window's search field: the first meter not deleted at or after searchKey(typed).
std::optional<MeterData> nearestMeter(storage::Database& db, MeterKind kind, const QString& typed);
// The meter not deleted of a garden.
std::optional<MeterData> meterOfGarden(storage::Database& db, MeterKind kind, const QString& gnr);

// Next IZNr of the kind's meters / next ENr of its readings: highest + 1, 1 in an empty table,
// −1 on a storage failure.
int nextMeterNumber(storage::Database& db, MeterKind kind);
int nextReadingNumber(storage::Database& db, MeterKind kind);

// Gardens without a meter of the kind (GARTEN flag false), in key order: the choice of a new meter.
struct GardenChoice {
    QString GNr;
    QString GBez;
};
std::vector<GardenChoice> gardensWithoutMeter(storage::Database& db, MeterKind kind);

struct NewMeter {
    QString designation;   // as typed
    QString GNr;
    QString readingDate;   // initial reading, dd.mm.yyyy (normalized by the date check)
    std::optional<double> reading;
    Money Guthaben;
    int VPreis = 1;
    int HZNr = 0;          // 0: the first main meter of the kind
};

// "Zhl-Neu" … "OK": checks in the dialog's order (designation, its width, unique key among meters
// not deleted, date given, valid and not in the future, reading given and not negative, garden
// chosen and free, main meter of the kind, price class 1..5), then writes the meter, its initial
// annual reading and the garden flag together and recounts the meters per main meter.
// Returns the new IZNr. A storage failure is reported and nothing stays written.
[[nodiscard]] std::optional<int> createMeter(AppContext& app, MeterKind kind, const NewMeter& meter);

// "Zhl-Löschen": refused while the meter has a settlement of the billing year; asks
// "Sollen die Zählerdaten wirklich gelöscht werden?"; then the flag, the garden's flag and the
// count. Readings, consumptions and settlements stay.
[[nodiscard]] bool deleteMeter(AppContext& app, MeterKind kind, int izn);

// A replaced meter is deleted and its successor created on the same garden, with the old meter's
// main meter, price class, free items and credit, and its own initial reading; all or nothing.
// Refused like deleteMeter (without the question) and like createMeter. Returns the new IZNr.
[[nodiscard]] std::optional<int> replaceMeter(AppContext& app, MeterKind kind, int izn, const QString& designation,
                                              const QString& readingDate, std::optional<double> reading);

// "Hauptzähler" in "Zähler Anpassung": the meter moves to another main meter of the kind; both
// counts follow.
[[nodiscard]] bool assignMainMeter(AppContext& app, MeterKind kind, int izn, int ihznr);
// "cbm Preis": price class 1..5.
[[nodiscard]] bool setPriceClass(AppContext& app, MeterKind kind, int izn, int priceClass);
// "Guthaben": the meter's credit.
[[nodiscard]] bool setCredit(AppContext& app, MeterKind kind, int izn, Money credit);
// "Freie Posten": an amount needs its text ("Bitte Rechnungstext 1 pflegen!", … 2 …).
[[nodiscard]] bool setFreeItems(AppContext& app, MeterKind kind, int izn, const QString& text1, Money amount1,
                                const QString& text2, Money amount2);

// The meter count of every main meter of the kind (Anzahl_Zaehler), in one grouped query;
// returns the sum, the window's "Anzahl Wasserzähler".
int recountMeters(storage::Database& db, MeterKind kind);
// The meter count of one main meter.
void recountMainMeter(storage::Database& db, MeterKind kind, int ihznr);

// The tenant of a garden: its first PAECHTER row.
struct Tenant {
    int PNr = 0;
    QString Name, Vorname, Geschlecht;
};
std::optional<Tenant> tenantOfGarden(storage::Database& db, const QString& gnr);
std::optional<Tenant> loadTenantPerson(storage::Database& db, int pnr);

}  // namespace plvx::consumption
