// plvx-cli garden …, import gardens, colony …, verein …, run as a user runs them.
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace plvx;

namespace {

using Result = test::CliResult;

// Each test gets a fresh temporary start directory, initialised by "--yes init" before the test
// body runs. Every call is pinned to the same date.
class GardenCli : public ::testing::Test {
protected:
    test::TempStartDir dir{QString()};

    void SetUp() override { ASSERT_EQ(cli({"--yes", "init"}).exitCode, 0); }

    Result cli(const QStringList& args) {
        return test::runCli(dir.startDir(), QStringList{"--today", "01.03.2026"} + args);
    }
    // Prepends "--json", expects exit 0 and returns the "rows" array of the top-level object. If
    // the output is not a JSON object, the result is an empty array.
    QJsonArray jsonArray(const QStringList& args) {
        const Result r = cli(QStringList{"--json"} + args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8()).object()["rows"].toArray();
    }
    // Designations are returned in the order the list command gives, which below is not the order
    // they were added.
    QStringList designations() {
        QStringList list;
        for (const auto& g : jsonArray({"garden", "list"})) list << g.toObject().value("GBez").toString();
        return list;
    }
};

TEST_F(GardenCli, AddListAndRefusals) {
    // "12ab" is accepted here but is listed as "12a" further down.
    for (const char* bez : {"7 b", "12ab", "7", "7a"})
        ASSERT_EQ(cli({"garden", "add", "--bez", bez, "--kolonie", "1", "--flaeche", "300"}).exitCode, 0) << bez;
    // German number formats are accepted: "412,5" becomes 412.5 and "1.234,56" is stored as
    // "1234.56". Giving --wohnpauschal and --grundflaeche is expected to set WGBerechnung "p" and
    // GBerechnung "q".
    const Result full = cli({"garden", "add", "--bez", "20", "--kolonie", "2", "--flaeche", "412,5", "--pachtpreis", "3",
                             "--wohnpauschal", "1.234,56", "--grundflaeche", "400"});
    ASSERT_EQ(full.exitCode, 0) << full.err.toStdString();
    EXPECT_EQ(full.out.trimmed(), QStringLiteral("Garten angelegt: Garten Nr. \"20\"."));
    // "7 b" comes after "20", not next to "7", and "12ab" appears shortened.
    EXPECT_EQ(designations(), (QStringList{"7", "7a", "12a", "20", "7 b"}));

    // Position 3 is garden "20", according to the order checked just above.
    const QJsonObject twenty = jsonArray({"garden", "list"}).at(3).toObject();
    EXPECT_EQ(twenty.value("Flaeche").toDouble(), 412.5);
    EXPECT_EQ(twenty.value("Pachtpreis").toInt(), 3);
    EXPECT_EQ(twenty.value("WGBerechnung").toString(), QStringLiteral("p"));
    EXPECT_EQ(twenty.value("Wohnpauschal").toString(), QStringLiteral("1234.56"));
    EXPECT_EQ(twenty.value("GBerechnung").toString(), QStringLiteral("q"));

    // Rule refusals (a duplicate number, a Pachtpreis outside 1 to 4) exit 1. A missing required
    // option exits 2. The count of 5 shows that none of the refused gardens was added.
    Result r = cli({"garden", "add", "--bez", "7", "--kolonie", "1", "--flaeche", "300"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("Fehler: Die Garten Nr. 7 ist bereits vorhanden."));
    r = cli({"garden", "add", "--bez", "8", "--kolonie", "1", "--flaeche", "300", "--pachtpreis", "5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("Fehler: Bitte Pachtpreis 1 bis 4 wählen."));
    EXPECT_EQ(cli({"garden", "add", "--bez", "8", "--kolonie", "1"}).exitCode, 2);
    EXPECT_EQ(designations().size(), 5);

    // Without --yes the question is answered with Cancel.
    EXPECT_EQ(cli({"garden", "delete", "7a"}).exitCode, 1);
    // With --yes the deletion goes through and only "7a" disappears.
    EXPECT_EQ(cli({"--yes", "garden", "delete", "7a"}).exitCode, 0);
    EXPECT_EQ(designations(), (QStringList{"7", "12a", "20", "7 b"}));
}

TEST_F(GardenCli, ImportTakesAllRowsOrNone) {
    const QString bad = dir.path("bad.csv");
    test::writeTextFile(bad, QStringLiteral("GBez;Kolonie;Flaeche;Wohnpauschal\n"
                                            "1;1;300;\n"
                                            "2;1;abc;\n"
                                            "3;1;300;20,00\n"
                                            "1;2;300;\n"));
    Result r = cli({"import", "gardens", bad});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{"Fehler: Die Datei wurde nicht eingelesen; nichts wurde geändert. Fehlerhafte Zeilen:",
                           "Zeile 3: Fläche: 'abc' ist keine gültige Fläche.",
                           "Zeile 5: Die Garten Nr. 1 ist bereits vorhanden."}));
    EXPECT_TRUE(designations().isEmpty());

    // A spreadsheet saved in Windows-1252, with a quoted note holding a semicolon.
    const QString good = dir.path("good.csv");
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These are raw bytes: \xfc is ü in Windows-1252, lines end in CRLF, and the header "gbez" is
    // lower case. The quoted field keeps its semicolon.
    f.write("gbez;Kolonie;Flaeche;Text\r\n1;1;300;\"Laube; Gr\xfc" "nland\"\r\n12b;2;450,5;\r\n");
    f.close();
    r = cli({"import", "gardens", good});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The message names the encoding the import detected.
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("2 Gärten eingelesen (Windows-1252)."));
    const QJsonArray list = jsonArray({"garden", "list"});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).toObject().value("Text").toString(), QStringLiteral("Laube; Grünland"));
    EXPECT_EQ(list.at(1).toObject().value("GNr").toString(), QStringLiteral("12b"));
}

