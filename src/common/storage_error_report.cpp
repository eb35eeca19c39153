/*
 * Tells a failed database write to the user through Interaction and writes the same lines to the
 * ProtocolLog, one block per message in the order given.
 */
#include "common/storage_error_report.h"

#include "common/interaction.h"
#include "common/protocol_log.h"

namespace plvx {

void reportStorageError(Interaction& ui, const ProtocolLog& log, const QString& context, const QStringList& messages,
                        const QString& technical) {
    for (const QString& message : messages) {
        const QString text = QStringLiteral("BDEFehler: ") + context + u' ' + message;
        ui.error(text);
        ui.information(text);
        log.entry(QStringLiteral("BDE      ") + context + u' ' + message);
    }
    // Written once after all messages, and only when there is a technical text.
    if (!technical.isEmpty()) log.entry(QStringLiteral("BDE      ") + context + u' ' + technical);
}

}  // namespace plvx
