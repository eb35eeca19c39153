#pragma once
// What the participant lists of levies and insurances print: the persons numbered in the
// print-order field PERSON.RNr (0 = not listed), the heading and the restriction of the
// assignments. The report itself runs through the list printing.

#include "billing/yearly_items.h"

#include <QString>
#include <QVariantList>

namespace plvx::billing {

// A restriction of the assignment table (program text with its values).
struct AssignmentFilter {
    QString where;
    QVariantList params;
};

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

}  // namespace plvx::billing
