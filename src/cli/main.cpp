#include "cli/cli.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Qt's own notes ("QStandardPaths: XDG_RUNTIME_DIR not set", font warnings) are no message of the
// program: the command line prints only what it has to say itself. A fatal one still ends it.
void qtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtFatalMsg) return;
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(qtMessages);
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QCoreApplication> app;
    if (plvx::cli::drawsPages(args)) {
        // Fonts need a QGuiApplication; it runs without a display unless told otherwise.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    args = QCoreApplication::arguments();
    args.removeFirst();
    return plvx::cli::run(args);
}
