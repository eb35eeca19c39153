// Files written for the user: complete or not at all, never inside an association's data.
#include "common/safe_output.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plvx;

namespace {

// Only the visible files and the hidden scraps a failed write could leave.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class SafeOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An association as the program lays it out: database, a backup, the protocol log.
        ASSERT_TRUE(QDir().mkpath(root.path("Verein/Daten")));
        ASSERT_TRUE(QDir().mkpath(root.path("Verein/DaSi/ 8.0_20260301_1200_")));
        test::writeTextFile(root.path("Verein/Daten/plvx.db"), "db");
        test::writeTextFile(root.path("Verein/DaSi/ 8.0_20260301_1200_/plvx.db"), "copy");
        test::writeTextFile(root.path("Verein/Protokol.log"), "");
    }
    test::TempStartDir root{QString()};
};

TEST_F(SafeOutputTest, WritesCompleteFilesAndReplacesOldOnes) {
    const QString target = root.path("liste.pdf");
    ASSERT_EQ(writeFileSafely(target, "erste"), std::nullopt);
    ASSERT_EQ(writeFileSafely(target, "zweite Fassung"), std::nullopt);
    EXPECT_EQ(test::fileBytes(target), QByteArray("zweite Fassung"));
    // Beside the association folder: the exports a treasurer keeps next to it are allowed.
    ASSERT_EQ(writeFileSafely(root.path("Verein/journal.ledger"), "j"), std::nullopt);
    EXPECT_EQ(entries(root.startDir()), (QStringList{"liste.pdf"}));
}

TEST_F(SafeOutputTest, NewFilesGetTheUsersRightsAndReplacedOnesKeepTheirs) {
    const mode_t old = ::umask(027);
    const QString fresh = root.path("liste.pdf"), kept = root.path("journal.ledger");
    test::writeTextFile(kept, "alt");
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0600), 0);
    const bool written = !writeFileSafely(fresh, "neu") && !writeFileSafely(kept, "neu");
    ::umask(old);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SafeOutputTest, AnUnfinishedWriteLeavesTheOldFileAndNoScrap) {
    const QString target = root.path("journal.ledger");
    test::writeTextFile(target, "alt");
    {
        SafeOutputFile out(target);
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write("halb"));
        // no commit: the run failed
    }
    EXPECT_EQ(test::fileBytes(target), QByteArray("alt"));
    EXPECT_EQ(entries(root.startDir()), (QStringList{"journal.ledger"}));
}

TEST_F(SafeOutputTest, AFullDiskIsReportedNotSuccess) {
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const auto problem = writeFileSafely("/dev/full", QByteArray(100000, 'x'));
    ASSERT_TRUE(problem.has_value());
    // The cause in German, not the C library's English.
    EXPECT_EQ(*problem, QStringLiteral("Die Datei \"/dev/full\" kann nicht geschrieben werden: Der Datenträger ist voll."));
}

// A disk that fills up in the middle of a block: write() puts out part of it and reports the
// rest only on the next call. Here the file-size limit of a child process plays the full disk
// (SIGXFSZ ignored, so writes past it fail with EFBIG) after `room` bytes.
// Returns the child's verdict: 0 the file failed and nothing is left, 1 it passed as written,
// 2 it failed but left a file, 3 it could not be set up.
int writeOnAFillingDisk(const QString& target, qsizetype room, bool throughDevice) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(room), rlim_t(room)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        bool written = false;
        {
            SafeOutputFile out(target);
            if (!out.open()) ::_exit(3);
            // A PDF writer hands its blocks to the device and does not look at what came back.
            const QByteArray block(8192, 'x');
            bool accepted = true;
            for (int i = 0; i < 16; ++i)
                if (throughDevice) (void)out.device().write(block);
                else accepted = accepted && out.write(block);
            written = accepted && out.commit();
        }
        if (written) ::_exit(1);
        ::_exit(QFile::exists(target) || QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden).size() > 0 ? 2 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 3;
    return WEXITSTATUS(status);
}

