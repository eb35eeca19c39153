#pragma once
// The billing fields of the association record (VEREIN, one row): prices, contribution names,
// community-work texts. Written here so that each billing dialog posts only its own fields.

#include "storage/app_context.h"
#include "storage/row_writer.h"

namespace plvx::billing {

// Posts the fields into the one VEREIN row (created when missing) as one step. A storage
// failure is reported with the context "Verein" and changes nothing.
bool writeVereinFields(AppContext& app, const storage::Values& values);

}  // namespace plvx::billing
