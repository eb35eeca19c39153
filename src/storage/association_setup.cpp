/*
 * Creates a new association after checking its name, refusing one that already has data and
 * confirming the year with the user. It then makes the data, backup and SEPA folders owner-only
 * and builds the database in a ".neu" scratch file: schema, shipped initial content, version row
 * and the first-start initialisation for that year. Only a complete build is renamed into place.
 * Every failure is reported in German through the Interaction, and the scratch file is removed.
 * Success is logged, and the association becomes the current one and joins the list.
 */
#include "storage/association_setup.h"

#include "common/clock.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "storage/association_database.h"
#include "storage/database_init.h"
#include "storage/initial_content.h"
#include "storage/row_writer.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>

namespace plvx::storage {

// Runs after the initial content is loaded, so the version that content carries takes precedence.
static void writeVersion(Database& db) {
    // The catalogue generation the start-up checks; the content file may already carry one.
    if (db.scalar(QStringLiteral("SELECT count(*) FROM VERSION")).toInt() == 0)
        insertRow(db, QStringLiteral("VERSION"),
                  {{"Stand", catalogueVersion()}, {"Datum", QStringLiteral("01.09.2022")}});
}

bool confirmFirstStartYear(Interaction& ui, int year) {
    ui.information(QStringLiteral("Programminitialisierung"));
    if (ui.confirmYesNo(QStringLiteral("Jahr ") + QString::number(year) + QStringLiteral(" korrekt?"))) return true;
    ui.information(QStringLiteral(
        "Bitte stellen Sie das Rechnerdatum korrekt ein  und starten anschließend den Rechner und das Programm neu!"));
    return false;
}

bool createAssociation(const AssociationPaths& paths, const Clock& clock, Interaction& ui) {
    if (const auto problem = associationNameProblem(paths.name)) {
        ui.error(*problem);
        return false;
    }
    // The check covers a server record as well as a file, so an association this computer reaches
    // on a server is also refused.
    if (associationExists(paths)) {
        ui.error(QStringLiteral("Die Datenbank des Vereins '%1' ist bereits vorhanden und wird nicht überschrieben.")
                     .arg(paths.name));
        return false;
    }
    // The year is read once, so the question and DatenbankInit use the same value.
    const int year = clock.year();
    if (!confirmFirstStartYear(ui, year)) return false;

    QDir root(paths.startDir);
    for (const QString& dir : {paths.dataDir(), paths.backupDir(), paths.sepaDir()}) {
        if (!root.mkpath(dir)) {
            ui.error(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(dir));
            return false;
        }
        // Members' bank data: for the owner of the association's files only.
        (void)QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ProtocolLog log(paths.associationDir(), clock);

    const QString scratch = paths.databaseFile() + QStringLiteral(".neu");
    // A scratch file left by an interrupted earlier attempt is removed so the build starts from
    // nothing.
    QFile::remove(scratch);
    bool failed = false;
    try {
        auto db = Database::open(scratch, Database::Mode::CreateNew);
        createSchema(*db);
        loadInitialContent(*db, shippedInitialContent());
        writeVersion(*db);
        DatabaseInit init(*db, ui, log);
        failed = !init.DatenbankInit(year);
    } catch (const StorageError& e) {
        ui.error(QStringLiteral("Die Datenbank kann nicht angelegt werden: ") + e.messages().join(u' '));
        failed = true;
    }
    // A false result from DatenbankInit and a thrown StorageError end the same way.
    if (failed) {
        QFile::remove(scratch);
        ui.error(QStringLiteral("Initialisierung ist fehlgeschlagen!"));
        return false;
    }
    // The final name appears only through this rename, so it never names a half-built database.
    if (!QFile::rename(scratch, paths.databaseFile())) {
        QFile::remove(scratch);
        ui.error(QStringLiteral("Die Datenbank %1 kann nicht angelegt werden.").arg(paths.databaseFile()));
        return false;
    }
    // The protocol and the association files are written only once the database is in place.
    log.entry(QStringLiteral("Neu-DB"), paths.associationDir());
    log.entry(QStringLiteral("Neu-DB"), paths.name);
    CurrentAssociationFile(paths.startDir).write(paths.name);
    AssociationListFile(paths.startDir).add(paths.name);
    return true;
}

}  // namespace plvx::storage