TEST_F(SafeOutputTest, AShortWriteIsNeverTakenForAWholeFile) {
    ASSERT_TRUE(QDir().mkpath(root.path("ausgabe")));
    // room for a part of a block, for exactly some blocks, and for none at all
    for (const qsizetype room : {qsizetype(20000), qsizetype(8192 * 3), qsizetype(0)})
        for (const bool throughDevice : {true, false})
            EXPECT_EQ(writeOnAFillingDisk(root.path("ausgabe/liste.pdf"), room, throughDevice), 0)
                << "room " << room << (throughDevice ? " through the device" : " through write()");
}

// A file the books record: complete under its temporary name until its record is committed,
// then renamed; a record that is not committed leaves no file.
TEST_F(SafeOutputTest, ARecordedFileAppearsOnlyWhenPublished) {
    const QString target = root.path("SEPA0000001L.XML");
    {
        SafeOutputFile out(target);
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write("<Document/>"));
        ASSERT_TRUE(out.complete());
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(test::fileBytes(out.temporaryPath()), QByteArray("<Document/>"));
        EXPECT_EQ(temporaryOutputTarget(QFileInfo(out.temporaryPath()).fileName()), QStringLiteral("SEPA0000001L.XML"));
        // the commit of the record failed: no publish
    }
    EXPECT_TRUE(entries(root.startDir()).isEmpty());
    {
        SafeOutputFile out(target);
        ASSERT_TRUE(out.open() && out.write("<Document/>") && out.complete());
        ASSERT_TRUE(out.publish());
    }
    EXPECT_EQ(entries(root.startDir()), QStringList{"SEPA0000001L.XML"});
    EXPECT_EQ(test::fileBytes(target), QByteArray("<Document/>"));
    // names that are no temporary output file
    for (const char* name : {"SEPA0000001L.XML", ".SEPA0000001L.XML", ".SEPA0000001L.XML.abc", "..abcdef", ".x.ab-def"})
        EXPECT_EQ(temporaryOutputTarget(QString::fromLatin1(name)), std::nullopt) << name;
}

TEST_F(SafeOutputTest, RefusesTargetsInsideTheDataAndTheBackups) {
    ASSERT_TRUE(QDir().mkpath(root.path("Verein/Daten/Unterordner")));
    ASSERT_TRUE(QFile::link(root.path("Verein/Daten"), root.path("verweis")));
    const QStringList guarded = {"Verein/Daten/plvx.db", "Verein/Daten/liste.pdf", "Verein/Daten/Unterordner/x.pdf",
                                 "Verein/DaSi/liste.pdf", "Verein/DaSi/ 8.0_20260301_1200_/plvx.db",
                                 "verweis/plvx.db"};
    for (const QString& relative : guarded) {
        const QString target = root.path(relative);
        const QByteArray before = test::fileBytes(target);
        const auto problem = writeFileSafely(target, "ueberschrieben");
        ASSERT_TRUE(problem.has_value()) << relative.toStdString();
        EXPECT_TRUE(problem->contains(QStringLiteral("im Datenverzeichnis oder in der Datensicherung")))
            << problem->toStdString();
        EXPECT_EQ(test::fileBytes(target), before) << relative.toStdString();
    }
    EXPECT_EQ(entries(root.path("Verein/Daten")), QStringList{"plvx.db"});
    EXPECT_TRUE(entries(root.path("Verein/DaSi")).isEmpty());
}

TEST_F(SafeOutputTest, OtherFoldersNamedDatenAreOrdinaryFolders) {
    ASSERT_TRUE(QDir().mkpath(root.path("Eigene/Daten")));
    EXPECT_EQ(writeFileSafely(root.path("Eigene/Daten/liste.pdf"), "x"), std::nullopt);
}

TEST_F(SafeOutputTest, RefusesFoldersAndMissingFolders) {
    EXPECT_TRUE(writeFileSafely(root.startDir(), "x").has_value());
    const auto missing = writeFileSafely(root.path("gibtsnicht/liste.pdf"), "x");
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->contains(QStringLiteral("ist nicht vorhanden"))) << missing->toStdString();
}

}  // namespace
