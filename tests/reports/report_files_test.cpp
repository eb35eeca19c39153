// The shipped report files: installed when missing and never overwritten; the run protocol as
// printed; and plvx-cli's `report` command over plain tables.
#include "support/pdf_support.h"
#include "reports/protocol_print.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QFile>

using namespace plvx;
using namespace plvx::reports;

namespace {

// Standard.rav is written before the first ensureReportFiles call, so no installed fingerprint
// lies behind it. The call must keep its content and still copy the missing Protokoll layout next
// to it. The loop then requires every name in shippedReportFiles() to appear in reportFileNames()
// too.
TEST(ReportFiles, MissingFilesAreInstalledAndChangedOnesKept) {
    test::TempStartDir dir{QString()};
    const QString folder = dir.path(QStringLiteral("Bin/Reports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString standard = QDir(folder).filePath(QStringLiteral("RvP_Standard.rav"));
    test::writeTextFile(standard, QStringLiteral("<reports/>"));  // the association's own version
    ensureReportFiles(dir.startDir());
    EXPECT_EQ(test::readTextFile(standard), QStringLiteral("<reports/>"));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("RvP_Protokoll.rav"))));
    EXPECT_TRUE(shippedReportFiles().contains(QStringLiteral("RvP_Standard.rav")));
    for (const QString& f : shippedReportFiles()) EXPECT_TRUE(reportFileNames().contains(f)) << f.toStdString();
}

// The first call installs every layout and writes the Berichte.sha256 manifest. The test then
// makes Standard look left by an earlier install: it holds other content, and its manifest line
// carries that content's SHA-256, so it counts as unedited and is replaced. Protokoll's content no
// longer matches its manifest hash, so it counts as edited and must survive two further calls.
TEST(ReportFiles, AnUneditedFileFollowsTheProgramsNewerLayoutAnEditedOneStays) {
    test::TempStartDir dir{QString()};
    ensureReportFiles(dir.startDir());
    const QString folder = dir.path(QStringLiteral("Bin/Reports"));
    const QString standard = QDir(folder).filePath(QStringLiteral("RvP_Standard.rav"));
    const QString protokoll = QDir(folder).filePath(QStringLiteral("RvP_Protokoll.rav"));
    const QString shipped = test::readTextFile(standard);

    // As an earlier version would have left it: its own layout, fingerprinted as installed.
    const QByteArray older = "<reports version=\"alt\"/>";
    test::writeTextFile(standard, QString::fromUtf8(older));
    const QString manifest = QDir(folder).filePath(QStringLiteral("Berichte.sha256"));
    QString lines = test::readTextFile(manifest);
    // toHex() gives lowercase hex, which matches the [0-9a-f]+ the manifest line is searched with.
    const QString oldHash = QString::fromLatin1(QCryptographicHash::hash(older, QCryptographicHash::Sha256).toHex());
    // MultilineOption lets ^ and $ match at each line, so only the line of the form "digest, two
    // spaces, RvP_Standard.rav" is rewritten and the other files' entries stay as installed.
    lines.replace(QRegularExpression(QStringLiteral("^[0-9a-f]+  RvP_Standard\\.rav$"),
                                     QRegularExpression::MultilineOption),
                  oldHash + QStringLiteral("  RvP_Standard.rav"));
    test::writeTextFile(manifest, lines);
    // And the treasurer's own change to another file.
    test::writeTextFile(protokoll, QStringLiteral("<reports/>"));

    ensureReportFiles(dir.startDir());
    EXPECT_EQ(test::readTextFile(standard), shipped);
    EXPECT_EQ(test::readTextFile(protokoll), QStringLiteral("<reports/>"));
    ensureReportFiles(dir.startDir());  // and stays so
    EXPECT_EQ(test::readTextFile(protokoll), QStringLiteral("<reports/>"));
}

