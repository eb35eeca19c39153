#pragma once
// Where an association lives when it is kept on a PostgreSQL server. The association's folder in
// the start directory holds it in "Server.ini"; without that file the association is its SQLite
// file, as always. No password is ever kept here: libpq finds it in the user's password file
// (~/.pgpass, or PGPASSFILE) or service file, the way every PostgreSQL client does.

#include <QString>
#include <optional>

namespace plvx::storage {

struct ServerAddress {
    QString host;            // name or address; empty: libpq's default (the local socket)
    int port = 5432;
    QString database;
    QString user;
    QString schema = QStringLiteral("public");  // the association's tables live in this schema
    QString sslmode = QStringLiteral("prefer");  // libpq's sslmode: disable, prefer, require, verify-full, …
    QString service;         // a libpq service name (pg_service.conf) instead of the fields above

    // "Server host:port, Datenbank db" for messages.
    QString describe() const;
    // Enough to connect: a service, or a database and a user.
    bool complete() const { return !service.isEmpty() || (!database.isEmpty() && !user.isEmpty()); }
};

inline constexpr const char* kServerRecordFile = "Server.ini";

// The address kept in the association's folder, or nothing when it lives in its file.
std::optional<ServerAddress> readServerAddress(const QString& associationDir);
// Keeps the address (replacing the file whole, so a crash leaves the old or the new one).
void writeServerAddress(const QString& associationDir, const ServerAddress& address);
// The association lives in its file again.
void removeServerAddress(const QString& associationDir);

}  // namespace plvx::storage
