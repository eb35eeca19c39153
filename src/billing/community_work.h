#pragma once
// Community work (ARBEIT): per member and billing year the amount charged for the share and
// the amount credited for work done; the invoice charges the difference.

#include "common/money.h"
#include "storage/app_context.h"

#include <QString>
#include <optional>

namespace plvx::billing {

struct WorkAmounts {
    Money Anteil;     // "Anteil "
    Money Geleistet;  // "Guthaben "
};

// The members of the work window (not deleted, Mitglied) by name, with NameVorname ("Name, Vorname"),
// the garden designation "Garten" and the fee key's label "Status".
QString workMemberQuery();

// The member's row of the billing year, or nothing.
std::optional<WorkAmounts> workOf(storage::Database& db, int pnr, int year);

// "OK": posts the member's amounts of the billing year (a new row gets PNr and Jahr). Refused in
// display mode and for a person who is no member. A storage error is reported with the context
// "Arbeit" and the information "BDE - Fehler beim Speichern der Individualbeträge." (also into the
// protocol log); nothing changes. An amount beyond ±kLargestFee is refused with an error.
bool saveWork(AppContext& app, int pnr, const WorkAmounts& amounts);

// The fee keys of "Anteile zuweisen": "" for "alle ", else a, f, e or -.
// The persons it reaches (not deleted, Mitglied, the key when given), in name order.
QString workAssignmentCondition(const QString& key);
int countWorkAssignment(storage::Database& db, const QString& key);

// Gives every chosen member the share `amount` in the billing year (credits stay), each person in
// a transaction of its own. Refused in display mode; "Keine Mitglieder ausgewählt!" when nobody
// matches. A storage error stops the loop ("BDE - Zuordnung unvollständig durchgeführt!"), the
// persons done keep their share. An amount beyond ±kLargestFee is refused with an error. The
// number of persons done, or nothing.
std::optional<int> assignWorkShare(AppContext& app, Money amount, const QString& key);

// Closing the window: every row of any year with both amounts 0 is deleted (one transaction).
void removeEmptyWorkRows(AppContext& app);

}  // namespace plvx::billing
