#pragma once
// Assigning a levy or insurance to whole groups of members ("Mitglieder zuordnen"), cancelling
// all assignments of an item, the same for every item of the year, and the sort update. Each run
// commits after every tenth of its persons or rows; an error rolls back only the open block.

#include "billing/assignments.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace plvx::billing {

// The fee keys of the check boxes "Aktiv", "Fördernd", "Beitragsfrei", "Partnerbeitrag".
const QStringList& bulkKeys();
// Members (not deleted, Mitglied) with the fee key: the count beside the check box.
int countMembersWithKey(storage::Database& db, const QString& key);

// The members a mass assignment reaches: not deleted, Mitglied, and one of the keys (none: every
// member), in name order.
std::vector<int> bulkPersons(storage::Database& db, const QStringList& keys);

// How a mass assignment of an insurance gets each person's fee: kind 2 the step chosen in the
// dialog; kind 3 asks per person (nothing: not confirmed).
struct BulkFee {
    int stepEnr = 0;
    std::function<std::optional<Money>(int pnr, const QString& name)> askAmount;
};

// "Zuordnen": assigns the item to every person of bulkPersons (an existing assignment of the pair
// is updated, in any year, else inserted; Jahr and RNr stamped anew). Kind 3 skips a person whose
// fee is not confirmed and asks "Wollen Sie die Zuordnung ganz abbrechen?"; Yes ends the loop.
// Blocks of n/10 persons with n = the members of the checked keys. Ends with "Die Umlage wurde <k>
// Personen zugeordnet." (resp. "Die Versicherung …") unless `quiet`. The number of persons done,
// or nothing when refused or after the error "Die Zuordnung der Umlage wurde mit einem Fehler
// beendet!".
[[nodiscard]] std::optional<int> assignToMembers(AppContext& app, ItemKind kind, int nr, const QStringList& keys, const BulkFee& fee = {},
                                   bool quiet = false);

// "Aufheben": "Sollen a l l e Zuordnungen dieser Umlage gelöscht werden?" (OK/Cancel); deletes
// every assignment of the item and tells how many. Nothing happens for an item without any.
// `quiet` skips question and messages (used by "Ges. aufheben").
[[nodiscard]] std::optional<int> cancelAssignments(AppContext& app, ItemKind kind, int nr, bool quiet = false);

// "Ges. Zuordnen": every levy (insurances: every uniform one) of the year to every member, after
// the question; no final message.
[[nodiscard]] bool assignAllItems(AppContext& app, ItemKind kind);
// "Ges. aufheben": every assignment of every item of the year, after the question.
[[nodiscard]] bool cancelAllItems(AppContext& app, ItemKind kind);

// "Aktualisieren" of "Sortierung": RNr of every assignment := its item's Nummer.
[[nodiscard]] bool updateSortOrder(AppContext& app, ItemKind kind);

}  // namespace plvx::billing
