/*
 * Keeps each window's geometry as an INI value under "<key>/geometry" in Fenster.ini, which lies
 * in the directory of the settings store file for startDir.
 */
#include "app/window_geometry.h"

#include "app/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace plvx::app {

namespace {

QString geometryFile(const QString& startDir) {
    return QFileInfo(SettingsStore::filePath(startDir)).dir().filePath(QStringLiteral("Fenster.ini"));
}

}  // namespace

QByteArray savedWindowGeometry(const QString& startDir, const QString& key) {
    // A missing file gives an empty array without opening QSettings.
    if (!QFileInfo::exists(geometryFile(startDir))) return {};
    const QSettings store(geometryFile(startDir), QSettings::IniFormat);
    return store.value(key + QStringLiteral("/geometry")).toByteArray();
}

void saveWindowGeometry(const QString& startDir, const QString& key, const QByteArray& geometry) {
    // The directory is created when missing; if that fails, nothing is saved.
    if (!QDir().mkpath(QFileInfo(geometryFile(startDir)).path())) return;
    QSettings store(geometryFile(startDir), QSettings::IniFormat);
    store.setValue(key + QStringLiteral("/geometry"), geometry);
    // sync() writes the file now instead of when the object is destroyed.
    store.sync();
}

}  // namespace plvx::app
