#pragma once
// Where an association's files lie below the start directory.

#include <QDir>
#include <QString>
#include <optional>

namespace plvx {

struct AssociationPaths {
    QString startDir;  // the working directory of the program
    QString name;      // the association's folder name

    QString associationDir() const { return QDir(startDir).filePath(name); }
    QString dataDir() const { return QDir(associationDir()).filePath(QStringLiteral("Daten")); }
    QString backupDir() const { return QDir(associationDir()).filePath(QStringLiteral("DaSi")); }
    QString sepaDir() const { return QDir(associationDir()).filePath(QStringLiteral("Daten-Sepa")); }
    // Where the SEPA files for the bank are written.
    QString exchangeDir() const { return QDir(associationDir()).filePath(QStringLiteral("Datenaustausch")); }
    QString databaseFile() const { return QDir(dataDir()).filePath(QStringLiteral("plvx.db")); }
    QString protocolLogFile() const { return QDir(associationDir()).filePath(QStringLiteral("Protokol.log")); }
    QString reportsDir() const { return QDir(startDir).filePath(QStringLiteral("Bin/Reports")); }
    QString binDir() const { return QDir(startDir).filePath(QStringLiteral("Bin")); }
};

// When the registered SEPA file `fileName` is not in the exchange folder: "Die SEPA-Datei … ist
// erstellt, aber im Ordner … nicht vorhanden." (the areas that refuse to use it add why);
// nothing when it is there.
std::optional<QString> missingExchangeFileText(const AssociationPaths& paths, const QString& fileName);

// Why a name typed by the user cannot be an association folder, or nothing when it can:
// it becomes a path, so it must not be empty, contain a separator or climb with "..".
std::optional<QString> associationNameProblem(const QString& name);

}  // namespace plvx
