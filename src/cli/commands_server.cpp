// Commands for an association kept on a PostgreSQL server: where it lives, moving it there from
// its file and back, and connecting to one another board member has moved.
#include "cli/cli.h"
#include "storage/association_database.h"
#include "storage/backup.h"
#include "storage/run_lock.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace plvx::cli {
namespace {

using namespace plvx::storage;

// The address is given either as host, database and user with optional port, schema and SSL mode,
// or as a single service name; the same text serves move, connect and their registrations.
const QString kAddressOptions = QStringLiteral("--host H [--port P] --db DATENBANK --user BENUTZER [--schema S] "
                                               "[--ssl disable|prefer|require|verify-full] | --service DIENST");

// Reads every address option into one ServerAddress; options that are absent leave empty strings
// or the struct's own defaults.
ServerAddress addressFrom(const ArgParser& p, const QString& usage) {
    ServerAddress a;
    a.service = p.value("service");
    a.host = p.value("host");
    if (p.has("port")) {
        bool ok = false;
        a.port = p.value("port").toInt(&ok);
        // The port must parse and lie in 1..65535: "0", "70000" or "abc" all throw.
        if (!ok || a.port <= 0 || a.port > 65535) throw UsageError{QStringLiteral("Der Port muss eine Zahl von 1 bis 65535 sein.")};
    }
    a.database = p.value("db");
    a.user = p.value("user");
    if (p.has("schema")) a.schema = p.value("schema");
    if (p.has("ssl")) a.sslmode = p.value("ssl");
    // Six SSL modes are accepted, more than the usage line names; without --ssl the check applies
    // to the default that ServerAddress carries.
    static const QStringList modes{"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
    if (!modes.contains(a.sslmode)) throw UsageError{QStringLiteral("--ssl kennt: ") + modes.join(QStringLiteral(", "))};
    // complete() decides whether enough of the address was given; if not, the full usage text is
    // shown.
    if (!a.complete()) throw UsageError{usage};
    return a;
}

// These are the option names ArgParser accepts for move and connect; they must match the names
// read in addressFrom.
const QStringList kAddressKeys{"host", "port", "db", "user", "schema", "ssl", "service"};

// Puts the finished scratch file in the target's place in one step: the old file or the new one,
// never neither.
bool replaceFile(const QString& scratch, const QString& target) {
    // Both paths are converted with QFile::encodeName for the C call; only a return value of 0
    // counts as success.
    return std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(target).constData()) == 0;
}

// A backup of the association as it is now, before it moves.
bool backupFirst(Context& ctx, const QString& reason) {
    // The backup is written under the name "DaSi" into a folder derived from the paths, the clock
    // and the reason text.
    return DatenSichern(ctx.paths(), ctx.log(), ctx.ui(), QStringLiteral("DaSi"), backupFolder(ctx.paths(), ctx.clock(), reason));
}

// Both databases hold the same rows, table by table.
bool sameContent(Context& ctx, Database& a, Database& b) {
    // Each database is dumped into a list of strings, and the lists must be equal element by
    // element, in order.
    const QStringList before = dumpAssociation(a), after = dumpAssociation(b);
    if (before == after) return true;
    ctx.refuse(QStringLiteral("Die Daten sind nach dem Kopieren nicht gleich; der Verein bleibt, wo er war."));
    return false;
}

int serverStatus(Context& ctx, const QStringList& args) {
    // Any argument at all gives a usage error with an empty message.
    if (!args.isEmpty()) throw UsageError{QString()};
    // A stored server address in the association directory is what decides whether the association
    // lives on a server or in its file.
    if (const auto a = readServerAddress(ctx.paths().associationDir())) {
        ctx.out(QStringLiteral("Der Verein liegt auf dem Datenbankserver: %1, Schema %2, Benutzer %3.")
                    .arg(a->describe(), a->schema, a->user.isEmpty() ? QStringLiteral("(Vorgabe)") : a->user));
        // The connection is opened just to prove it works and to show the schema generation it
        // reports.
        auto db = connectServer(*a);
        ctx.out(QStringLiteral("Verbindung: in Ordnung (Stand %1).").arg(db->schemaGeneration()));
    } else {
        ctx.out(QStringLiteral("Der Verein liegt in seiner Datei %1.").arg(QDir::toNativeSeparators(ctx.paths().databaseFile())));
    }
    return 0;
}

int serverMove(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli server move ") + kAddressOptions;
    ArgParser p(args, kAddressKeys);
    if (!p.positional().isEmpty()) throw UsageError{usage};
    const ServerAddress address = addressFrom(p, usage);
    // A server address already on record stops the move before the database is touched or a backup
    // is made.
    if (readServerAddress(ctx.paths().associationDir())) {
        ctx.refuse(QStringLiteral("Der Verein liegt bereits auf einem Datenbankserver."));
        return 1;
    }
    Database& file = ctx.db();  // locks the association and brings its schema up to date
    // The move starts only after the backup succeeded; a failed backup ends the command with
    // nothing moved.
    if (!backupFirst(ctx, QStringLiteral(" - vor Umzug auf Server"))) return 1;
    moveAssociationToServer(file, ctx.paths(), address);
    // The log entry and the message are written only once moveAssociationToServer has returned.
    ctx.log().entry(QStringLiteral("Server"), QStringLiteral("Verein auf den Server verschoben: ") + address.describe());
    ctx.out(QStringLiteral("Der Verein liegt jetzt auf dem Datenbankserver (%1).").arg(address.describe()));
    return 0;
}

int serverFetch(Context& ctx, const QStringList& args) {
    if (!args.isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli server fetch")};
    const auto address = readServerAddress(ctx.paths().associationDir());
    if (!address) {
        ctx.refuse(QStringLiteral("Der Verein liegt nicht auf einem Datenbankserver."));
        return 1;
    }
    Database& server = ctx.db();
    // Nobody's run is half done in what is fetched.
    RunLock lock(server, ctx.clock());
    if (!lock.acquire()) {
        ctx.refuse(lock.refusal());
        return 1;
    }
    if (!backupFirst(ctx, QStringLiteral(" - vor Holen vom Server"))) return 1;
    const QString target = ctx.paths().databaseFile();
    // The copy is built beside the target under the name plus ".neu"; any leftover scratch file is
    // removed first so the file can be created new.
    const QString scratch = target + QStringLiteral(".neu");
    QDir().mkpath(ctx.paths().dataDir());
    QFile::remove(scratch);
    {
        auto copy = Database::open(scratch, Database::Mode::CreateNew);
        createSchema(*copy);
        copyAssociation(server, *copy);
        if (!sameContent(ctx, server, *copy)) {
            // On a content mismatch the scratch database is closed before its file is removed, and
            // the old file and the server address stay as they were.
            copy.reset();
            QFile::remove(scratch);
            return 1;
        }
    }
    // Only after the rename succeeds is the server address removed, so any failure earlier leaves
    // the association on the server.
    if (!replaceFile(scratch, target)) {
        QFile::remove(scratch);
        ctx.refuse(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(target));
        return 1;
    }
    removeServerAddress(ctx.paths().associationDir());
    ctx.log().entry(QStringLiteral("Server"), QStringLiteral("Verein vom Server geholt: ") + address->describe());
    ctx.out(QStringLiteral("Der Verein liegt wieder in seiner Datei %1; die Daten auf dem Server bleiben unverändert.")
                .arg(QDir::toNativeSeparators(target)));
    return 0;
}

int serverExport(Context& ctx, const QStringList& args) {
    if (args.size() != 1) throw UsageError{QStringLiteral("Aufruf: plvx-cli server export DATEI")};
    // Only an association on a server can be exported; the command never opens the association
    // through ctx.db().
    if (!readServerAddress(ctx.paths().associationDir())) {
        ctx.refuse(QStringLiteral("Der Verein liegt nicht auf einem Datenbankserver."));
        return 1;
    }
    const QString target = args.front();
    const QString scratch = target + QStringLiteral(".neu");
    // exportServerDatabase writes into the scratch file and returns a problem text when it fails;
    // the scratch file is moved onto the target only on success.
    if (const auto problem = exportServerDatabase(ctx.paths(), scratch)) {
        ctx.refuse(*problem);
        return 1;
    }
    if (!replaceFile(scratch, target)) {
        QFile::remove(scratch);
        ctx.refuse(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(target));
        return 1;
    }
    ctx.out(QStringLiteral("Die Daten des Vereins stehen in %1.").arg(QDir::toNativeSeparators(target)));
    return 0;
}

int serverConnect(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli server connect ") + kAddressOptions;
    ArgParser p(args, kAddressKeys);
    if (!p.positional().isEmpty()) throw UsageError{usage};
    const ServerAddress address = addressFrom(p, usage);
    // connectAssociation returns a list of problems when it refuses: the first one is the refusal,
    // and the rest follow indented on the error output.
    if (const auto refused = connectAssociation(ctx.paths(), address)) {
        ctx.refuse(refused->front());
        for (const QString& problem : refused->mid(1)) ctx.err(QStringLiteral("  ") + problem);
        return 1;
    }
    ctx.out(QStringLiteral("Der Verein %1 wird jetzt auf dem Datenbankserver geführt (%2).")
                .arg(ctx.paths().name, address.describe()));
    return 0;
}

// Shared details text for the move and connect registrations.
const QString kPassword = QStringLiteral(
    "Das Kennwort wird nie gespeichert: libpq liest es aus der Kennwortdatei ~/.pgpass (oder PGPASSFILE) oder aus "
    "einer Dienstdatei pg_service.conf.");

const CommandRegistration status{{
    .words = {"server", "status"},
    .usage = QString(),
    .run = serverStatus,
    .summary = QStringLiteral("Zeigt, ob der Verein in seiner Datei oder auf einem Datenbankserver liegt."),
    .example = QStringLiteral("server status")}};
const CommandRegistration move{{
    .words = {"server", "move"},
    .usage = kAddressOptions,
    .run = serverMove,
    .summary = QStringLiteral("Verschiebt den Verein aus seiner Datei in ein leeres Schema auf einem PostgreSQL-Server "
                              "(vorher eine Sicherung)."),
    .example = QStringLiteral("server move --host db.example.org --db kgv --user kassierer"),
    .details = kPassword}};
const CommandRegistration fetch{{
    .words = {"server", "fetch"},
    .usage = QString(),
    .run = serverFetch,
    .summary = QStringLiteral("Holt den Verein vom Datenbankserver zurück in seine Datei (vorher eine Sicherung)."),
    .example = QStringLiteral("server fetch")}};
const CommandRegistration exportCopy{{
    .words = {"server", "export"},
    .usage = QStringLiteral("DATEI"),
    .run = serverExport,
    .summary = QStringLiteral("Schreibt die Daten des Vereins vom Server als SQLite-Datei, in der Form einer Sicherung."),
    .example = QStringLiteral("server export /tmp/verein.db")}};
const CommandRegistration connect{{
    .words = {"server", "connect"},
    .usage = kAddressOptions,
    .run = serverConnect,
    .summary = QStringLiteral("Arbeitet mit einem Verein, den ein anderes Vorstandsmitglied auf den Server gelegt hat."),
    .example = QStringLiteral("server connect --verein KGV --host db.example.org --db kgv --user wasserwart"),
    .details = kPassword}};

}  // namespace
}  // namespace plvx::cli
