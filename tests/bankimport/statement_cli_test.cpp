// The commands of plvx-cli on the day's statement: read, list as JSON, decide, book; a wrong call
// exits 2, a refusal 1 with its German message, and neither changes anything.
#include "statement_books.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace plvx;

namespace {

// Runs the command-line program against the statement association and checks both its exit codes
// and its printed text.
class StatementCli : public test::StatementBooks {
protected:
    void SetUp() override {
        StatementBooks::SetUp();
        // The MT940 statement's batch credit needs the direct-debit file to exist before the
        // statement is read.
        directDebitFile();
    }
    test::CliResult cli(const QStringList& args) {
        // Every call names the association, fixes the day at 10.03.2026 and passes --yes, so each
        // command runs without a prompt; the extra arguments come after these.
        return test::runCli(a.paths().startDir, QStringList{"--verein", a.paths().name, "--today", "10.03.2026", "--yes"} + args);
    }
};

TEST_F(StatementCli, ReadDecideAndBookFromTheCommandLine) {
    const auto read = cli({"bank-statement", "import", test::statementFixture(QStringLiteral("mt940.sta"))});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains(QStringLiteral("Kontoauszug 1 eingelesen: 8 Buchungen auf Bank 1"))) << read.out.toStdString();

    // Options that precede the subcommand, like --json, are accepted in front of it.
    const auto listed = cli({"--json", "bank-statement", "match", "--gruppe", "vorschlag"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(listed.out.toUtf8()).object();
    ASSERT_EQ(json.value("count").toInt(), 2) << listed.out.toStdString();
    // The line number of the first suggestion, taken from the JSON output itself, so the test
    // follows whichever line the matcher proposes.
    const int suggestion = json.value("rows").toArray().at(0).toObject().value("Zeile").toInt();

    // Exit 2 means a malformed call, such as two contradicting options or an option that does not
    // apply; exit 1 means a refusal, whose message starts with "Fehler:".
    struct Call {
        QStringList args;
        int exit;
        const char* err;
    } calls[] = {
        {{"bank-statement", "assign", QString::number(suggestion), "--bestaetigen", "--ablehnen"}, 2, "Aufruf: plvx-cli bank-statement assign"},
        {{"bank-statement", "assign", QString::number(suggestion), "--steuer", "1"}, 2, "Aufruf: plvx-cli bank-statement assign"},
        {{"bank-statement", "assign", "999", "--bestaetigen"}, 1, "Fehler: Die Zeile 999 gibt es nicht."},
        {{"bank-statement", "match", "7"}, 1, "Fehler: Den Kontoauszug 7 gibt es nicht."},
        {{"bank-statement", "import", "fehlt.xml"}, 1, "Fehler: Der Kontoauszug wird nicht eingelesen: Die Datei fehlt.xml ist nicht vorhanden."},
    };
    for (const Call& c : calls) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.err))) << r.err.toStdString();
    }
    // Only after all refused calls does a valid confirmation go through, so the refusals are shown
    // to have left the line open.
    ASSERT_EQ(cli({"bank-statement", "assign", QString::number(suggestion), "--bestaetigen"}).exitCode, 0);
    const auto booked = cli({"bank-statement", "book"});
    ASSERT_EQ(booked.exitCode, 0) << booked.err.toStdString();
    EXPECT_TRUE(booked.out.contains(QStringLiteral("Kontoauszug 1 gebucht:"))) << booked.out.toStdString();
    // Opening the association anew means the remaining amounts below are read from what the
    // command-line runs stored.
    a.reopen();
    // The MT940 batch carried its file's reference, not its transactions: the whole block is booked.
    EXPECT_EQ(restOf(202616), test::eur("0"));
    // 202611 is paid by the line with its structured reference, which needed no decision before
    // booking.
    EXPECT_EQ(restOf(202611), test::eur("0"));
}

}  // namespace