// The areas sum to 1200 + 1300 + 2400 = 4900 against a target of 5000, giving Differenz 100.
// BerDatum is the pinned --today date.
TEST_F(GardenCli, ColonyRecalcGivesTheTargetsDifference) {
    for (const auto& [bez, area] : {std::pair{"1", "1200"}, std::pair{"2", "1300"}, std::pair{"3", "2400"}})
        ASSERT_EQ(cli({"garden", "add", "--bez", bez, "--kolonie", "4", "--flaeche", area}).exitCode, 0);
    ASSERT_EQ(cli({"colony", "set", "4", "--name", "Am Anger", "--soll", "5000"}).exitCode, 0);
    const QJsonArray colonies = jsonArray({"colony", "recalc"});
    ASSERT_EQ(colonies.size(), 1);
    const QJsonObject c = colonies.at(0).toObject();
    EXPECT_EQ(c.value("KolonieNr").toInt(), 4);
    EXPECT_EQ(c.value("Text").toString(), QStringLiteral("Am Anger"));
    EXPECT_EQ(c.value("QMSumme").toDouble(), 4900);
    EXPECT_EQ(c.value("Differenz").toDouble(), 100);
    EXPECT_EQ(c.value("Gaerten").toInt(), 3);
    EXPECT_EQ(c.value("BerDatum").toString(), QStringLiteral("01.03.2026"));
}

// A colony can be added with no garden in it. Adding the same number again and adding number 0
// both exit 1 and leave the list at one colony.
TEST_F(GardenCli, ColonyAddBeforeTheFirstGarden) {
    Result r = cli({"colony", "add", "5", "--name", "Am Bach", "--soll", "1200"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Kolonie 5 angelegt: \"Am Bach\", Soll 1200 qm."));
    const QJsonArray colonies = jsonArray({"colony", "list"});
    ASSERT_EQ(colonies.size(), 1);
    EXPECT_EQ(colonies.at(0).toObject().value("Text").toString(), QStringLiteral("Am Bach"));
    r = cli({"colony", "add", "5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("Fehler: Die Kolonie 5 ist bereits vorhanden."));
    EXPECT_EQ(cli({"colony", "add", "0"}).exitCode, 1);
    EXPECT_EQ(jsonArray({"colony", "list"}).size(), 1);
}

TEST_F(GardenCli, VereinSetChecksLikeTheDialog) {
    // This IBAN differs from the accepted one below only in its last digit, so the check digits
    // fail and the command exits 1.
    Result r = cli({"verein", "set", "Ort=Leipzig", "IBAN=DE89370400440532013001"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(),
              QStringLiteral("Fehler: Die Prüfziffer der IBAN stimmt nicht. Bitte die IBAN noch einmal vergleichen."));
    // An unknown field name is a usage error and exits 2.
    EXPECT_EQ(cli({"verein", "set", "Ortschaft=Leipzig"}).exitCode, 2);

    // The lower-case IBAN is stored in upper case, and "ja" is read as true.
    r = cli({"verein", "set", "Name=KGV Sonnenschein e.V.", "Ort=Leipzig", "IBAN=de89370400440532013000",
             "Jahresrechnungskopf=ja"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Result shown = cli({"--json", "verein", "show"});
    const QJsonObject v = QJsonDocument::fromJson(shown.out.toUtf8()).object();
    EXPECT_EQ(v.value("Name").toString(), QStringLiteral("KGV Sonnenschein e.V."));
    EXPECT_EQ(v.value("Ort").toString(), QStringLiteral("Leipzig"));
    EXPECT_EQ(v.value("IBAN").toString(), QStringLiteral("DE89370400440532013000"));
    EXPECT_TRUE(v.value("Jahresrechnungskopf").toBool());
}

}  // namespace
