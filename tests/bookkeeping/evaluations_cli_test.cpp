// The evaluation and closing commands as the treasurer types them, and every printout of the
// books read back from its PDF.
#include "bookkeeping/opening_balances.h"
#include "bookkeeping/posting_rule.h"
#include "books_fixture.h"
#include "ledger_support.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"
#include "support/pdf_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sqlite3.h>

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

class EvaluationCommands : public test::Books {
protected:
    // The books are built for 15 April 2026, and cli() passes the same date string to every
    // command, so the fixture and the commands agree on the day.
    EvaluationCommands() : Books(QDate(2026, 4, 15)) {}

    // Each test starts from the books saleYear() leaves behind. The figures asserted below, such
    // as the 619,00 on 1200 and the Sommerfest voucher, come from those bookings.
    void SetUp() override { saleYear(); }
    // Every command runs against the fixture's paths with the fixed date "15.04.2026".
    test::CliResult cli(const QStringList& args) { return test::cli(a.paths(), args, "15.04.2026"); }
    // Each printout name becomes one file in the start directory. A later print under the same
    // name overwrites it, so cases that must be told apart use different names.
    QString pdf(const QString& name) { return a.paths().startDir + '/' + name + ".pdf"; }
    // Appends --pdf to the arguments and expects exit code 0. It then returns the PDF text as
    // lines from test::squeezedLines. The check is EXPECT rather than ASSERT, so a failed run is
    // still read back and shows up as a second failure.
    QStringList printed(const QStringList& args, const QString& name) {
        const test::CliResult r = cli(args + QStringList{"--pdf", pdf(name)});
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return test::squeezedLines(test::pdfText(pdf(name)));
    }
};

