#pragma once
// Who holds a lock that keeps others waiting (the association's lock file, a run on a server), in
// the words a user reads: "Benutzt von plvx-cli (Prozess 1234 auf rechner) seit 13.12.2026 22:10:05".

#include <QDateTime>
#include <QString>

namespace plvx {

struct LockHolder {
    QString program;
    qint64 process = 0;
    QString machine;
    QDateTime since;
};

QString lockHolderText(const LockHolder& holder);

// This program's name as started ("plvx", "plvx-cli"), for telling who holds or changed something.
QString thisProgramName();

}  // namespace plvx
