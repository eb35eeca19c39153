/*
 * Both commands go through SystemLauncher, so the order of attempts can be followed in tests, and
 * each falls back to a message when the system offers nothing.
 */
#include "app/help_programs.h"

#include "common/interaction.h"

#include <QDir>
#include <QFileInfo>

namespace plvx::app {

void openManual(const QString& manual, SystemLauncher& launcher, Interaction& ui) {
    if (launcher.openLocal(manual)) return;
    const QString shown = QDir::toNativeSeparators(manual);
    // The folder is the manual's absolute directory, e.g. "/x/Handbuch.pdf" gives "/x".
    const QString folder = QFileInfo(manual).absolutePath();
    // Declining the offer ends quietly; the path was already shown in the question.
    if (!ui.confirmYesNo(QStringLiteral("Das Handbuch wurde geschrieben nach:\n%1\n\n"
                                        "Es ist kein Programm zum Anzeigen von PDF-Dateien eingerichtet.\n"
                                        "Soll der Ordner des Handbuchs geöffnet werden?")
                             .arg(shown)))
        return;
    if (launcher.openLocal(folder)) return;
    ui.information(QStringLiteral("Der Ordner lässt sich nicht öffnen. Das Handbuch liegt hier:\n%1").arg(shown));
}

QString findCalculator(SystemLauncher& launcher) {
    // Tried in this order; the first one found wins even when later ones are installed too.
    for (const char* name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}) {
        const QString path = launcher.findProgram(QString::fromLatin1(name));
        if (!path.isEmpty()) return path;
    }
    return QString();
}

void startCalculator(SystemLauncher& launcher, Interaction& ui) {
    const QString calculator = findCalculator(launcher);
    if (calculator.isEmpty()) {
        ui.information(QStringLiteral("Es wurde kein Taschenrechner gefunden.\n"
                                      "Installieren Sie zum Beispiel gnome-calculator, kcalc oder galculator."));
        return;
    }
    // A calculator that was found but does not start is an error, not the "none found" hint.
    if (!launcher.startProgram(calculator))
        ui.error(QStringLiteral("Der Taschenrechner %1 lässt sich nicht starten.").arg(QDir::toNativeSeparators(calculator)));
}

}  // namespace plvx::app