TEST_F(EvaluationCommands, SheetsJournalAndStatementsFromTheCommandLine) {
    // --yes answers the command's question in advance, so the run can finish without input.
    QStringList text = printed({"--yes", "account-sheets", "create"}, "sheets");
    EXPECT_TRUE(text.contains("Konto 1200 Bank Kontenblatt 2026001")) << text.join('\n').toStdString();
    EXPECT_TRUE(text.filter("Sommerfest").filter("119,00").size() == 1) << text.join('\n').toStdString();
    // The anchored pattern matches only a line that is exactly the balance line, not any line that
    // merely contains 619,00.
    EXPECT_TRUE(text.filter(QRegularExpression("^Saldo 619,00 €$")).size() == 1) << text.join('\n').toStdString();

    // In JSON form the sheet can be checked field by field. Account 4000 must have exactly one
    // sheet, numbered 2026001, whose first row has 100.00 on the credit side.
    test::CliResult r = cli({"--json", "account-sheet", "show", "4000"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray sheets = QJsonDocument::fromJson(r.out.toUtf8()).object()["rows"].toArray();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].toObject()["KBNr"].toInt(), 2026001);
    EXPECT_EQ(sheets[0].toObject()["Zeilen"].toArray()[0].toObject()["UmsatzHaben"].toString(), QStringLiteral("100.00"));
    // An account number that has no sheet makes show fail with exit code 1.
    EXPECT_EQ(cli({"account-sheet", "show", "4711"}).exitCode, 1);

    text = printed({"journal", "create"}, "journal");
    EXPECT_TRUE(text.contains("Journal")) << text.join('\n').toStdString();
    EXPECT_TRUE(text.filter("Sommerfest").filter("1200 4000").size() == 1) << text.join('\n').toStdString();
    // A second run finds nothing left to journal and fails with exit code 1 and the "no new
    // bookings" message.
    r = cli({"journal", "create"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString(r.out + r.err).contains("Keine neuen Buchungen vorhanden!")) << r.out.toStdString();

    // Only its stderr is used; it is kept in statement and compared with the check's warnings at
    // the end.
    r = cli({"--json", "statement", "bilanz", "--year", "2026"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    text = printed({"statement", "guv", "--year", "2026"}, "guv");
    EXPECT_TRUE(text.contains("Gewinn- und Verlustrechnung 2026")) << text.join('\n').toStdString();
    const test::CliResult statement = r;
    // --check writes its report to stdout, starting with the structure heading. Each line
    // beginning "Warnung" must also be among the messages the earlier statement run wrote to
    // stderr. ASSERT_FALSE makes sure at least one warning is compared.
    r = cli({"statement", "bilanz", "--check"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("Prüfung: Bilanzaufbau\n")) << r.out.toStdString();
    // the statement came with the check's warnings
    const QStringList warnings = r.out.split('\n').filter(QRegularExpression("^Warnung ?:"));
    ASSERT_FALSE(warnings.isEmpty());
    for (const QString& w : warnings) EXPECT_TRUE(statement.err.contains(w)) << w.toStdString();
}

// The sheets and the journal are recorded only together with their whole printout.
TEST_F(EvaluationCommands, APrintoutThatCannotBeWrittenRecordsNothing) {
    // /dev/full can be opened, but every write to it fails, so the PDF cannot be finished after
    // the command has done its work. Systems without this device skip the test.
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const QStringList& args : {QStringList{"--yes", "account-sheets", "create"}, QStringList{"journal", "create"}}) {
        const test::CliResult r = cli(args + QStringList{"--pdf", "/dev/full"});
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString() << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("Die Datei \"/dev/full\" kann nicht geschrieben werden")) << r.err.toStdString();
        // A failed write must not also report the file as written.
        EXPECT_FALSE(r.out.contains("geschrieben")) << r.out.toStdString();
    }
    // Neither failed run may leave a sheet or journal row behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JOURNAL"), 0);
    // the next try with a good target makes them
    EXPECT_TRUE(printed({"--yes", "account-sheets", "create"}, "sheets").contains("Konto 1200 Bank Kontenblatt 2026001"));
    // Journal create succeeds now, which shows the failed run left its bookings unjournaled.
    EXPECT_FALSE(printed({"journal", "create"}, "journal").isEmpty());
    // One run makes exactly one journal row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JOURNAL"), 1);
}

// The printout goes into place before the run commits; a run whose commit fails (another
// program still reads the database) takes it back and leaves the file it replaced as it was.
TEST_F(EvaluationCommands, APrintoutWhoseRunDoesNotCommitLeavesTheOldFile) {
    for (const QStringList& args : {QStringList{"--yes", "account-sheets", "create"}, QStringList{"journal", "create"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const QString target = pdf(QStringLiteral("alt"));
        // A file from an earlier run sits at the target, so the test can tell whether the command
        // replaced it.
        test::writeTextFile(target, QStringLiteral("die Ausgabe von gestern"));
        // The test's own connection opens a transaction and reads, which takes a shared lock. The
        // command's commit runs while this lock is still held, and the run ends with the busy
        // message.
        ASSERT_EQ(sqlite3_exec(a.db().sqliteHandle(), "BEGIN DEFERRED; SELECT COUNT(*) FROM KONTO;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        const test::CliResult r = cli(args + QStringList{"--pdf", target});
        // The lock is released only after the command has returned, so it spans the whole run.
        ASSERT_EQ(sqlite3_exec(a.db().sqliteHandle(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(storage::kDatabaseBusy))) << r.err.toStdString();
        EXPECT_EQ(test::readTextFile(target), QStringLiteral("die Ausgabe von gestern"));
        // filter matches substrings and the listing includes hidden files. Any leftover whose name
        // contains alt.pdf would therefore make this list longer than the one restored file.
        EXPECT_EQ(QDir(a.paths().startDir).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("alt.pdf")),
                  QStringList{"alt.pdf"});
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JOURNAL"), 0);
}

TEST_F(EvaluationCommands, EveryPrintoutOfTheBooksWithItsTitle) {
    // Invoice 20267 still has 30 of its 80 open; invoice 20268 is paid down to 0. Between them
    // they feed jr-offen, jr-bezahlt and open-invoices below.
    storage::insertRow(a.db(), "JAHRESRECHNUNG",
                       {{"Rechnungsnr", 20267}, {"PNr", 7}, {"Rechnungsdatum", "01.03.2026"}, {"Rechnungsjahr", "2026"},
                        {"Rechnungsbetrag", storage::mv(eur("80"))}, {"Sollstellung", true},
                        {"Restbetrag", storage::mv(eur("30"))}, {"Gedruckt", true}, {"Bezeichnung", "Meier, Garten 7"}});
    storage::insertRow(a.db(), "JAHRESRECHNUNG",
                       {{"Rechnungsnr", 20268}, {"PNr", 8}, {"Rechnungsdatum", "01.03.2026"}, {"Rechnungsjahr", "2026"},
                        {"Rechnungsbetrag", storage::mv(eur("60"))}, {"Sollstellung", true},
                        {"Restbetrag", storage::mv(eur("0"))}, {"Gedruckt", true}, {"Bezeichnung", "Schulz, Garten 8"}});
    // report is the name given to print buch, title must appear as a whole line, and figure must
    // occur inside at least one line.
    const struct {
        const char* report;
        const char* title;
        const char* figure;
    } cases[] = {
        {"kontenrahmen", "Kontenrahmen", "1200"},
        {"kontenplan", "Kontenplan 2026", "619,00"},
        {"konto", "Aktuelle Kontenstände 2026", "500,00"},
        {"guv-aufbau", "Aufbau der Einnahmen-Ausgaben-Überschussrechnung", "Einnahmen"},
        {"guv-zeilen", "Aufbau der Einnahmen-Ausgaben-Überschussrechnung Kontenzuordnung", "2100"},
        {"bilanz-aufbau", "Aufbau der Bilanz", "Kasse"},
        {"bilanz-konten", "Aufbau der Bilanz Kontenzuordnung 2026", "1200"},
        {"jr-offen", "Offene Jahresrechnungen 2026", "Meier, Garten 7"},
        {"jr-bezahlt", "Bezahlte Jahresrechnungen 2026", "Schulz, Garten 8"},
    };
    for (const auto& c : cases) {
        // The report name doubles as the PDF name, so each case writes its own file.
        const QStringList text = printed({"print", "buch", c.report, "--year", "2026"}, c.report);
        // QStringList::contains compares whole lines, so the title must stand on a line of its
        // own.
        EXPECT_TRUE(text.contains(c.title)) << c.report << "\n" << text.join('\n').toStdString();
        EXPECT_TRUE(text.filter(c.figure).size() >= 1) << c.report << "\n" << text.join('\n').toStdString();
    }
    const QStringList offen = printed({"print", "buch", "jr-offen", "--year", "2026"}, "offen");
    // The fully paid invoice must not appear among the open ones.
    EXPECT_TRUE(offen.filter("Schulz").isEmpty());
    // An unknown report name is a usage error with exit code 2, not the exit code 1 of a failed
    // run.
    EXPECT_EQ(cli({"print", "buch", "nichts", "--pdf", pdf("x")}).exitCode, 2);

    test::CliResult r = cli({"--json", "open-invoices", "--year", "2026"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray open = QJsonDocument::fromJson(r.out.toUtf8()).object()["rows"].toArray();
    ASSERT_EQ(open.size(), 1);
    // Only 20267 is open, and its remaining amount comes back as plain text with a dot.
    EXPECT_EQ(open[0].toObject()["Restbetrag"].toString(), QStringLiteral("30.00"));
    r = cli({"open-invoices", "--year", "2026"});
    EXPECT_TRUE(r.out.contains("Anzahl offener Rechnungen: 1\nSumme: 30,00 €")) << r.out.toStdString();
    r = cli({"open-invoices", "--year", "2026", "--order", "name", "--reminder-file", pdf("m")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The reminder file is read as raw bytes. It must hold exactly one CRLF-terminated line for
    // Meier with the date, the 80,00 invoice amount and the 30,00 remainder, each amount followed
    // by a space.
    EXPECT_EQ(test::fileBytes(pdf("m")).count("Meier, Garten 7;01.03.2026;80,00 ;30,00 ;\r\n"), 1);
    // A reminder file inside the data directory is refused with exit code 1.
    EXPECT_EQ(cli({"open-invoices", "--reminder-file", a.paths().dataDir() + "/m.txt"}).exitCode, 1);
}

TEST_F(EvaluationCommands, StatementHeadingsNameTheAssociationAndFollowTheClosingMethod) {
    // The quotation marks check that the name is printed exactly as stored.
    const QString verein = QStringLiteral("Kleingärtnerverein \"Gartenfreunde Nord\" e.V.");
    a.db().exec("UPDATE VEREIN SET Name = ?", {verein});
    const struct {
        const char* method;
        const char* bilanz;
        const char* guv;
    } cases[] = {{"b", "Bilanz 2026", "Gewinn- und Verlustrechnung 2026"},
                 {"e", "Vermögensübersicht 2026", "Kassenbericht - EÜR 2026"}};
    for (const auto& c : cases) {
        // Abschlusstyp is switched for 2026 before each pair of printouts; "b" and "e" lead to
        // different titles.
        a.db().exec("UPDATE ABSCHLUSSSTEUERUNG SET Abschlusstyp = ? WHERE Jahr = 2026", {c.method});
        QStringList text = printed({"print", "buch", "bilanz", "--year", "2026"}, "bilanz");
        // The first line is the association name, and the second is the title that matches the
        // closing method.
        EXPECT_EQ(text.mid(0, 2), (QStringList{verein, c.bilanz})) << text.join('\n').toStdString();
        text = printed({"print", "buch", "guv", "--year", "2026"}, "guv");
        EXPECT_EQ(text.mid(0, 2), (QStringList{verein, c.guv})) << text.join('\n').toStdString();
    }
    const test::CliResult r = cli({"statement", "bilanz", "--proposal"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The pattern requires the 1200 line to show its group in both forms and a balance of 619,00
    // on the debit side.
    EXPECT_TRUE(r.out.contains(QRegularExpression("\n1200 +Bank +AKTIVA  \\(AKTIVA\\) Saldo: 619,00 € Soll\n")))
        << r.out.toStdString();
}

TEST_F(EvaluationCommands, ClosingAndReopeningTheYear) {
    // The calendar year is set to 2027 and Jahresabschluss to 2026. From this state, close
    // succeeds and reports 2027 as the open year.
    a.db().exec("UPDATE PROGRAMMSTATUS SET Kalenderjahr = 2027, Jahresabschluss = 2026");
    test::CliResult r = cli({"year-end", "close"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Offenes Buchhaltungsjahr: 2027"));
    // Run again right away, close is refused with the message that closing is only possible once
    // the calendar year is over.
    r = cli({"year-end", "close"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString(r.out + r.err).contains("Der Jahresabschluss ist erst nach Ablauf des Kalenderjahres möglich!"));
    // --no declines the question, so reopen fails. --yes reopens, and a second reopen fails as
    // already done.
    EXPECT_EQ(cli({"--no", "year-end", "reopen"}).exitCode, 1);
    EXPECT_EQ(cli({"--yes", "year-end", "reopen"}).exitCode, 0);
    r = cli({"--yes", "year-end", "reopen"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString(r.out + r.err).contains("Der Jahresabschluss ist bereits zurückgenommen!"));
}

}  // namespace
