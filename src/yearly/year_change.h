#pragma once
// The year change: carries the yearly rows (closing control, accounts, invoice items and texts,
// levies and insurances with their steps and assignments, mandates, meter periods) from one
// year into the next.
//
// Every step skips what the new year has already, so running a change twice gives the same
// database as running it once, and a change that stopped halfway can simply run again. Each step
// is a savepoint of its own (a transaction when none is open); the billing year moves on only
// after all of them succeeded.
//
// The routines keep their given names; each returns true when it succeeded.

#include "storage/app_context.h"

namespace plvx::yearly {

// The calendar year's change at the first start in `year`: closing control, accounts, and the
// billing year change when the billing year lags behind.
[[nodiscard]] bool JahreswechselKalender(AppContext& app, int year);

// The end of the calendar year's change: the status row's calendar year becomes `year`, and the
// open bookkeeping year moves up to year − 1 when it lags further behind (one step only: a
// database last used years ago moves straight to this year). Throws StorageError.
void setCalendarYear(storage::Database& db, int year);

// Makes `year` the billing year: everything yearly of year − 1 carried over, then
// Jahresrechnung = year and JErstellung = year − 1.
[[nodiscard]] bool JahreswechselRechnung(AppContext& app, int year);

// The steps.
[[nodiscard]] bool AbschlusssteuerungFuellen(AppContext& app, int year, int previous);
[[nodiscard]] bool Konten_uebernehmen(AppContext& app, int year);
[[nodiscard]] bool RechnungspostenFuellen(AppContext& app, int year);
[[nodiscard]] bool RechnungstexteFuellen(AppContext& app, int year);
[[nodiscard]] bool UmlagenDef_uebernehmen(AppContext& app, int year);
[[nodiscard]] bool VersicherungenDef_uebernehmen(AppContext& app, int year);
[[nodiscard]] bool UmlagenZuordnung_uebernehmen(AppContext& app, int year);
[[nodiscard]] bool VersicherungenZuordnung_uebernehmen(AppContext& app, int year);
[[nodiscard]] bool Lastschriftmandate_uebernehmen(AppContext& app, int year);
[[nodiscard]] bool Zeitraeume_uebernehmen(AppContext& app, int year);

}  // namespace plvx::yearly
