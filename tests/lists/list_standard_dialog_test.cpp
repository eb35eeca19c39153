// The standard-list dialog and plvx-cli's `list`: both run the same steps; the dialog hands the
// same request to preview and printer.
#include "lists/ui/list_standard_dialog.h"
#include "support/pdf_support.h"
#include "reports/report_files.h"
#include "storage/row_writer.h"
#include "support/test_support.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>

using namespace plvx;
using namespace plvx::lists;
using storage::insertRow;

namespace {

// Weiß leases garden 0004 and Adam leases 0012, so sorting by garden reverses the name order.
class ListStandardDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApp();
        // The report files are placed in the association's start folder, where the lists and the
        // command line look for them.
        reports::ensureReportFiles(a.paths().startDir);
        insertRow(a.db(), QStringLiteral("KOLONIE"), {{"KolonieNr", 3}, {"Text", "Am Wasser"}});
        insertRow(a.db(), QStringLiteral("PERSON"),
                  {{"PNr", 1}, {"Name", "Weiß"}, {"Vorname", "Eva"}, {"Beitragsschluessel", "a"}, {"Mitglied", true}, {"Geloescht", false}});
        insertRow(a.db(), QStringLiteral("PERSON"),
                  {{"PNr", 2}, {"Name", "Adam"}, {"Vorname", "Udo"}, {"Beitragsschluessel", "a"}, {"Mitglied", true}, {"Geloescht", false}});
        insertRow(a.db(), QStringLiteral("GARTEN"), {{"GNr", "0012"}, {"GBez", "12"}, {"Kolonie", 3}});
        insertRow(a.db(), QStringLiteral("GARTEN"), {{"GNr", "0004"}, {"GBez", "4"}, {"Kolonie", 3}});
        insertRow(a.db(), QStringLiteral("PAECHTER"), {{"MNr", 1}, {"GNr", "0004"}});
        insertRow(a.db(), QStringLiteral("PAECHTER"), {{"MNr", 2}, {"GNr", "0012"}});
    }
    test::TestAssociation a;
};

// A new dialog has no output chosen (checkedId -1), selection "Gesamt" and order by name. It
// offers twelve outputs, with 10 and 11 enabled.
TEST_F(ListStandardDialogTest, OpensWithTheGivenChoices) {
    AppContext app = a.app();
    ui::TFListStandard dialog(app);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Standardlisten"));
    EXPECT_EQ(dialog.ausgabe()->checkedId(), -1);
    EXPECT_EQ(dialog.datenauswahl()->checkedButton()->text(), QStringLiteral("Gesamt"));
    EXPECT_EQ(dialog.sortierung()->checkedButton()->text(), QStringLiteral("Name, Vorname"));
    EXPECT_EQ(dialog.ausgabe()->buttons().size(), 12);
    EXPECT_TRUE(dialog.ausgabe()->button(10)->isEnabled());
    EXPECT_TRUE(dialog.ausgabe()->button(11)->isEnabled());
    EXPECT_EQ(dialog.drucken()->text(), QStringLiteral("Drucken"));

    bool shown = false;
    dialog.showPreview = [&](const reports::ReportRequest&) { shown = true; };
    // Without an output, "Vorschau" only informs and never reaches the preview.
    dialog.vorschau()->click();
    EXPECT_FALSE(shown);
    EXPECT_EQ(a.ui.texts(QStringLiteral("information")), QStringList{"Bitte Ausgabe festlegen!"});
}

TEST_F(ListStandardDialogTest, PreviewAndPrintGetTheSameList) {
    AppContext app = a.app();
    ui::TFListStandard dialog(app);
    std::vector<reports::ReportRequest> previewed, printed;
    // Choosing colony 3 here stands in for asking the user.
    dialog.chooseColony = []() { return std::optional<int>(3); };
    dialog.showPreview = [&](const reports::ReportRequest& r) { previewed.push_back(r); };
    dialog.sendToPrinter = [&](const reports::ReportRequest& r) { printed.push_back(r); };
    dialog.ausgabe()->button(int(ListOutput::Adressen))->click();
    dialog.datenauswahl()->button(int(ListSelection::Kolonie))->click();
    dialog.sortierung()->button(int(ListOrder::Gartennummer))->click();
    dialog.vorschau()->click();
    dialog.drucken()->click();
    // Each button produces exactly one request, and both requests carry the same report and
    // heading.
    ASSERT_EQ(previewed.size(), 1u);
    ASSERT_EQ(printed.size(), 1u);
    for (const auto* r : {&previewed[0], &printed[0]}) {
        EXPECT_EQ(r->report, QStringLiteral("RepAdressen"));
        // The heading holds two spaces between the colony's number and its text.
        EXPECT_EQ(r->parameter(QStringLiteral("P_Ueberschrift")), QStringLiteral("Adressen Kolonie 3  Am Wasser"));
    }
    // Garden 0004 (Weiß) before 0012 (Adam).
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT group_concat(Name, ',') FROM (SELECT Name FROM PERSON WHERE RNr > 0 ORDER BY RNr)")).toString(),
              QStringLiteral("Weiß,Adam"));

    // With no annual bills, the Hebeliste only informs and the preview count stays at one.
    dialog.ausgabe()->button(int(ListOutput::Hebeliste))->click();
    dialog.vorschau()->click();
    EXPECT_EQ(previewed.size(), 1u);
    EXPECT_EQ(a.ui.texts(QStringLiteral("information")), QStringList{"Keine Jahresrechnungen vorhanden!"});
}

TEST_F(ListStandardDialogTest, CommandLineRunsTheSameSteps) {
    const QString root = a.paths().startDir;
    const QString pdf = QDir(root).filePath(QStringLiteral("liste.pdf"));
    // "--today" fixes the date. "kolonie:3" and "garten" match the dialog's selection and order.
    auto r = test::runCli(root, {"--today", "01.03.2026", "list", "adressen", "--selection", "kolonie:3", "--order", "garten",
                                 "--pdf", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The heading comes out with one space where the request had two.
    const QStringList lines = test::squeezedLines(test::pdfText(pdf));
    // (the association has no name yet: the heading comes first)
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"Adressen Kolonie 3 Am Wasser", "Nr. Name, Vorname Anschrift PLZ Ort Kol. Garten",
                                            "Weiß, Eva 3 4", "Adam, Udo 3 12"}));

    // A refused list exits with 1, prints the dialog's message after "Fehler:", and writes no PDF.
    r = test::runCli(root, {"list", "hebeliste", "--pdf", QDir(root).filePath(QStringLiteral("h.pdf"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Fehler: Keine Jahresrechnungen vorhanden!")));
    EXPECT_FALSE(QFile::exists(QDir(root).filePath(QStringLiteral("h.pdf"))));
    r = test::runCli(root, {"list", "adressen", "--selection", "kolonie:9", "--pdf", pdf + "2"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Fehler: Kolonie nicht vorhanden!")));
    // A selection the command line does not know exits with 2, unlike the refusals above.
    r = test::runCli(root, {"list", "adressen", "--selection", "jeder", "--pdf", pdf});
    EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
