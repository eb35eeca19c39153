#pragma once
// Where the desktop program keeps the size and place of its main window between starts: a small
// INI file beside the settings store (<start dir>/Bin/Fenster.ini), per installation, so a
// second installation or a test never sees another's screen.

#include <QByteArray>
#include <QString>

namespace plvx::app {

// The geometry saved under `key`, empty when none was.
QByteArray savedWindowGeometry(const QString& startDir, const QString& key);
// Keeps `geometry` under `key`; a store that cannot be written is left alone (the window then
// opens at its default size next time).
void saveWindowGeometry(const QString& startDir, const QString& key, const QByteArray& geometry);

}  // namespace plvx::app
