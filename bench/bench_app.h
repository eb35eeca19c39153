#pragma once
// The one application object of the benchmark run: a QApplication, since the desktop benchmarks
// need widgets and the printing ones need fonts. Offscreen unless a platform is set.
#include <QApplication>

namespace plvx::bench {

inline void ensureApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "plvx-bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the process ends
}

}  // namespace plvx::bench
