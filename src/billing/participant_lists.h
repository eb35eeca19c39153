#pragma once
// What the participant lists of levies and insurances print: the persons numbered in the
// print-order field PERSON.RNr (0 = not listed), the heading and the restriction of the
// assignments. The reports themselves run through the list printing ("RvP_Standard.rav"), as
// does the overview of the year's levies and insurances of the master-data dialogs.

#include "billing/yearly_items.h"
#include "output/standard_list_print.h"
#include "storage/report_request.h"

#include <QString>
#include <optional>

namespace plvx::billing {

// A restriction of the assignment table (program text with its values).
using AssignmentFilter = output::Filter;

// Per item ("Teinehmer pro Umlage", "Versicherungsnehmer"): RNr 0 for everybody, then the
// persons assigned to the item (a graduated insurance: to the step `stepEnr`) numbered 1, 2, …
// by name. Returns how many; none shows "Es sind keine Teilnehmer vorhanden.".
int markParticipants(AppContext& app, ItemKind kind, int nr, int stepEnr = 0);
// The item's name, for insurances with " - einheitlicher Beitrag", " - Staffelbeitrag: <step>"
// or " - Individuelle Beiträge".
QString participantHeading(storage::Database& db, ItemKind kind, int nr, int stepEnr = 0);
AssignmentFilter participantFilter(ItemKind kind, int nr, int stepEnr = 0);

// Per person ("Umlagen pro Mitglied", "Versicherungen pro Mitglied"): the levy list numbers every
// person in table order, the insurance list the members by name. Returns how many.
int numberPersonsForOverview(AppContext& app, ItemKind kind);
// "Umlagenteilnehmer Jahresrechnung <year>" / "Versicherungsnehmer Jahresrechnung <year>".
QString overviewHeading(ItemKind kind, int year);
// The assignments of the year.
AssignmentFilter overviewFilter(int year);

// "Vorschau"/"Drucken" of a participant list ("RepUmlage", "RepVersicherung"): the persons marked,
// the heading and the item's (step's) assignments; nothing when there are no participants.
std::optional<reports::ReportRequest> participantReport(AppContext& app, ItemKind kind, int nr, int stepEnr = 0);
// "Umlagen pro Mitglied" / "Versicherungen pro Mitglied" ("RepUmlagenteilnehmer",
// "RepVersicherungsnehmer"): the persons numbered and the assignments of the billing year.
reports::ReportRequest overviewReport(AppContext& app, ItemKind kind);
// "Übersicht" of the master data ("RepUmlagenDef", "RepVersicherungenDef"): the items of the
// billing year, titled "Umlagen Jahresrechnung <year>" / "Versicherungen Jahresrechnung <year>".
reports::ReportRequest definitionsReport(AppContext& app, ItemKind kind);

}  // namespace plvx::billing
