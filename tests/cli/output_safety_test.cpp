// Every file plvx-cli writes for the user: refused on the association's data, failed on a full disk.
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace plvx;

namespace {

TEST(CliOutputs, NeverLandOnTheDataAndReportAFullDisk) {
    test::TempStartDir dir{QString()};
    ASSERT_EQ(test::runCli(dir.startDir(), {"--today", "01.03.2026", "--yes", "init"}).exitCode, 0);
    ASSERT_EQ(test::runCli(dir.startDir(), {"backup"}).exitCode, 0);
    const QString db = dir.path("Verein/Daten/plvx.db");
    const QByteArray before = test::fileBytes(db);
    const QString backup = QDir(dir.path("Verein/DaSi")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot).value(0).filePath();
    ASSERT_FALSE(backup.isEmpty());

    const QList<QStringList> writers = {
        {"list", "adressen", "--pdf", "%1"},
        {"report", "RvP_Protokoll.rav", "RepProtokoll", "--param", "P_Verein=Verein", "--pdf", "%1"},
        {"journal", "export", "--year", "2026", "--ledger", "%1"},
    };
    for (const QStringList& words : writers) {
        // Beside the association the same command writes its file.
        QStringList ok = {"--today", "01.03.2026"};
        for (const QString& w : words) ok << (w == "%1" ? dir.path("ausgabe") : w);
        const test::CliResult written = test::runCli(dir.startDir(), ok);
        EXPECT_EQ(written.exitCode, 0) << ok.join(' ').toStdString() << '\n' << written.err.toStdString();
        EXPECT_GT(QFileInfo(dir.path("ausgabe")).size(), 0);
        for (const QString& target : QStringList{db, dir.path("Verein/Daten/neu.pdf"), backup + "/plvx.db", "/dev/full"}) {
            if (target == "/dev/full" && !QFile::exists(target)) continue;
            QStringList args = {"--today", "01.03.2026"};
            for (const QString& w : words) args << (w == "%1" ? target : w);
            const test::CliResult r = test::runCli(dir.startDir(), args);
            EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString() << '\n' << r.out.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("Datei"))) << args.join(' ').toStdString() << '\n' << r.err.toStdString();
        }
    }
    EXPECT_EQ(test::fileBytes(db), before);
    EXPECT_EQ(QDir(dir.path("Verein/Daten")).entryList(QDir::Files | QDir::Hidden), QStringList{"plvx.db"});
    EXPECT_EQ(test::runCli(dir.startDir(), {"check"}).exitCode, 0);
}

// plvx-cli on a disk that fills up: no file it writes may grow past `room` bytes (the file-size
// limit, with SIGXFSZ ignored: a write past it puts out what fits and then fails with EFBIG,
// as a full disk does).
test::CliResult runCliOnAFillingDisk(const QString& root, const QStringList& args, qint64 room) {
    QProcess p;
    p.setProgram(qEnvironmentVariable("PLVX_CLI", QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
                                                      QStringLiteral("/../plvx-cli")));
    p.setArguments(QStringList{QStringLiteral("--root"), root} + args);
    p.setChildProcessModifier([room] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(room), rlim_t(room)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start();
    if (!p.waitForFinished(120000)) ADD_FAILURE() << "plvx-cli did not finish: " << args.join(u' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A printout cut short by a full disk is a failure: exit 1, a German message, no file.
TEST(CliOutputs, APrintoutCutShortByAFullDiskFailsAndLeavesNoFile) {
    test::TempStartDir dir{QString()};
    const QStringList today = {"--today", "01.03.2026"};
    ASSERT_EQ(test::runCli(dir.startDir(), today + QStringList{"--yes", "init"}).exitCode, 0);
    ASSERT_EQ(test::runCli(dir.startDir(), today + QStringList{"--yes", "demo", "--members", "40", "--seed", "3"}).exitCode, 0);
    ASSERT_TRUE(QDir().mkpath(dir.path("ausgabe")));
    const QString pdf = dir.path("ausgabe/druck.pdf");
    constexpr qint64 kRoom = 12000;

    // Printouts that only read the database (the others mark rows or fill work tables first,
    // which the limit would stop before the file; they write their PDF the same way).
    const QList<QStringList> prints = {
        {"print", "buch", "kontenplan", "--year", "2026", "--pdf", pdf},
        {"print", "buch", "kontenrahmen", "--year", "2026", "--pdf", pdf},
        {"print", "buch", "bilanz-konten", "--year", "2026", "--pdf", pdf},
        {"report", "RvP_Protokoll.rav", "RepProtokoll", "--param", "P_Verein=Verein", "--pdf", pdf},
    };
    for (const QStringList& args : prints) {
        const std::string shown = args.join(' ').toStdString();
        // with room the printout is larger than what the full disk takes
        const test::CliResult whole = test::runCli(dir.startDir(), today + args);
        ASSERT_EQ(whole.exitCode, 0) << shown << '\n' << whole.err.toStdString();
        ASSERT_GT(QFileInfo(pdf).size(), kRoom) << shown;
        ASSERT_TRUE(QFile::remove(pdf));

        const test::CliResult cut = runCliOnAFillingDisk(dir.startDir(), today + args, kRoom);
        EXPECT_EQ(cut.exitCode, 1) << shown << '\n' << cut.out.toStdString() << cut.err.toStdString();
        EXPECT_TRUE(cut.err.contains(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden").arg(pdf)))
            << shown << '\n' << cut.err.toStdString();
        EXPECT_FALSE(cut.out.contains(QStringLiteral("geschrieben"))) << shown << '\n' << cut.out.toStdString();
        EXPECT_EQ(QDir(dir.path("ausgabe")).entryList(QDir::Files | QDir::Hidden), QStringList()) << shown;
    }
}

TEST(CliFiles, MembersDataAreReadableByTheirOwnerOnly) {
    test::TempStartDir dir{QString()};
    ASSERT_EQ(test::runCli(dir.startDir(), {"--today", "01.03.2026", "--yes", "init"}).exitCode, 0);
    test::writeTextFile(dir.path("pw.txt"), "lang-genug");
    ASSERT_EQ(test::runCli(dir.startDir(), {"user", "add", "kasse", "--password-file", dir.path("pw.txt")}).exitCode, 0);
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    for (const char* file : {"Verein/Daten/plvx.db", "Bin/Einstellungen.db", "Verein/Daten", "Verein/DaSi"}) {
        const auto p = QFile::permissions(dir.path(QString::fromLatin1(file)));
        EXPECT_EQ(p & owner, owner) << file;
        EXPECT_EQ(p & others, QFileDevice::Permissions()) << file;
    }
}

}  // namespace
