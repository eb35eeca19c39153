#pragma once
// Membership: the contribution-status choices, joining and leaving the association, and
// deleting a person (flagged, never removed).

#include "storage/app_context.h"
#include "storage/database.h"

#include <QStringList>
#include <optional>

namespace plvx::masterdata {

// The contribution statuses the member dialog offers the person, in the order of the status
// table: a person without member row 'b' and '-'; a member whose partner has 'e' or 'b' all but
// 'b' and 'e'; a member with a partner of another status all but 'b'; a member without partner
// all but 'b' and 'e'.
QStringList statusChoices(storage::Database& db, int pnr);

// The partner's PNr from PARTNERSCHAFT (PNr1 = pnr, else PNr2 = pnr), or nothing.
std::optional<int> partnerOf(storage::Database& db, int pnr);

bool isMember(storage::Database& db, int pnr);

// "Eintreten": member row (MNr = PNr, Eintrittsdatum as given, already checked), status '-',
// Mitglied true. A member joins once: a second call changes nothing and returns true.
bool join(AppContext& app, int pnr, const QString& eintrittsdatum = QString());

// "Eintritt am" of a member, checked as the field is (checkEintrittsdatum) and posted.
bool saveEintrittsdatum(AppContext& app, int pnr, QString eintrittsdatum);

// "Verlassen" with its refusals in order: the partner pays the partner contribution, a garden is
// still held, special functions (OK deletes them, Cancel stops). Then the member row goes and
// Mitglied becomes false.
bool leave(AppContext& app, int pnr);

// "Löschen" with its refusals in order (unpaid invoice of the calendar year, invoice of the
// billing year, colony steward, board member, partner, special function) and the confirmation.
// Yes removes every tenancy of the person (each garden's tenant flag follows), its insurance and
// levy assignments, and flags the person deleted. Display mode refuses with its information.
bool deletePerson(AppContext& app, int pnr);

}  // namespace plvx::masterdata
