#pragma once
// The embedded engine: an association kept in one SQLite file.

#include "storage/connection.h"

struct sqlite3;

namespace plvx::storage::backend {

// Opens the file (":memory:" for a database in memory); throws StorageError when it cannot.
std::unique_ptr<Connection> openSqlite(const QString& file, bool create);

}  // namespace plvx::storage::backend
