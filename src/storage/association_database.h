#pragma once
// Opening an association's database wherever it lives: its SQLite file in the data folder, or a
// database on a PostgreSQL server named by the association's server record (server_address.h).
// And moving an association between the two, table by table, row by row.

#include "common/association_paths.h"
#include "storage/database.h"
#include "storage/server_address.h"

#include <memory>
#include <optional>

namespace plvx {
class Clock;
}

namespace plvx::storage {

// The association's database: the server's when the association has a server record, else its file.
// Whether a failure is the server's access, not the data: unreachable, the login refused, the
// association's schema missing or forbidden, a right missing, the connection lost.
bool isServerAccessProblem(const StorageError& e);

// Whether the association has its data: its file, or the record of the server that keeps them
// (a computer connected to an association on a server has no file of it).
bool associationExists(const AssociationPaths& paths);

std::unique_ptr<Database> openAssociationDatabase(const AssociationPaths& paths);

// Connects to a server database; throws StorageError with a German cause. `password`, when given,
// for this connection only.
std::unique_ptr<Database> connectServer(const ServerAddress& address, const QString& password = {});

// An association another board member keeps on the server, worked on from here from now on: the
// schema must hold a complete association of a generation this program knows. Writes the
// address into the association's folder (made if new) and gives nothing; else why not, in German,
// and writes nothing. `password`, when given, is tried for this check only.
std::optional<QStringList> connectAssociation(const AssociationPaths& paths, const ServerAddress& address,
                                              const QString& password = {});

// Whether the association's schema on the server holds tables already.
bool serverSchemaInUse(Database& server);

// Makes the schema itself, when missing, and what its tables need on the server, committed at once:
// the tables may then come in a long transaction without keeping other associations waiting.
void prepareServerSchema(Database& server, const QString& schema);

// Makes the schema of an association on the server (the schema itself when missing) from the
// catalogue, empty, at this program's generation.
void createServerSchema(Database& server, const QString& schema);

// Copies every catalogue table's rows from one database into the other, whose tables must be
// empty, in one transaction of the target, and gives it the source's schema generation.
void copyAssociation(Database& from, Database& to);

// Moves an association from its file into an empty schema on a server: the tables made and every
// row copied and compared in one server transaction, so a failure anywhere (a row the server
// refuses, a lost connection, a kill) leaves the schema as it was; the file is only read. The
// address is written to the association's folder only once the server has committed. Throws
// StorageError with a German cause.
void moveAssociationToServer(Database& file, const AssociationPaths& paths, const ServerAddress& address);

// For an association kept on a server: writes the server's data as an SQLite file `file` (the
// form of every backup), and gives why it failed in German. Nothing for an association in its file.
std::optional<QString> exportServerDatabase(const AssociationPaths& paths, const QString& file);

// For an association kept on a server: replaces everything the server holds of it by the content
// of the SQLite file `file` (a backup being loaded), in one transaction; why it failed, in German.
std::optional<QString> replaceServerContent(const AssociationPaths& paths, const QString& file, const Clock& clock);

// Every catalogue table's rows in a fixed order and form, one line each, to compare two databases.
QStringList dumpAssociation(Database& db);

}  // namespace plvx::storage
