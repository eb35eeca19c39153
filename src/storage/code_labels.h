#pragma once
// The code tables (BEITRAGSSTATUS, KONTENART, STEUER, …): a short code in `Kennzeichen` and the
// text a person reads in `Bezeichnung`.

#include "storage/database.h"

#include <QString>

namespace plvx::storage {

// The text of `code` in the code table `table`; empty when the code is not there. `table` is
// program text and must name a table of the catalogue (anything else throws StorageError).
QString codeLabel(Database& db, const QString& table, const QString& code);

}  // namespace plvx::storage
