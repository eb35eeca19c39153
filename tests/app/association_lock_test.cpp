// The association's lock: held by the system for the running program, so that a program that was
// killed leaves nothing locked, and naming its holder to whoever has to wait.
#include "app/instance.h"
#include "storage/database.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plvx;
using namespace plvx::app;

namespace {

const QString kBusy = QString::fromUtf8(storage::kDatabaseBusy);

QString lockFile(const test::TestAssociation& a) {
    return QDir(a.paths().associationDir()).filePath(QStringLiteral("plvx.lock"));
}

// What this process writes into a lock it holds, up to the time.
QString holderPrefix(pid_t pid) {
    return QStringLiteral("Benutzt von %1 (Prozess %2 auf %3) seit ")
        .arg(QString::fromLocal8Bit(program_invocation_short_name))
        .arg(pid)
        .arg(QSysInfo::machineHostName());
}

TEST(AssociationLock, WhatALockFileSaysLocksNothing) {
    // A program killed right after creating the file left it empty; others are left by an older
    // program, by a machine that is gone, or put there by someone.
    const struct {
        const char* name;
        std::function<void(const QString& file, const QString& dir)> make;
    } cases[] = {
        {"empty", [](const QString& f, const QString&) { test::writeTextFile(f, QString()); }},
        {"garbage", [](const QString& f, const QString&) { test::writeTextFile(f, QString(3000, u'\x01')); }},
        {"another program's format", [](const QString& f, const QString&) { test::writeTextFile(f, "4711\nplvx\nrechner\n"); }},
        {"a holder that is gone",
         [](const QString& f, const QString&) {
             test::writeTextFile(f, "Programm: plvx-cli\nProzess: 4711\nRechner: anderswo\nSeit: 2026-12-01T08:00:00\n");
         }},
        {"unreadable",
         [](const QString& f, const QString&) {
             test::writeTextFile(f, QStringLiteral("x"));
             ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0), 0);
         }},
        {"a pipe", [](const QString& f, const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(f).constData(), 0600), 0); }},
        {"a link to another file",
         [](const QString& f, const QString& dir) {
             test::writeTextFile(QDir(dir).filePath("Notizen.txt"), QStringLiteral("bleibt"));
             ASSERT_TRUE(QFile::link(QDir(dir).filePath("Notizen.txt"), f));
         }},
    };
    test::TestAssociation a;
    a.clock.set(QDateTime(QDate(2026, 12, 13), QTime(22, 10, 5)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(lockFile(a), a.paths().startDir);
        {
            AssociationLock lock(a.paths().associationDir(), a.clock);
            ASSERT_TRUE(lock.tryLock(0));
            // It now names its holder, and the file the link pointed to is as it was.
            const auto holder = readLockHolder(lockFile(a));
            ASSERT_TRUE(holder.has_value());
            EXPECT_EQ(lockHolderText(*holder), holderPrefix(::getpid()) + QStringLiteral("13.12.2026 22:10:05"));
            EXPECT_FALSE(QFileInfo(lockFile(a)).isSymLink());
        }
        EXPECT_FALSE(QFileInfo::exists(lockFile(a)));  // let go, and gone
    }
    EXPECT_EQ(test::readTextFile(QDir(a.paths().startDir).filePath("Notizen.txt")), QStringLiteral("bleibt"));

    // What cannot be a lock file and cannot be removed either is named, not taken for a holder.
    ASSERT_TRUE(QDir().mkdir(lockFile(a)));
    {
        AssociationLock lock(a.paths().associationDir(), a.clock);
        EXPECT_FALSE(lock.tryLock(0));
        EXPECT_TRUE(lock.busyMessage().startsWith(QStringLiteral("Die Sperrdatei %1 kann nicht geöffnet werden: ").arg(lockFile(a))))
            << lock.busyMessage().toStdString();
    }
    ASSERT_TRUE(QDir().rmdir(lockFile(a)));

    // The command line after a program that was killed as it created the lock.
    test::writeTextFile(lockFile(a), QString());
    const test::CliResult r = test::runCli(a.paths().startDir, {"--yes", "start"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// A second program holding the association: this test's process forked, holding the lock until killed.
class LockHoldingChild {
public:
    explicit LockHoldingChild(const QString& associationDir) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(22, 10, 5)));
            AssociationLock lock(associationDir, clock);
            const char held = lock.tryLock(0) ? 'j' : 'n';
            (void)!::write(ready[1], &held, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char held = 'n';
        while (::read(ready[0], &held, 1) < 0 && errno == EINTR) {}
        ::close(ready[0]);
        holds_ = held == 'j';
    }
    ~LockHoldingChild() { kill(); }
    bool holds() const { return holds_; }
    pid_t pid() const { return pid_; }
    // As a crash or a kill ends it: no clean-up of its own.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool holds_ = false;
};

TEST(AssociationLock, ALiveHolderIsNamedAndAKilledOneHoldsNothing) {
    test::TestAssociation a;
    LockHoldingChild child(a.paths().associationDir());
    ASSERT_TRUE(child.holds());
    const QString expected = kBusy + u'\n' + holderPrefix(child.pid()) + QStringLiteral("13.12.2026 22:10:05");

    AssociationLock lock(a.paths().associationDir(), a.clock);
    EXPECT_FALSE(lock.tryLock(300));
    EXPECT_EQ(lock.busyMessage(), expected);
    const test::CliResult r = test::runCli(a.paths().startDir, {"--yes", "start"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(expected)) << r.err.toStdString();

    child.kill();
    EXPECT_TRUE(QFileInfo::exists(lockFile(a)));  // left behind, naming the dead process
    EXPECT_TRUE(lock.tryLock(0));
}

}  // namespace
