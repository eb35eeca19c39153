#pragma once
// Which person pays which levy or insurance of the billing year (MITGLIED_UMLAGE,
// MITGLIED_VERSICHERUNG): the person list of the assignment windows, a person's assignments,
// and adding or removing one assignment. An insurance assignment carries the person's fee:
// the uniform fee (kind 1), the chosen step's fee (kind 2) or an amount entered (kind 3).

#include "billing/yearly_items.h"
#include "masterdata/persons.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace plvx::billing {

// The choices of the person list, in their order ("Mitglieder" preset).
const std::vector<masterdata::Selection>& assignmentSelections();
// PNr, Name, Vorname, NameVorname ("Name, Vorname") and "Garten" of the persons of a choice, by name.
QString assignmentPersonQuery(masterdata::Selection selection);

struct Assignment {
    int ZNr = 0;
    int MNr = 0;
    int nr = 0;  // UNr / VNr
    int Jahr = 0;
    int RNr = 0;
    QString Bezeichnung;  // the item's
    QString Staffel;      // the step's name (graduated insurances)
    Money Betrag;         // the levy's amount, the insurance fee of the assignment
    int StaffelNr = 0;
};

// The assignment list of a person: parameters (year, PNr), columns ZNr, nr, Bezeichnung,
// Staffel, Betrag, in RNr order.
QString assignmentListQuery(ItemKind kind);
std::vector<Assignment> assignmentsOf(storage::Database& db, ItemKind kind, int year, int pnr);

// Opening the window: "Es sind noch keine Umlagendaten definiert!" (resp. "…Versicherungsdaten…")
// when the year has no item, else "Es sind noch keine Mitgliederdaten definiert!" when there is no
// member; false then.
bool assignmentWindowUsable(AppContext& app, ItemKind kind);

// The items of the year the person has no assignment of, by Nummer.
std::vector<YearlyItem> offeredItems(storage::Database& db, ItemKind kind, int year, int pnr);
// "Der Person wurden bereits alle möglichen Umlagen zugeordnet" (resp. "…Versicherungen…").
QString nothingOfferedText(ItemKind kind);

// The fee of an insurance assignment: the step for kind 2, the amount for kind 3.
struct FeeChoice {
    int stepEnr = 0;
    std::optional<Money> amount;
};

// The individual fee must be above 0 ("Bitte einen Beitrag grösser Null eingeben!") and not beyond
// kLargestFee.
bool checkIndividualFee(const std::optional<Money>& amount, Interaction& ui);
// Asks for a person's individual fee through the Interaction (title "Individualbeitrag"); nothing
// when cancelled or refused by the check.
std::optional<Money> askIndividualFee(Interaction& ui, const QString& insurance, const QString& person);

// "Zuordnen" for one person: the assignment with Jahr = billing year and RNr = the item's Nummer.
// Refused in display mode and when the person has the item already; a storage error is shown.
bool assignItem(AppContext& app, ItemKind kind, int nr, int pnr, const FeeChoice& fee = {});

// "… entfernen": "Wollen Sie die Zuordnung wirklich entfernen?" (OK/Cancel), then the assignment
// goes. Refused in display mode; a storage error is shown.
bool removeAssignment(AppContext& app, ItemKind kind, int nr, int pnr);

}  // namespace plvx::billing
