// Every file plvx-cli writes for the user: refused on the association's data, failed on a full disk.
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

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
