/*
 * Tests the text files kept around an association's data. These are the protocol log with
 * time-stamped, tab-separated lines, appendLine, the session-time CSV, the file naming the current
 * association, and the association list. Time comes from a FixedClock that the tests set or
 * advance, so every expected line has a known stamp. Write failures reach the caller as FileError,
 * which carries the path. informationWithProtocol and reportStorageError connect the dialog
 * interface to the log, each showing a text and then logging it.
 */
#include "common/clock.h"
#include "common/protocol_log.h"
#include "common/scripted_interaction.h"
#include "common/storage_error_report.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace plvx;
using plvx::test::readTextFile;
using plvx::test::readTextLines;
using plvx::test::writeTextFile;

namespace {

// The fixed instant used for stamps. Adding nine hours to 15:33:07 crosses midnight.
const QDateTime kNoon(QDate(2022, 10, 2), QTime(15, 33, 7));

class ProtocolLogTest : public ::testing::Test {
protected:
    // A fresh temporary start directory for each test. Its associationDir() is the Verein folder
    // inside it.
    plvx::test::TempStartDir root;
    FixedClock clock{kNoon};
    // Declared after root and clock, so both already exist when the log is built from them.
    ProtocolLog log{root.associationDir(), clock};
};

TEST_F(ProtocolLogTest, CreatedEmptyWhenMissing) {
    // The log is Protokol.log in the association folder, and building the object does not create
    // the file.
    EXPECT_EQ(log.filePath(), QDir(root.associationDir()).filePath("Protokol.log"));
    EXPECT_FALSE(QFileInfo::exists(log.filePath()));
    log.ensureExists();
    EXPECT_TRUE(QFileInfo::exists(log.filePath()));
    // ensureExists creates the file empty.
    EXPECT_EQ(QFileInfo(log.filePath()).size(), 0);
}

TEST_F(ProtocolLogTest, TwoPartAndOnePartEntriesInOrder) {
    log.entry("Neu", "Start");
    // 15:33:07 plus nine hours is 00:33:07 on the next day.
    clock.advanceSeconds(60 * 60 * 9);  // into the next day
    log.entry("Jahreswechsel auf 2023 durchgeführt");

    // A stamp dd.MM.yyyy HH:mm:ss comes first, then each part after a tab. A one-part entry has no
    // trailing tab, and every line ends with \n.
    EXPECT_EQ(readTextFile(log.filePath()),
              "02.10.2022 15:33:07\tNeu\tStart\n"
              "03.10.2022 00:33:07\tJahreswechsel auf 2023 durchgeführt\n");
}

TEST_F(ProtocolLogTest, AppendsToAnExistingLogEvenWithoutItsLastLineEnd) {
    // The earlier line has no final newline, yet the new entry must still start on a line of its
    // own.
    writeTextFile(log.filePath(), "01.10.2022 08:00:00\tvon Hand bearbeitet");
    // An empty second part still produces its leading tab, so the line ends in a tab.
    log.entry("Ende", "");
    EXPECT_EQ(readTextLines(log.filePath()),
              QStringList({"01.10.2022 08:00:00\tvon Hand bearbeitet", "02.10.2022 15:33:07\tEnde\t"}));
}

TEST_F(ProtocolLogTest, AFileErrorReachesTheCallerNamingTheFile) {
    // This folder does not exist, so opening the log fails.
    const ProtocolLog nowhere(root.path("gibt-es-nicht"), clock);
    try {
        nowhere.entry("Neu", "Start");
        FAIL() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.message().startsWith("Die Datei '")) << e.what();
        EXPECT_TRUE(e.message().contains("gibt-es-nicht/Protokol.log")) << e.what();
        // path() on the error is the log's own path.
        EXPECT_EQ(e.path(), nowhere.filePath());
    }
}

TEST_F(ProtocolLogTest, InformationWithProtocolShowsThenLogsTheSameText) {
    ScriptedInteraction ui;
    // The text is shown as information and logged as a one-part entry.
    informationWithProtocol(ui, log, "Jahresabschluss beendet");
    EXPECT_EQ(ui.shown(), (std::vector<ScriptedInteraction::Shown>{{"information", "Jahresabschluss beendet"}}));
    EXPECT_EQ(readTextLines(log.filePath()), QStringList({"02.10.2022 15:33:07\tJahresabschluss beendet"}));
}

