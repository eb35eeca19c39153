#pragma once
// Colonies (KOLONIE): a row for every colony number the gardens use, their names and target
// areas, and the recalculation that compares the target with the sum of the garden areas.

#include "storage/app_context.h"
#include "storage/database.h"
#include "storage/record_stamp.h"

#include <QString>
#include <optional>
#include <vector>

namespace plvx::masterdata {

struct ColonyData {
    int KolonieNr = 0;
    QString Text;     // "Koloniename"
    int MNr = 0;      // steward, 0 without
    double QMSoll = 0;
    double QMSumme = 0;
    double Differenz = 0;
    QString BerDatum;  // dd.MM.yyyy of the last calculation
    int Gaerten = 0;
    QString Obmann;    // steward's Name + ", " + Vorname, empty without steward
};

// The colony name is typed with at most 20 characters.
inline constexpr int kColonyNameInput = 20;

// Opening the colony dialog: every colony number used by a garden that has no KOLONIE row yet
// gets one. Returns the numbers created.
std::vector<int> createMissingColonies(AppContext& app);

// One entry per colony number used by the gardens, by number, with the data of its KOLONIE row
// (empty data where there is none yet).
std::vector<ColonyData> coloniesInUse(storage::Database& db);
// Every KOLONIE row, by number.
std::vector<ColonyData> allColonies(storage::Database& db);
std::optional<ColonyData> loadColony(storage::Database& db, int kolonieNr);

// Name and target area of a colony. Written as one step inside the dialog's open edit (or as a
// transaction of its own without one). Refused with information: an unknown colony, a name of
// more than 20 characters, a negative target.
// With `openedAs`, the colony as the window showed it: one somebody else saved since is not
// overwritten; the message says who changed it.
bool saveColony(AppContext& app, int kolonieNr, const QString& text, double qmSoll,
                const storage::RecordStamp& openedAs = {});
// The colony as an editing window shows it (name and target area), for saveColony.
storage::RecordStamp colonyStamp(storage::Database& db, int kolonieNr);

// A colony before its first garden: number (1 or more), name and target area. Refused with
// information: a number in use, a name of more than 20 characters, a negative target. The
// recalculation removes it again while no garden belongs to it.
bool addColony(AppContext& app, int kolonieNr, const QString& text, double qmSoll);

// Recalculation of all colonies, each KOLONIE row in a transaction of its own (a savepoint
// inside a caller's transaction, which stays the caller's to commit): a colony no garden uses any more is deleted; the others get the sum and count of
// their gardens' areas, the difference to the target and today's date. A failure is reported
// ("Fehler beim Löschen der leeren Kolonie.", "Fehler beim Schreiben der Koloniedaten."), rolled
// back, and the walk goes on. True when every colony was written.
[[nodiscard]] bool recalculateColonies(AppContext& app);

}  // namespace plvx::masterdata
