#pragma once
// The server engine: an association kept in a database on a PostgreSQL server, through libpq.

#include "storage/connection.h"

namespace plvx::storage {
struct ServerAddress;
}

namespace plvx::storage::backend {

// Connects; throws StorageError with a German cause (server not reachable, login refused, …).
// `password`, when given, is used for this connection only (trying a login before it is kept).
std::unique_ptr<Connection> connectPostgres(const ServerAddress& address, const QString& password = {});

}  // namespace plvx::storage::backend