TEST_F(ProtocolLogTest, StorageErrorReportGivesErrorInformationAndProtocolLinePerMessageInOrder) {
    ScriptedInteraction ui;
    reportStorageError(ui, log, "KONTO", {"Schlüsselverletzung.", "Tabelle ist gesperrt."});

    // Each message is shown as an error and then as an information before the next message starts.
    // Both use the prefix "BDEFehler: " followed by the table name.
    const std::vector<ScriptedInteraction::Shown> expected{
        {"error", "BDEFehler: KONTO Schlüsselverletzung."},
        {"information", "BDEFehler: KONTO Schlüsselverletzung."},
        {"error", "BDEFehler: KONTO Tabelle ist gesperrt."},
        {"information", "BDEFehler: KONTO Tabelle ist gesperrt."},
    };
    EXPECT_EQ(ui.shown(), expected);
    // The log line uses BDE padded with blanks in place of the dialog prefix, one line per
    // message.
    EXPECT_EQ(readTextLines(log.filePath()),
              QStringList({"02.10.2022 15:33:07\tBDE      KONTO Schlüsselverletzung.",
                           "02.10.2022 15:33:07\tBDE      KONTO Tabelle ist gesperrt."}));
}

TEST(AppendLine, CreatesTheFileThenAppendsLines) {
    plvx::test::TempStartDir root;
    // The first call creates Liste.txt and the second appends to it. Semicolons are written as
    // they are.
    appendLine("erste Zeile", root.associationDir(), "Liste.txt");
    appendLine("zweite; Zeile", root.associationDir(), "Liste.txt");
    EXPECT_EQ(readTextFile(root.path("Verein/Liste.txt")), "erste Zeile\nzweite; Zeile\n");
    // A missing folder is not created; the call throws FileError instead.
    EXPECT_THROW(appendLine("x", root.path("fehlt"), "Liste.txt"), FileError);
}

TEST(SessionTimeFile, HeaderOnceThenOneLinePerSession) {
    plvx::test::TempStartDir root;
    FixedClock clock(QDateTime(QDate(2022, 10, 2), QTime(15, 33, 7)));
    // Zeit.csv lives in the start directory, not in the association folder.
    const SessionTimeFile file(root.startDir());

    // A line holds the name, start date, start HH:mm, end HH:mm:ss and the duration. 09:05:30 to
    // 15:33:07 is 06:27:37.
    file.appendSession("Verein", QDateTime(QDate(2022, 10, 2), QTime(9, 5, 30)), clock);
    // Over midnight and past 24 hours the duration keeps counting hours.
    clock.set(QDateTime(QDate(2022, 10, 4), QTime(0, 0, 5)));
    // 23:59:59 on the 2nd to 00:00:05 on the 4th is 24:00:06. Hours go past 24 rather than
    // wrapping.
    file.appendSession("Gartenfreunde Süd", QDateTime(QDate(2022, 10, 2), QTime(23, 59, 59)), clock);

    // The header, written once, has a blank after each semicolon; data lines have none.
    EXPECT_EQ(readTextFile(root.path("Zeit.csv")),
              "Verein; Datum; Start; Ende; Zeit\n"
              "Verein;02.10.2022;09:05;15:33:07;06:27:37\n"
              "Gartenfreunde Süd;02.10.2022;23:59;00:00:05;24:00:06\n");
}

TEST(SessionTimeFile, ClockSetBackGivesZeroDurationAndExistingFileKeepsItsContent) {
    plvx::test::TempStartDir root;
    // This file already has a header and CRLF line ends, so only the data line is added.
    writeTextFile(root.path("Zeit.csv"),
                  "Verein; Datum; Start; Ende; Zeit\r\nalt;01.01.2022;10:00;11:00:00;01:00:00\r\n");
    const FixedClock clock(QDateTime(QDate(2022, 10, 2), QTime(8, 0, 0)));
    // The end, 08:00:00, lies before the start, 09:00:00. The duration is 00:00:00, not negative.
    SessionTimeFile(root.startDir()).appendSession("Verein", QDateTime(QDate(2022, 10, 2), QTime(9, 0, 0)), clock);
    EXPECT_EQ(readTextLines(root.path("Zeit.csv")),
              QStringList({"Verein; Datum; Start; Ende; Zeit", "alt;01.01.2022;10:00;11:00:00;01:00:00",
                           "Verein;02.10.2022;09:00;08:00:00;00:00:00"}));
}

