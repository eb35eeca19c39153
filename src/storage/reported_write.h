#pragma once
// The registry's writes: each one a savepoint of its own, so a refused or failed operation
// leaves nothing behind in a dialog's open transaction; a storage failure is reported.

#include "storage/app_context.h"

#include <QString>
#include <functional>

namespace plvx::storage {

// Runs `write` as one step; on a storage failure it is undone, reported with `context` (the
// storage-error report) and false comes back.
[[nodiscard]] bool reportedWrite(AppContext& app, const QString& context, const std::function<void()>& write);

}  // namespace plvx::storage
