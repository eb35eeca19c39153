// The desktop program: one instance per start directory (the working directory), the main window,
// and the restart after a load or an association switch.
#include "app/instance.h"
#include "app/ui/command_dialogs.h"
#include "app/ui/desktop_interaction.h"
#include "app/ui/first_start.h"
#include "app/ui/main_window.h"
#include "common/clock.h"
#include "widgets/guarded.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    // Taken before the application object strips its own arguments from argv.
    const QStringList arguments = plvx::app::startArguments(argc, argv);
    plvx::ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PLVX 8.0"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    const QString startDir = QDir::currentPath();
    plvx::app::DesktopInteraction ui;
    plvx::SystemClock clock;
    plvx::app::InstanceLock lock(startDir, clock);
    if (!lock.tryLock()) {
        ui.warning(QString::fromUtf8(plvx::app::kAlreadyRunning));
        return 1;
    }

    plvx::app::TFMain window(startDir, clock, ui);
    ui.setParent(&window);
    // Whatever a slot lets through is reported here, never unwound through Qt's event loop.
    app.setReporter(&ui, [&window]() -> const plvx::ProtocolLog* {
        plvx::app::TdmMain& dm = window.session();
        return dm.hasPaths() ? &dm.log() : nullptr;
    });
    plvx::app::registerCommandDialogs(window);
    window.setRestartHandler([&](plvx::app::TdmMain& dm) {
        plvx::app::neuStart(dm.hasPaths() ? &dm.log() : nullptr, lock, QApplication::applicationFilePath(), arguments,
                              startDir);
    });
    plvx::app::offerDemoOnFirstStart(startDir, QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("plvx-cli")), ui);
    window.show();
    return app.exec();
}
