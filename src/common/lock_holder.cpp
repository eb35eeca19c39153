/*
 * Formats who holds a lock as the sentence a user reads, and gives the running program's short
 * name.
 */
#include "common/lock_holder.h"

#include <cerrno>

namespace plvx {

QString lockHolderText(const LockHolder& holder) {
    return QStringLiteral("Benutzt von %1 (Prozess %2 auf %3) seit %4")
        .arg(holder.program)
        .arg(holder.process)
        .arg(holder.machine, holder.since.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
}

// program_invocation_short_name is a GNU C library variable: the started program's name without
// its directory.
QString thisProgramName() { return QString::fromLocal8Bit(program_invocation_short_name); }

}  // namespace plvx