// Reads each layout from the embedded resource prefix :/reports/, not from the installed folder.
// Every shipped layout must parse without throwing and hold at least one report.
TEST(ReportFiles, ShippedLayoutsAreWellFormed) {
    test::guiApp();
    for (const QString& name : shippedReportFiles()) {
        SCOPED_TRACE(name.toStdString());
        QFile f(QStringLiteral(":/reports/") + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_NO_THROW({
            const ReportFile file = parseReportFile(f.readAll(), name);
            EXPECT_FALSE(file.reports.empty());
        });
    }
}

// SetUp installs the report files into the association's start directory and stores a name in
// VEREIN. The condition "1 = 1" updates every VEREIN row. The protocol report prints that name as
// its first line.
class ProtocolPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApp();
        ensureReportFiles(a.paths().startDir);
        storage::updateRows(a.db(), QStringLiteral("VEREIN"), {{"Name", QStringLiteral("KGV Am Südhang e.V.")}},
                            QStringLiteral("1 = 1"), {});
    }
    // Both tests write to and read back this one PDF path inside the start directory.
    QString out() const { return QDir(a.paths().startDir).filePath(QStringLiteral("protokoll.pdf")); }
    test::TestAssociation a;
};

TEST_F(ProtocolPrintTest, LinesArePrintedInTheOrderTheyWereWritten) {
    const QStringList lines = {QStringLiteral("Zähler 4711: Ablesung fehlt"), QStringLiteral("Garten 0012: kein Pächter"),
                               QStringLiteral("Summe der Differenzen 12,50 €")};
    storage::RunProtocol protocol(a.db());
    // Clearing first drops any protocol lines already stored, so the printed numbering starts at 1
    // and "Zeilen: 3" counts only the three lines appended here.
    protocol.clear();
    for (const QString& l : lines) protocol.append(l);
    ReportEngine engine(a.paths().reportsDir(), a.ui, a.clock);
    // On failure the engine's messages arrive at the scripted interaction under "error", and the
    // assertion prints them.
    ASSERT_TRUE(engine.writePdf(protocolReport(a.db()), out())) << a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    EXPECT_EQ(test::squeezedLines(test::pdfText(out())),
              (QStringList{"KGV Am Südhang e.V.", "Protokoll", "Nr. Meldung", "1 Zähler 4711: Ablesung fehlt",
                           "2 Garten 0012: kein Pächter", "3 Summe der Differenzen 12,50 €", "Zeilen: 3",
                           "Gedruckt am 01.03.2026 Seite 1 von 1"}));
}

TEST_F(ProtocolPrintTest, CommandLinePrintsPlainReportsAndRefusesWhatIsMissing) {
    storage::RunProtocol(a.db()).append(QStringLiteral("Prüfung ohne Befund"));
    const QString root = a.paths().startDir;
    // --param sets P_Verein, and the report prints that value as its first line in place of the
    // VEREIN name stored by SetUp.
    auto r = test::runCli(root, {"--today", "01.03.2026", "report", "RvP_Protokoll.rav", "RepProtokoll", "--pdf", out(),
                                 "--param", "P_Verein=Verein vom Kommando"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Success is announced on stdout with the output path and the page count.
    EXPECT_EQ(r.out.trimmed(), out() + QStringLiteral(" geschrieben (1 Seite)."));
    const QStringList text = test::squeezedLines(test::pdfText(out()));
    EXPECT_EQ(text.value(0), QStringLiteral("Verein vom Kommando"));
    EXPECT_TRUE(text.contains(QStringLiteral("1 Prüfung ohne Befund")));
    // The PDF is removed so the last run can be checked not to write one.
    QFile::remove(out());

    // Without --param the run fails with exit code 1 even though VEREIN holds a name: the command
    // does not fill P_Verein from the table.
    r = test::runCli(root, {"report", "RvP_Protokoll.rav", "RepProtokoll", "--pdf", out()});
    EXPECT_EQ(r.exitCode, 1);
    // (Qt may add notes of its own about the environment on stderr.)
    EXPECT_TRUE(r.err.split(u'\n').contains(
        QStringLiteral("Fehler: Der Parameter \"P_Verein\" des Berichts \"RepProtokoll\" ist nicht gesetzt.")))
        << r.err.toStdString();
    r = test::runCli(root, {"report", "RvP_Protokoll.rav", "RepGibtEsNicht", "--pdf", out()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Der Bericht \"RepGibtEsNicht\" ist in der Berichtsdatei \"RvP_Protokoll.rav\" nicht vorhanden.")));
    // Leaving out the report name gives exit code 2, apart from the exit code 1 of a named report
    // that cannot run; no PDF is left behind.
    r = test::runCli(root, {"report", "RvP_Protokoll.rav", "--pdf", out()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(QFile::exists(out()));
}

}  // namespace
