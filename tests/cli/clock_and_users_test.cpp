// plvx-cli --now, the moment a command works with, and user password, the change of a password
// read from a file.
#include "app/settings_store.h"
#include "app/users.h"
#include "support/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace plvx;

namespace {

using test::runCli;

// Each backup folder is named after the command's clock: with --now the name keeps the time to the
// minute (09:15:30 gives 0915, the seconds dropped), while --today alone sets the clock to noon,
// so the same day gives 1200.
TEST(CliClock, NowSetsTheTimeOfDayThatTodayLeavesAtNoon) {
    test::TempStartDir dir{QString()};
    // One init gives the later backups an association to copy; --yes answers its confirmation.
    ASSERT_EQ(runCli(dir.startDir(), {"--today", "15.01.2026", "--yes", "init"}).exitCode, 0);
    // The backup folder carries the moment it was made, to the minute.
    auto r = runCli(dir.startDir(), {"--now", "05.02.2026 09:15:30", "backup", "--suffix", "a"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("20260205_0915_a")) << r.out.toStdString();
    r = runCli(dir.startDir(), {"--today", "05.02.2026", "backup", "--suffix", "b"});
    EXPECT_TRUE(r.out.contains("20260205_1200_b")) << r.out.toStdString();

    // Three usage errors, each exit code 2 with --now named in the message: a date with no time,
    // an hour of 25, and --now given together with --today.
    for (const QStringList& wrong : {QStringList{"--now", "05.02.2026"}, QStringList{"--now", "05.02.2026 25:00:00"},
                                     QStringList{"--now", "05.02.2026 09:15:30", "--today", "05.02.2026"}}) {
        SCOPED_TRACE(wrong.join(u' ').toStdString());
        r = runCli(dir.startDir(), wrong + QStringList{"backup"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("--now")) << r.err.toStdString();
    }
}

// The password reaches the program only through files, and the line ending, \n or \r\n, is not
// part of it, as authenticating with the bare text shows.
TEST(CliUsers, PasswordChangedFromAFileNeverShown) {
    test::TempStartDir dir{QString()};
    test::writeTextFile(dir.path("alt.txt"), "Alt-Passwort-1\n");
    test::writeTextFile(dir.path("neu.txt"), "Neu-Passwort-2\r\n");
    test::writeTextFile(dir.path("kurz.txt"), "kurz\n");
    ASSERT_EQ(runCli(dir.startDir(), {"user", "add", "kasse", "--password-file", dir.path("alt.txt")}).exitCode, 0);

    // "kurz" has 4 characters, fewer than the 8 the message asks for, so the change is refused
    // with exit 1.
    auto r = runCli(dir.startDir(), {"user", "password", "kasse", "--password-file", dir.path("kurz.txt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("mindestens 8 Zeichen")) << r.err.toStdString();
    // User names are matched by case: "Kasse" is not the user "kasse".
    r = runCli(dir.startDir(), {"user", "password", "Kasse", "--password-file", dir.path("neu.txt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), "Fehler: Einen Benutzer Kasse gibt es nicht.");
    r = runCli(dir.startDir(), {"user", "password", "kasse", "--password-file", dir.path("neu.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "Passwort des Benutzers kasse geändert.");
    // Neither stdout nor stderr may echo any part of the new password.
    EXPECT_FALSE(QString(r.out + r.err).contains("Passwort-2"));

    // The settings store is opened directly to prove that the new password logs in and the old one
    // no longer does.
    auto store = app::SettingsStore::open(dir.startDir());
    app::UserTable users(*store);
    EXPECT_TRUE(users.authenticate("kasse", "Neu-Passwort-2").has_value());
    EXPECT_FALSE(users.authenticate("kasse", "Alt-Passwort-1").has_value());
}

}  // namespace
