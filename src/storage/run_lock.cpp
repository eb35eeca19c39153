/*
 * Tags, takes and releases the server's advisory lock that keeps runs one at a time per
 * association. acquire() first writes this program's holder tag into the connection's application
 * name, then tries the lock until the busy timeout passes. After a refusal, holder() reads the
 * winner's tag back through pg_locks and pg_stat_activity, and refusal() names that holder. In a
 * file database acquire() succeeds without touching the server.
 */
#include "storage/run_lock.h"

#include "common/clock.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QThread>

namespace plvx::storage {

namespace {

// The pair of keys of the advisory lock: this program's runs, and the association's schema.
const QString kKeys = QStringLiteral("1347179608, hashtext(current_schema())");

}  // namespace

// The program is cut to 16 characters and the fields are joined with '|'. The whole tag is cut to
// 63 bytes, so any cut falls in the machine name, which comes last.
QString holderTag(const LockHolder& holder) {
    const QString tag = QStringLiteral("%1|%2|%3|%4")
                            .arg(holder.program.left(16))
                            .arg(holder.process)
                            .arg(holder.since.toString(Qt::ISODate), holder.machine);
    QByteArray bytes = tag.toUtf8().left(63);
    // Not inside a letter of the machine's name.
    while (!bytes.isEmpty() && QString::fromUtf8(bytes).toUtf8() != bytes) bytes.chop(1);
    return QString::fromUtf8(bytes);
}

std::optional<LockHolder> holderFromTag(const QString& tag) {
    const QStringList parts = tag.split(u'|');
    // A machine name containing '|' gives more than four parts and no holder.
    if (parts.size() != 4) return std::nullopt;
    LockHolder h{parts[0], parts[1].toLongLong(), parts[3], QDateTime::fromString(parts[2], Qt::ISODate)};
    if (h.program.isEmpty() || h.process <= 0 || !h.since.isValid()) return std::nullopt;
    return h;
}

RunLock::~RunLock() { release(); }

bool RunLock::acquire() {
    // Already held, or no server: there is nothing to take.
    if (held_ || !db_.onServer()) return true;
    refusedBy_.reset();
    // Named before it is taken, so that whoever waits can read who holds it.
    const LockHolder me{thisProgramName(), QCoreApplication::applicationPid(), QSysInfo::machineHostName(), clock_.now()};
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Counts this connection's own grant of the lock, meaning a run is already open inside
        // this program.
        const bool nested = db_.scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = "
                                                      "pg_backend_pid() AND classid = 1347179608 AND objid = "
                                                      "hashtext(current_schema())::oid AND objsubid = 2"))
                                .toLongLong() > 0;
        // Only the outermost taking sets the tag, so an inner run leaves the outer run's time in
        // place.
        if (!nested) db_.exec(QStringLiteral("SELECT set_config('application_name', ?, false)"), {holderTag(me)});
        if (db_.scalar(QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(%1) THEN 1 ELSE 0 END").arg(kKeys)).toInt() == 1) {
            held_ = true;
            return true;
        }
        // Retries every 100 ms until the busy timeout is reached.
        if (waited.elapsed() >= busyTimeoutMs()) break;
        QThread::msleep(100);
    }
    // The holder is read only after giving up; it may be unknown.
    refusedBy_ = holder();
    return false;
}

void RunLock::release() {
    if (!held_) return;
    // Cleared first, so the destructor after an explicit release() does nothing.
    held_ = false;
    // A connection that broke has lost the lock with it.
    db_.execQuietly(QByteArray("SELECT pg_advisory_unlock(") + kKeys.toUtf8() + ')');
}

std::optional<LockHolder> RunLock::holder() {
    try {
        const QVariant tag = db_.scalar(
            QStringLiteral("SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                           "WHERE l.locktype = 'advisory' AND l.granted AND l.classid = 1347179608 AND "
                           "l.objid = hashtext(current_schema())::oid AND l.objsubid = 2 AND "
                           "l.database = (SELECT oid FROM pg_database WHERE datname = current_database())"));
        return holderFromTag(tag.toString());
    } catch (const StorageError&) {
        // A failing query only drops the holder's line from the refusal.
        return std::nullopt;  // the refusal is told all the same
    }
}

QString RunLock::refusal() const {
    QString text = QString::fromUtf8(kDatabaseBusy);
    if (refusedBy_) text += u'\n' + lockHolderText(*refusedBy_);
    return text;
}

}  // namespace plvx::storage
