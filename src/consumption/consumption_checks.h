#pragma once
// The three consistency checks of the water and electricity windows: garden assignment (which
// also repairs the gardens' meter flags), tenant assignment and settlement completeness of the
// billing year. Each clears the run protocol, writes its lines there and returns how many
// problems it counted; the caller shows the protocol.

#include "consumption/meter_kind.h"
#include "storage/app_context.h"

namespace plvx::consumption {

// Sets GARTEN.Wasserzaehler (Stromzaehler) of every garden to whether a meter of the kind that
// is not deleted stands in it, then lists the gardens without one.
int checkGardens(AppContext& app, const KindInfo& kind);

// Lists the meters not deleted whose garden has no tenant (or that stand in no garden).
int checkTenants(AppContext& app, const KindInfo& kind);

// Lists the meters not deleted without a settlement of the billing year, those whose first
// settlement of the year is "End" without an "EoZ", and those whose first is "ZwV" without an
// "EmZ".
int checkSettlements(AppContext& app, const KindInfo& kind);

}  // namespace plvx::consumption
