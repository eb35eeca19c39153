// plvx-cli consumption print … and consumption check …, run as a user runs them.
#include "prints_fixture.h"
#include "support/pdf_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace plvx;

namespace {

// Drives plvx-cli through runCli against a water association holding two 2025 settlements: meter 1
// for person 1 with 78,54 and meter 2 for person 2 with 5,00.
class ConsumptionPrintCli : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApp();
        f.settlement({.znr = 1, .pnr = 1, .rbetrag = "78,54"});
        f.settlement({.znr = 2, .pnr = 2, .rbetrag = "5,00"});
    }
    test::CliResult cli(const QStringList& args) {
        // Every call names the association and fixes today's date at 01.03.2026, so years and
        // headings in the output do not depend on the real clock.
        return test::runCli(f.a.paths().startDir, QStringList{"--verein", f.a.paths().name, "--today", "01.03.2026"} + args);
    }
    QString pdf() const { return f.a.paths().startDir + QStringLiteral("/out.pdf"); }
    test::ConsumptionFixture f{consumption::kindInfo(consumption::MeterKind::Water)};
};

TEST_F(ConsumptionPrintCli, PrintsAndRefusals) {
    // There is one page per settlement, two in all, written to the path given with --pdf.
    auto r = cli({"consumption", "print", "w", "bills", "--year", "2025", "--order", "plz", "--pdf", pdf()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), pdf() + QStringLiteral(" geschrieben (2 Seiten)."));
    const QStringList pages = test::pdfPages(pdf());
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Eva Weiß")));  // postcode 12345 before 99999
    EXPECT_TRUE(test::squeezedLines(pages[0]).contains(QStringLiteral("Rechnungsbetrag 78,54 €")));

    r = cli({"consumption", "print", "w", "readings", "--selection", "kolonie:2", "--order", "garten", "--pdf", pdf()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(test::pdfText(pdf()).contains(QStringLiteral("Kol.: 2 ( Sonnenhang )")));

    // Each refusal must exit with 1, print its message and leave no PDF; the separate file name
    // keeps the PDF written above from hiding a wrongly written one.
    const std::vector<std::pair<QStringList, QString>> refused = {
        {{"bills", "--year", "2024"}, "Es sind keine Abrechnungsdaten vorhanden!"},
        {{"bills", "--year", "2025", "--order", "einzel", "--rnr", "99"}, "Die Abrechnung 99 ist keine Jahresabrechnung des Jahres."},
        {{"readings", "--selection", "kolonie:9"}, "Keine Kolonie ausgewählt."},
        {{"readings", "--selection", "hauptzaehler:H9"}, "Kein Hauptzähler ausgewählt."},
        {{"overview", "--year", "2025"}, "2 Keine Vergleichsdaten vorhanden."},
        {{"settlements", "--year", "2020"}, "Keine Abrechnungsdaten vorhanden."},
    };
    for (const auto& [args, message] : refused) {
        r = cli(QStringList{"consumption", "print", "w"} + args + QStringList{"--pdf", pdf() + "2"});
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(QString(r.out + r.err).contains(message)) << QString(r.out + r.err).toStdString();  // information: stdout
        EXPECT_FALSE(QFile::exists(pdf() + "2"));
    }
    // An unknown kind, print or order is a usage error with exit code 2, unlike the refusals
    // above.
    for (const QStringList& bad : {QStringList{"x", "bills"}, QStringList{"w", "zettel"}, QStringList{"w", "bills", "--order", "datum"}}) {
        r = cli(QStringList{"consumption", "print"} + bad + QStringList{"--pdf", pdf()});
        EXPECT_EQ(r.exitCode, 2) << bad.join(' ').toStdString();
    }
}

TEST_F(ConsumptionPrintCli, ChecksPrintTheirProtocol) {
    auto r = cli({"consumption", "check", "w", "tenants"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Garden 4 has no tenant, so its meter is reported under its sort key.
    EXPECT_TRUE(r.out.contains(QStringLiteral("00000000004 /4   : Kein Pächter zugeordnet")));
    // --json comes before the command; the object carries a count and the protocol lines, the last
    // of them the missing-settlement total.
    r = cli({"--json", "consumption", "check", "s", "settlements"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value("count").toInt(), 0);  // no electricity meters
    EXPECT_EQ(o.value("lines").toArray().last().toString(), QStringLiteral("Fehlende Stromabrechnungen: 0"));
    // "meters" is not a check, so it is a usage error.
    EXPECT_EQ(cli({"consumption", "check", "w", "meters"}).exitCode, 2);
}

}  // namespace
