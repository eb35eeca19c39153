#pragma once
// How a failed write to the database is told to the user and kept in the protocol log.

#include <QString>
#include <QStringList>

namespace plvx {

class Interaction;
class ProtocolLog;

// For each message, first to last: error box "BDEFehler: <context> <message>", an information box
// with the same text, and the protocol entry "BDE      <context> <message>".
// The record creators pass the table's name as context. `technical` is what the storage kept from
// the user (StorageError::technical()): it goes to the protocol log only.
void reportStorageError(Interaction& ui, const ProtocolLog& log, const QString& context, const QStringList& messages,
                        const QString& technical = QString());

}  // namespace plvx
