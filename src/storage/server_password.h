#pragma once
// The password of a server login, kept the way every PostgreSQL client keeps it: a line in the
// user's password file (PGPASSFILE, else ~/.pgpass), which only its owner may read and which
// libpq reads by itself. The program's own files and its database never hold it.

#include "storage/server_address.h"

#include <QString>
#include <optional>

namespace plvx::storage {

// The password file libpq reads for this user.
QString serverPasswordFile();

// Keeps `password` for the address's host, port, database and user: replaces the line of the
// same login, keeps every other line, and leaves the file readable by its owner only. Why not, in
// German.
std::optional<QString> rememberServerPassword(const ServerAddress& address, const QString& password);

}  // namespace plvx::storage
