/*
 * Both functions check the name with associationNameProblem before any file is touched, report
 * every refusal or FileError through the Interaction and give false or nothing, so the caller only
 * restarts on success. Creating an association goes in a fixed order: folders, protocol entries,
 * the current-association file, then the association list.
 */
#include "app/association_switch.h"

#include "common/interaction.h"
#include "common/protocol_log.h"
#include "storage/association_database.h"

#include <QDir>
#include <QFileInfo>

namespace plvx::app {

QStringList knownAssociations(const QString& startDir) { return AssociationListFile(startDir).read(); }

bool switchAssociation(const QString& startDir, const QString& name, Interaction& ui) {
    if (const auto problem = associationNameProblem(name)) {
        ui.error(*problem);
        return false;
    }
    try {
        // Reached only with a name that passed the check, so a refused name never reaches the
        // file.
        CurrentAssociationFile(startDir).write(name);
    } catch (const FileError& e) {
        ui.error(e.message());
        return false;
    }
    return true;
}

std::optional<AssociationPaths> newAssociation(const QString& startDir, const ProtocolLog* log, Interaction& ui) {
    const auto name =
        ui.askText(QStringLiteral("Neuer Ordner"), QStringLiteral("Bitte PLV-Name eingeben"), QStringLiteral("test"));
    if (!name) return std::nullopt;
    // The name becomes a folder below the start directory.
    if (const auto problem = associationNameProblem(*name)) {
        ui.error(*problem);
        return std::nullopt;
    }
    // From here every path below is derived from the start directory and the typed name.
    const AssociationPaths paths{startDir, *name};
    // A backup loaded into an existing association would replace its data.
    if (storage::associationExists(paths)) {
        ui.error(QStringLiteral("Die Datenbank des Vereins '%1' ist bereits vorhanden und wird nicht überschrieben.")
                     .arg(*name));
        return std::nullopt;
    }
    // mkpath also creates missing parent folders, including the association folder itself; on the
    // first failure nothing more is attempted, and folders already made stay.
    for (const QString& dir : {paths.dataDir(), paths.backupDir(), paths.sepaDir()}) {
        if (!QDir().mkpath(dir)) {
            ui.error(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(dir)));
            return std::nullopt;
        }
    }
    // A FileError from any of the following steps gives nothing; steps already done are not
    // undone.
    try {
        if (log) {
            log->entry(QStringLiteral("Neu-DB"), paths.associationDir());
            log->entry(QStringLiteral("Neu-DB"), *name);
        }
        CurrentAssociationFile(startDir).write(*name);
        ui.information(QStringLiteral("butNeu > ") + paths.associationDir() + u'\r' + paths.associationDir() + u'\r' +
                       *name);
        AssociationListFile(startDir).add(*name);
    } catch (const FileError& e) {
        ui.error(e.message());
        return std::nullopt;
    }
    return paths;
}

}  // namespace plvx::app
