#pragma once
// The server engine: an association kept in a database on a PostgreSQL server, through libpq.

#include "storage/connection.h"

namespace plvx::storage {
struct ServerAddress;
}

namespace plvx::storage::backend {

// Connects; throws StorageError with a German cause (server not reachable, login refused, …).
std::unique_ptr<Connection> connectPostgres(const ServerAddress& address);

}  // namespace plvx::storage::backend
