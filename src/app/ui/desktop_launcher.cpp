#include "app/ui/desktop_launcher.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace plvx::app {

namespace {
// Whether the desktop names a program for files of this kind. The opener itself starts without
// one and reports success, and then nothing at all happens; asking first tells the two apart.
// Without the query tool the opener's own answer is all there is.
bool hasDefaultProgram(const QString& path) {
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) return true;
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(path).name()});
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit) return true;
    return !process.readAllStandardOutput().trimmed().isEmpty();
}
}  // namespace

bool DesktopLauncher::openLocal(const QString& path) {
    return hasDefaultProgram(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString DesktopLauncher::findProgram(const QString& name) { return QStandardPaths::findExecutable(name); }

bool DesktopLauncher::startProgram(const QString& path) { return QProcess::startDetached(path, {}); }

}  // namespace plvx::app
