// plvx-cli invoice-texts: the text blocks and community-work texts of the billing year, checked
// as the invoice-text dialog checks them.
#include "billing/invoice_texts.h"
#include "billing_fixture.h"

using namespace plvx;
using namespace plvx::billing;

namespace {

// Fixture for the invoice-texts command: each call runs the command line on the fixture's
// association, with 01.03.2026 passed as the date, and blocks are read back from the database for
// the fixture's year.
class InvoiceTextsCli : public test::BillingTest {
protected:
    test::CliResult cli(const QStringList& args) {
        return test::runCliOn(assoc, "01.03.2026", args);
    }
    // Returns the stored lines of the block with the given code, or an empty list when the year
    // has none, so at() on a missing code would fail the test.
    QStringList lines(const QString& code) {
        for (const TextBlock& b : textBlocks(db, year))
            if (b.Kennzeichen == code) return b.lines;
        return {};
    }
};

TEST_F(InvoiceTextsCli, BlocksFromAFileOrALineWithinTheDialogsLimits) {
    test::TempStartDir files{QString()};
    const QString file = files.path("unterzeichner.txt");
    // The file mixes CRLF and LF endings and holds a blank line; each line becomes one block line,
    // and the blank one is kept as an empty line.
    test::writeTextFile(file, "Mit freundlichen Grüßen\r\n\r\nDer Vorstand\n");
    auto r = cli({"invoice-texts", "set", "z", "--file", file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(lines("z").mid(0, 4), (QStringList{"Mit freundlichen Grüßen", "", "Der Vorstand", ""}));
    // --zeile counts from 1, so this replaces only the second line and leaves the lines around it
    // as they were.
    ASSERT_EQ(cli({"invoice-texts", "set", "z", "--zeile", "2", "--text", "i. A."}).exitCode, 0);
    EXPECT_EQ(lines("z").mid(0, 3), (QStringList{"Mit freundlichen Grüßen", "i. A.", "Der Vorstand"}));

    // Too long a line, too many lines: refused, the block stays.
    test::writeTextFile(file, QString("Zeile\n").repeated(11));
    // Each refused call is paired with a fragment of its error text: 81 characters is one over the
    // 80 allowed, 11 lines is one over the 10 allowed, and the third file does not exist.
    const std::pair<QStringList, QString> refused[] = {
        {{"invoice-texts", "set", "z", "--zeile", "1", "--text", QString(81, u'x')},
         "Fehler: Zeile 1 hat 81 Zeichen; eine Zeile des Rechnungstextes hat höchstens 80."},
        {{"invoice-texts", "set", "z", "--file", file}, "Fehler: Ein Textblock hat höchstens 10 Zeilen, nicht 11."},
        {{"invoice-texts", "set", "z", "--file", files.path("fehlt.txt")}, "kann nicht gelesen werden"},
    };
    for (const auto& [call, message] : refused) {
        SCOPED_TRACE(call.join(u' ').toStdString());
        r = cli(call);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
        // The second line set earlier is still there, so a refused call leaves the whole block
        // unchanged.
        EXPECT_EQ(lines("z").at(1), "i. A.");
    }
    // An unknown block code and a line number past the tenth exit with 2, not with the 1 that
    // refused content gets.
    EXPECT_EQ(cli({"invoice-texts", "set", "x", "--zeile", "1", "--text", "y"}).exitCode, 2);
    EXPECT_EQ(cli({"invoice-texts", "set", "z", "--zeile", "11", "--text", "y"}).exitCode, 2);

    // A text made only of a space counts as empty.
    r = cli({"invoice-texts", "work", "--text", " "});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Bitte geben Sie einen Rechnungstext für Gemeinschaftsarbeit ein!")) << r.err.toStdString();
    ASSERT_EQ(cli({"invoice-texts", "work", "--text", "Nicht geleistete Stunden"}).exitCode, 0);
    EXPECT_EQ(loadWorkTexts(db).TextGemArbeit, "Nicht geleistete Stunden");

    // Once the year's invoices exist the texts stay as they were printed.
    enterDisplayMode();
    // In display mode the change exits with 1 and the first line keeps its printed wording.
    EXPECT_EQ(cli({"invoice-texts", "set", "z", "--zeile", "1", "--text", "Neu"}).exitCode, 1);
    EXPECT_EQ(lines("z").at(0), "Mit freundlichen Grüßen");
}

}  // namespace
