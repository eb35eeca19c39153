#pragma once
// A change of tenant of a garden. The member dialog makes it in two steps: the garden is taken
// from the old tenant ("Löschen" in the garden group) and given to the new one ("Ändern"). When
// the meters are read at the change (a "Zwischenablesung"), the settlement splits the year: the
// old tenant's interim final settlement up to the reading (ZwV), the new tenant's advance for the
// rest of the year (ZwN) and the new tenant's first settlement from the reading on (EmZ).

#include "consumption/meter_kind.h"
#include "storage/app_context.h"

#include <optional>
#include <vector>

namespace plvx::consumption {

struct InterimReading {
    MeterKind kind = MeterKind::Water;
    double stand = 0;
};

struct TenancyEnd {
    QString date;         // of the interim readings
    std::vector<InterimReading> readings;
    QString invoiceDate;  // of the old tenant's interim settlements; empty: today
};

// What the end of a tenancy wrote for one meter read at the change.
struct InterimResult {
    MeterKind kind = MeterKind::Water;
    int IZNr = 0;
    int ENr = 0;                 // the interim reading
    std::optional<int> RNr;      // the old tenant's ZwV, when the kind is settled by meter
};

// Ends the tenancy of `pnr` on garden `gnr`, in one step: for each kind read, the interim reading
// of the garden's meter (checked as the reading capture checks it, with its messages) and, while
// the old tenant still holds the garden and the kind is settled by meter, the old tenant's interim
// final settlement (ZwV, refused as the interim dialog refuses it); then the garden group's
// question ("Soll die Gartenzuordnung wirklich gelöscht werden?") and the removal of the tenancy.
// A garden without a meter of a kind read, a person who is not the garden's tenant, any refusal or
// "Abbrechen" leaves everything as it was. Nothing on a refusal.
[[nodiscard]] std::optional<std::vector<InterimResult>> endTenancy(AppContext& app, int pnr, const QString& gnr,
                                                                   const TenancyEnd& change);

}  // namespace plvx::consumption
