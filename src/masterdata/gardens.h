#pragma once
// Gardens of the association (GARTEN): creating, changing and deleting a garden with its
// lease price level and the two charges that depend on it, and the overviews the garden
// dialog shows beside it. Tenancies are kept by the member dialog (tenancy.h).

#include "common/money.h"
#include "masterdata/garden_number.h"
#include "storage/app_context.h"
#include "storage/database.h"
#include "storage/record_stamp.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace plvx::masterdata {

// How a charge of the garden is computed: GARTEN.WGBerechnung and GARTEN.GBerechnung.
inline const QString kLumpSum = QStringLiteral("p");  // "pauschal"
inline const QString kPerArea = QStringLiteral("q");  // "qm-abhängig"

struct GardenData {
    QString GNr;
    QString GBez;
    int Kolonie = 0;
    double Flaeche = 0;
    int Pachtpreis = 1;  // 1–4, "Pachtpreis 1" … "Pachtpreis 4"
    double Wohnflaeche = 0;
    QString WGBerechnung;  // p, q or empty (no housing charge)
    Money Wohnpauschal;
    double Grundflaeche = 0;
    QString GBerechnung;  // p, q or empty
    Money GrundPauschal;
    bool Paechter = false;
    bool Wasserzaehler = false;
    bool Stromzaehler = false;
    QString Text;
};

// The garden dialog shows only while the annual invoices of the billing year exist and the
// year is not closed; the garden logic refuses to write then.
bool gardenDisplayMode(storage::Database& db);
// "DM" when the billing year lies before 2002, else "€".
QString gardenCurrency(storage::Database& db);

// --- checks where the dialog's fields are left (the message is shown, nothing keeps the focus) -
// "Garten Nr.": empty or blanks only gives "Bitte die Gartennummer eingeben!".
std::optional<GardenNumber> checkGardenNumber(const QString& typed, Interaction& ui);
// Tab in "Fläche" with "Kolonie Nr." still empty: "Kolonienummer eingeben!".
bool checkColonyGiven(const QString& kolonieText, Interaction& ui);
// Everything a garden must satisfy before it is posted: colony number, price level, charge
// methods, no negative area or amount. Shows the first refusal as information.
bool checkGardenValues(const GardenData& garden, Interaction& ui);

// A garden's values given as texts by their GARTEN field names (command line, import): Kolonie and
// Flaeche must be given; Pachtpreis defaults to 1; areas take "400,5" or "400.5", amounts German
// amounts. A charge method left empty follows what was given: a lump sum alone means "p", an
// area alone "q", both together must name the method. Shows the first refusal as information; checkGardenValues runs, too.
std::optional<GardenData> gardenFromTexts(const QMap<QString, QString>& texts, Interaction& ui);
// The field names gardenFromTexts reads.
const QStringList& gardenTextFields();

std::optional<GardenData> loadGarden(storage::Database& db, const QString& gnr);

// A garden with its tenant, as the dialog's grid and the garden list show it.
struct GardenListEntry {
    GardenData garden;
    int tenantPNr = 0;  // 0: no tenant
    QString tenantName;
    QString tenantVorname;
    QString colonyName;  // KOLONIE.Text
};
// Every garden in key order (GNr).
std::vector<GardenListEntry> listGardens(storage::Database& db);

// "Anlegen" … post: the number typed in "Garten Nr." gives GBez and GNr; the other fields come
// from `garden`. Refused with information: display mode, no number, a number of more than ten
// characters, a number that is taken, values that fail checkGardenValues. Returns the new GNr.
// The tenant and meter flags start false: they follow the tenancies and meters.
std::optional<QString> createGarden(AppContext& app, const QString& typedNumber, const GardenData& garden);

// Posts the changed fields of an existing garden. The number, the designation and the tenant
// and meter flags are not changed here.
// With `openedAs`, the garden as the window read it: one somebody else saved since is not
// overwritten; the message says who changed it.
bool updateGarden(AppContext& app, const GardenData& garden, const storage::RecordStamp& openedAs = {});
// The garden as an editing window reads it, for updateGarden.
storage::RecordStamp gardenStamp(storage::Database& db, const QString& gnr);

// "Löschen": refused while the garden has a tenant, a water meter or an electricity meter, in
// this order; then "Garten wirklich löschen?" (OK/Cancel). True when the garden was deleted.
bool deleteGarden(AppContext& app, const QString& gnr);

// --- overviews ---------------------------------------------------------------------------
// One row per colony number in use with its lowest garden number, by colony.
struct ColonyOverviewEntry {
    int Kolonie = 0;
    QString firstGNr;
};
std::vector<ColonyOverviewEntry> colonyOverview(storage::Database& db);
// The gardens of a colony, in key order.
std::vector<GardenData> gardensOfColony(storage::Database& db, int kolonie);

// The tenant list of the dialog: every person who is neither an applicant nor deleted, in German
// order of Name, Vorname, with the garden of the person's first tenancy (empty without).
struct TenantListEntry {
    int PNr = 0;
    QString Name;
    QString Vorname;
    QString GNr;
};
std::vector<TenantListEntry> tenantList(storage::Database& db);
// Typing in the name field: the first entry whose Name is at or after `typed` in German order.
// Its garden, or nothing; a found person without garden gives the information
// "keine Garten Nr. , weil Partner vom Pächter".
std::optional<QString> gardenOfTypedName(const std::vector<TenantListEntry>& list, const QString& typed,
                                         Interaction& ui);
// A click on an entry: its garden, or the information "kein aktives Mitglied".
std::optional<QString> gardenOfTenant(const TenantListEntry& entry, Interaction& ui);

// The queries behind these lists, for the dialog's grids (program text, no parameters but the
// colony of gardensOfColonyQuery). The garden list has the area as German text in FlaecheText.
const QString& gardenListQuery();
const QString& colonyOverviewQuery();
const QString& gardensOfColonyQuery();
const QString& tenantListQuery();

// The index of the first entry whose Name is at or after `typed` in German order, or −1.
int nearestByName(const std::vector<TenantListEntry>& list, const QString& typed);

// The check of an area field: empty is 0; else an area as parseArea reads it, or the information
// "<label>: '<text>' ist keine gültige Fläche." and nothing.
std::optional<double> checkAreaText(const QString& label, const QString& text, Interaction& ui);

// Reads an area or a living area as typed: "400", "400,5" or "400.5". Nothing for anything else.
std::optional<double> parseArea(const QString& text);
// An area as the dialogs show it: "400", "400,5" (no thousands separator, at most four decimals).
QString areaText(double area);

}  // namespace plvx::masterdata