TEST(SessionTimeFile, WriteErrorReachesTheCaller) {
    plvx::test::TempStartDir root;
    // A folder named Zeit.csv takes the file's place, so the write fails.
    ASSERT_TRUE(QDir(root.startDir()).mkdir("Zeit.csv"));  // a folder where the file should be
    const FixedClock clock(kNoon);
    EXPECT_THROW(SessionTimeFile(root.startDir()).appendSession("Verein", kNoon, clock), FileError);
}

TEST(CurrentAssociationFile, CreatedWithDefaultsWhenMissing) {
    plvx::test::TempStartDir root;
    const CurrentAssociationFile file(root.startDir());
    // A missing Verein.csv is created with the two default lines, which read() then returns.
    const CurrentAssociation current = file.read();
    EXPECT_EQ(current.startDirLine, "plv-dienst");
    EXPECT_EQ(current.name, "Verein");
    EXPECT_EQ(readTextLines(root.path("Verein.csv")), QStringList({"plv-dienst", "Verein"}));
}

TEST(CurrentAssociationFile, RewrittenWithStartDirectoryAndName) {
    plvx::test::TempStartDir root;
    // The existing first line is read back verbatim, backslash included.
    writeTextFile(root.path("Verein.csv"), "C:\\PLV\r\nVerein\r\n");
    const CurrentAssociationFile file(root.startDir());
    EXPECT_EQ(file.read().startDirLine, "C:\\PLV");

    // write replaces both lines: the first with the actual start directory and the second with the
    // name.
    file.write("Gartenfreunde Süd");
    EXPECT_EQ(readTextLines(root.path("Verein.csv")), QStringList({root.startDir(), "Gartenfreunde Süd"}));
    EXPECT_EQ(file.read().name, "Gartenfreunde Süd");
}

TEST(CurrentAssociationFile, NameThatIsNoSingleFolderIsRefused) {
    plvx::test::TempStartDir root;
    const CurrentAssociationFile file(root.startDir());
    file.write("Verein");
    // Refused names are empty, blank-only, .., anything with either slash, and a leading blank.
    // The check that follows shows the earlier name survives each refusal.
    for (const char* bad : {"", "  ", "..", "../anderes", "a/b", "a\\b", " Verein"})
        EXPECT_THROW(file.write(bad), std::invalid_argument) << bad;
    EXPECT_EQ(file.read().name, "Verein");

    // A file with no name line, one naming .., or an empty file makes read throw FileError.
    for (const char* content : {"plv-dienst\n", "plv-dienst\n..\n", ""}) {
        writeTextFile(root.path("Verein.csv"), content);
        EXPECT_THROW(file.read(), FileError) << content;
    }
}

TEST(AssociationListFile, CreatedEmptyAndAppendedOnlyWithNewNames) {
    plvx::test::TempStartDir root;
    const AssociationListFile list(root.startDir());
    EXPECT_TRUE(list.read().isEmpty());
    // read creates an empty Vereine.csv when it is missing.
    EXPECT_TRUE(QFileInfo::exists(root.path("Vereine.csv")));

    list.add("Verein");
    list.add("Gartenfreunde Süd");
    // Adding a name already listed changes nothing, and first-added order is kept.
    list.add("Verein");
    EXPECT_EQ(list.read(), QStringList({"Verein", "Gartenfreunde Süd"}));
    EXPECT_EQ(readTextFile(root.path("Vereine.csv")), "Verein\nGartenfreunde Süd\n");
}

TEST(AssociationListFile, ReadsOldFilesWithCrLfAndEmptyLines) {
    plvx::test::TempStartDir root;
    // CRLF line ends are handled and empty lines are skipped when reading.
    writeTextFile(root.path("Vereine.csv"), "Verein\r\n\r\nKGV Nord\r\n");
    EXPECT_EQ(AssociationListFile(root.startDir()).read(), QStringList({"Verein", "KGV Nord"}));
}

}  // namespace
