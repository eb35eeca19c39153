/*
 * Runs work and turns the program's storage, file and money-overflow exceptions into messages
 * through Interaction. Once setReporter has given it an Interaction, GuardedApplication wraps
 * every event delivery in the same guard.
 */
#include "widgets/guarded.h"

#include "common/interaction.h"
#include "common/money.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "storage/database.h"

namespace plvx::ui {

bool runGuarded(Interaction& ui, const ProtocolLog* log, const QString& context, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const storage::StorageError& e) {
        if (log) {
            reportStorageError(ui, *log, context, e.messages(), e.technical());
        } else {
            // Without a log, only the messages are shown and the technical text is not reported.
            for (const QString& m : e.messages()) ui.error(m);
        }
    } catch (const FileError& e) {
        ui.error(e.message());
    } catch (const MoneyOverflow& e) {
        ui.error(QString::fromUtf8(e.what()));
    }
    return false;
}

void GuardedApplication::setReporter(Interaction* ui, std::function<const ProtocolLog*()> log) {
    ui_ = ui;
    log_ = std::move(log);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    // Until setReporter gives an Interaction, events pass unguarded.
    if (!ui_) return QApplication::notify(receiver, event);
    bool handled = false;
    // The receiver's class name becomes the context of the report.
    const QString context = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QString();
    (void)runGuarded(*ui_, log_ ? log_() : nullptr, context, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace plvx::ui
