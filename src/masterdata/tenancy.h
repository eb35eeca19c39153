#pragma once
// The garden a member leases (PAECHTER) and the garden's tenant flag GARTEN.Paechter, which is
// true exactly while a tenancy row of the garden exists.

#include "storage/app_context.h"
#include "storage/database.h"

#include <QString>
#include <optional>
#include <vector>

namespace plvx::masterdata {

struct GardenEntry {
    QString GNr;
    QString GBez;
    int Kolonie = 0;
    double Flaeche = 0;
};

// Every garden, by GNr.
std::vector<GardenEntry> allGardens(storage::Database& db);
// Their query (GNr, GBez, Kolonie, Flaeche), no parameters.
QString freeGardenQuery();
// The gardens without tenant (Paechter false), by GNr.
std::vector<GardenEntry> freeGardens(storage::Database& db);
// Whether a garden without tenant exists, without loading the list.
bool hasFreeGarden(storage::Database& db);

// Sets GARTEN.Paechter of one garden from its tenancy rows.
void syncTenantFlag(storage::Database& db, const QString& gnr);
// The same for every garden (opening the member dialog).
void syncAllTenantFlags(storage::Database& db);

// The member's garden as the member dialog shows it: the first tenancy row by GNr.
struct TenancyView {
    QString GNr;
    QString title;    // "Garten : " + designation + "  "
    QString colony;   // number + ", " + colony name
    QString steward;  // name + ", " + first name
};
std::optional<TenancyView> tenancyOf(storage::Database& db, int pnr);
// GNr of every tenancy of the person.
QStringList gardensOf(storage::Database& db, int pnr);

// The garden for a text typed by a user: the designation GBez (with the blank a number gets,
// "12" finds "12 ") or the key GNr. Nothing when no garden matches.
std::optional<QString> findGarden(storage::Database& db, const QString& typed);

// "Ändern" and a choice in the list: the member's tenancy row (created when there is none) gets
// the garden; the old garden is free again. Refused: no garden set up ("Es sind noch keine Gärten
// eingerichtet!"), no garden free ("Es sind keine Gärten mehr frei!"), the person is no member,
// the garden is unknown or has a tenant.
bool assignGarden(AppContext& app, int pnr, const QString& gnr);

// "Löschen" of the garden group: confirmation "Soll die Gartenzuordnung wirklich gelöscht
// werden?" (OK/Cancel), then the member's tenancy row goes and the garden is free. The garden is
// the member's first one unless `gnr` names another of the member's gardens.
bool removeGarden(AppContext& app, int pnr, const QString& gnr = QString());

// Removes every tenancy of the person and frees the gardens (deleting a person).
void removeAllTenancies(storage::Database& db, int pnr);

}  // namespace plvx::masterdata
