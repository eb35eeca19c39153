// What plvx-cli answers where a script could be misled: the help of a group of commands, Qt's
// own notes kept off stderr, the year-end close before the year change, and messages that say
// what is missing.
#include "support/test_support.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace plvx;

namespace {

using test::CliResult;
using test::runCli;

class CliAnswers : public ::testing::Test {
protected:
    test::TempStartDir dir{QString()};
    void SetUp() override { ASSERT_EQ(cli({"--today", "15.12.2025", "--yes", "init"}).exitCode, 0); }
    CliResult cli(const QStringList& args) { return runCli(dir.startDir(), args); }
};

TEST_F(CliAnswers, HelpOfAGroupListsItsCommands) {
    const CliResult meter = cli({"help", "meter"});
    ASSERT_EQ(meter.exitCode, 0) << meter.err.toStdString();
    for (const char* command : {"meter add", "meter delete", "meter list", "meter replace", "meter set"})
        EXPECT_TRUE(meter.out.contains(QStringLiteral("\n  ") + QLatin1String(command) + u' ')) << command;
    EXPECT_FALSE(meter.out.contains("mainmeter"));
    // A command that heads a group explains itself and names the others.
    const CliResult check = cli({"help", "check"});
    EXPECT_TRUE(check.out.startsWith("Aufruf: plvx-cli check\n")) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains("  check iban TEXT")) << check.out.toStdString();
    EXPECT_EQ(cli({"help", "metre"}).exitCode, 2);
}

TEST_F(CliAnswers, QtsOwnNotesStayOffStderr) {
    // A command that draws pages starts Qt's GUI part, which notes a missing runtime directory.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("PLVX_CLI"), {"--root", dir.startDir(), "manual", "--pdf", dir.path("h.pdf")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), QString());
}

TEST_F(CliAnswers, YearEndCloseBeforeTheYearChangeSaysHowToRunIt) {
    ASSERT_EQ(cli({"--today", "10.01.2026", "closing", "confirm", "b", "--year", "2025"}).exitCode, 0);
    CliResult r = cli({"--today", "10.01.2026", "--yes", "year-end", "close"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Der Jahresabschluss ist erst nach Ablauf des Kalenderjahres möglich!")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("der Jahreswechsel auf 2026 ist fällig")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("plvx-cli --yes start")) << r.err.toStdString();
    // Run as told, the close goes through.
    ASSERT_EQ(cli({"--today", "10.01.2026", "--yes", "start"}).exitCode, 0);
    r = cli({"--today", "10.01.2026", "--yes", "year-end", "close"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Offenes Buchhaltungsjahr: 2026")) << r.out.toStdString();
}

TEST_F(CliAnswers, MessagesSayWhatIsMissing) {
    const QStringList today{"--today", "10.12.2025"};
    // The bank check names the empty fields of the association record on the line after its own.
    ASSERT_EQ(cli(today + QStringList{"verein", "set", "Name=Gartenfreunde e.V."}).exitCode, 0);
    CliResult r = cli(today + QStringList{"sepa", "bankcheck"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Fehler: Bankverbindung für den Verein nichtvollständig gepflegt!\n"
                               "Es fehlt in den Vereinsdaten: Bankname, IBAN, BIC"))
        << r.err.toStdString();
    // The payment accounts' defaults need no accounts set up first.
    r = cli(today + QStringList{"payment-accounts", "default"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("einrichten")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Bankkonto 1: 1200")) << r.out.toStdString();
    // Account sheets are made by a run; before it the answer says so.
    r = cli(today + QStringList{"account-sheet", "show", "1200"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Für Konto 1200 gibt es 2025 noch kein Kontenblatt")) << r.out.toStdString();
    // The field a user typed is named in the refusal.
    r = cli(today + QStringList{"verein", "set", "Kurzname=" + QString(28, u'K')});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("(Kurzname) sind höchstens 27 Zeichen möglich.")) << r.err.toStdString();
}

}  // namespace
