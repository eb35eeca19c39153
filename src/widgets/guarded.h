#pragma once
// The one boundary between the program's errors and Qt's event loop, which supports no exception
// passing through it. What the storage, files and money throw is reported through Interaction
// here and goes no further; rolling back is the unwinding's work (every transaction of the
// program is a scope object that rolls back when it is left without its commit).
//
//     ui::connectGuarded(button, &QPushButton::clicked, this, app_, QStringLiteral("Zähler"),
//                        [this] { saveMeter(); });
//
// The desktop program runs every event through GuardedApplication as the last line, so that what a
// plain connect lets through is reported the same way.

#include <QApplication>
#include <QObject>
#include <QString>
#include <functional>

namespace plvx {
class Interaction;
class ProtocolLog;
struct AppContext;
}  // namespace plvx

namespace plvx::ui {

// Runs `work`. A StorageError gets the storage-error report (its German cause first, the technical
// text to the log), a FileError its message, a MoneyOverflow its message: false then. True when
// `work` ran through. Anything else is a programming fault and is not caught.
bool runGuarded(Interaction& ui, const ProtocolLog* log, const QString& context, const std::function<void()>& work);

// Connects `signal` of `sender` to `slot` (taking no arguments) so that the slot runs guarded.
template <typename Sender, typename Signal>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, QObject* context, AppContext& app,
                                       const QString& what, std::function<void()> slot);

// The desktop application: events whose handling throws are reported through the reporter set
// here instead of unwinding through Qt.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    // Where reports go; `log` may answer nullptr while no association is open.
    void setReporter(Interaction* ui, std::function<const ProtocolLog*()> log);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Interaction* ui_ = nullptr;
    std::function<const ProtocolLog*()> log_;
};

}  // namespace plvx::ui

#include "storage/app_context.h"

template <typename Sender, typename Signal>
QMetaObject::Connection plvx::ui::connectGuarded(Sender* sender, Signal signal, QObject* context, AppContext& app,
                                                 const QString& what, std::function<void()> slot) {
    return QObject::connect(sender, signal, context, [&app, what, slot = std::move(slot)] {
        (void)runGuarded(app.ui, &app.log, what, slot);
    });
}
