#pragma once
// "Bilanz erstellen" / "Vermögensübersicht" and "GuV erstellen" / "Kassenbericht - EÜR": the
// statement of the open bookkeeping year is computed, the completeness check's report is shown,
// then the statement.

#include "bookkeeping/statements.h"
#include "bookkeeping/ui/evaluation_output.h"

namespace plvx::bookkeeping {

// False when the statement could not be computed (after the message; nothing stored then).
bool createStatement(AppContext& app, StatementKind kind, const EvaluationOutput& output);

}  // namespace plvx::bookkeeping
