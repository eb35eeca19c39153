#pragma once
// Whether a database is built exactly as this program builds its own: the same tables with the
// same column definitions and table constraints, the same indexes, nothing else. A database from
// elsewhere (a backup to be loaded) may look whole and still carry an extra unique index or a
// CHECK constraint that makes the next run fail half-way.

#include "storage/database.h"

#include <QStringList>

namespace plvx::storage {

// Every difference between `db` (brought up to this generation) and the schema the catalogue
// creates, one German sentence each, naming the object; empty when there is none. Columns that a
// newer generation added to an existing table may stand in another order: that is how SQLite
// adds them. SQLite's own objects (the key indexes, statistics, sqlite_sequence) are not compared.
QStringList schemaDifferences(Database& db);

}  // namespace plvx::storage
