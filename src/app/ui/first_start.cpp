/*
 * Offers the demo association on a first start. It goes ahead only when the start directory has no
 * current-association file and the command-line program can be executed, and only after the user
 * says yes. It then runs that program to build the demo and records the demo as the current
 * association. Every refusal or failure returns false and leaves the current-association file
 * unwritten.
 */
#include "app/ui/first_start.h"

#include "common/interaction.h"
#include "common/protocol_log.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace plvx::app {

bool offerDemoOnFirstStart(const QString& startDir, const QString& cli, Interaction& ui) {
    if (QFileInfo::exists(QDir(startDir).filePath(QString::fromLatin1(CurrentAssociationFile::kFileName)))) return false;
    if (!QFileInfo(cli).isExecutable()) return false;
    if (!ui.confirmYesNo(QStringLiteral("In diesem Ordner gibt es noch keinen Verein.\r\n"
                                        "Soll ein Demoverein zum Ausprobieren angelegt werden?\r\n"
                                        "(Nein: ein neuer, leerer Verein wird angelegt.)")))
        return false;
    ui.setBusy(true);
    QProcess demo;
    demo.setWorkingDirectory(startDir);
    demo.start(cli, {QStringLiteral("--root"), startDir, QStringLiteral("--verein"), QString::fromLatin1(kDemoAssociation),
                     QStringLiteral("--yes"), QStringLiteral("demo")});
    // A timeout after 300000 ms, a crash or a nonzero exit code all count as not made; the
    // program's error output then goes into the message.
    const bool made = demo.waitForFinished(300000) && demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0;
    ui.setBusy(false);
    if (!made) {
        ui.error(QStringLiteral("Der Demoverein konnte nicht angelegt werden:\r\n") +
                 QString::fromUtf8(demo.readAllStandardError()).trimmed());
        return false;
    }
    try {
        CurrentAssociationFile(startDir).write(QString::fromLatin1(kDemoAssociation));
    } catch (const FileError& e) {
        ui.error(e.message());
        return false;
    }
    return true;
}

}  // namespace plvx::app
