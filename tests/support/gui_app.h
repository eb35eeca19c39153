#pragma once
// Widgets need one QApplication per test executable; the first test that needs it makes it
// and it lives until the process ends. Without a display it draws offscreen.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace plvx::test {

inline QApplication* guiApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    if (QCoreApplication::instance()) {
        ADD_FAILURE() << "a QCoreApplication exists already; widgets need a QApplication";
        return nullptr;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "plvx-test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Runs `act` on the next modal dialog of type T once it is shown.
template <typename T>
void whenShown(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

}  // namespace plvx::test
