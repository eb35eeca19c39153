#pragma once
// Widgets need one QApplication per test executable; the first test that needs it makes it
// and it lives until the process ends.

#include <QApplication>
#include <gtest/gtest.h>

namespace plvx::test {

inline QApplication* guiApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    if (QCoreApplication::instance()) {
        ADD_FAILURE() << "a QCoreApplication exists already; widgets need a QApplication";
        return nullptr;
    }
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

}  // namespace plvx::test
