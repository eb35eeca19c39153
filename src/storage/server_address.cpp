/*
 * Reads, writes and removes the INI record in an association's folder that says the association is
 * kept on a PostgreSQL server. readServerAddress returns nothing when the file is absent, and
 * throws StorageError when the file can't be read or names neither a service nor a database.
 * writeServerAddress writes every field to a scratch file and renames it over the record.
 * removeServerAddress deletes the record.
 */
#include "storage/server_address.h"

#include "storage/database.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <cstdio>

namespace plvx::storage {

// A set service wins outright; otherwise an empty host shows as localhost, e.g. host "", port
// 5432, database "v" gives "Server localhost:5432, Datenbank v".
QString ServerAddress::describe() const {
    if (!service.isEmpty()) return QStringLiteral("Dienst %1").arg(service);
    return QStringLiteral("Server %1:%2, Datenbank %3")
        .arg(host.isEmpty() ? QStringLiteral("localhost") : host)
        .arg(port)
        .arg(database);
}

std::optional<ServerAddress> readServerAddress(const QString& associationDir) {
    const QString file = QDir(associationDir).filePath(QString::fromLatin1(kServerRecordFile));
    if (!QFile::exists(file)) return std::nullopt;
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw StorageError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(file));
    ServerAddress a;
    ini.beginGroup(QStringLiteral("Server"));
    a.host = ini.value(QStringLiteral("Host")).toString();
    // Missing keys take the same defaults as ServerAddress, so a hand-written record holding only
    // a database still opens.
    a.port = ini.value(QStringLiteral("Port"), 5432).toInt();
    a.database = ini.value(QStringLiteral("Datenbank")).toString();
    a.user = ini.value(QStringLiteral("Benutzer")).toString();
    a.schema = ini.value(QStringLiteral("Schema"), QStringLiteral("public")).toString();
    a.sslmode = ini.value(QStringLiteral("SSL"), QStringLiteral("prefer")).toString();
    a.service = ini.value(QStringLiteral("Dienst")).toString();
    // An empty user is not refused here; complete() checks for that separately.
    if (a.service.isEmpty() && a.database.isEmpty())
        throw StorageError(QStringLiteral("In der Datei %1 fehlt die Datenbank des Servers.").arg(file));
    return a;
}

void writeServerAddress(const QString& associationDir, const ServerAddress& a) {
    const QString file = QDir(associationDir).filePath(QString::fromLatin1(kServerRecordFile));
    const QString scratch = file + QStringLiteral(".neu");
    // A scratch file left by an earlier failed write is removed first, so QSettings cannot carry
    // its old keys into the new record.
    QFile::remove(scratch);
    {
        // Scoped so the QSettings is destroyed, and the scratch file closed, before the rename.
        QSettings ini(scratch, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Server"));
        ini.setValue(QStringLiteral("Host"), a.host);
        ini.setValue(QStringLiteral("Port"), a.port);
        ini.setValue(QStringLiteral("Datenbank"), a.database);
        ini.setValue(QStringLiteral("Benutzer"), a.user);
        ini.setValue(QStringLiteral("Schema"), a.schema);
        ini.setValue(QStringLiteral("SSL"), a.sslmode);
        ini.setValue(QStringLiteral("Dienst"), a.service);
        ini.endGroup();
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw StorageError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(scratch));
    }
    // One rename puts it in the old one's place: never a moment without either, which would
    // leave the association looking as if it lived in its file.
    if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(file).constData()) != 0)
        throw StorageError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(file));
}

void removeServerAddress(const QString& associationDir) {
    // The result is not checked, so a missing record is no error.
    QFile::remove(QDir(associationDir).filePath(QString::fromLatin1(kServerRecordFile)));
}

}  // namespace plvx::storage
