// The direct-debit file of a real invoice run, as a treasurer makes it from the command line on a
// generated association: valid for xmllint, holding exactly the invoices of the direct-debit payers
// with their amounts; booked as one collective payment, the books agree with `ledger`.
#include "bookkeeping/ledger_support.h"
#include "storage/database.h"
#include "support/collection_fixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

using namespace plvx;

namespace {

// "120.5" → 12050 cents, read by hand from the file's text.
qint64 centsOfText(const QString& text) {
    const QStringList parts = text.split(u'.');
    const QString frac = parts.size() > 1 ? QString(parts[1] + QStringLiteral("00")).left(2) : QStringLiteral("00");
    return parts[0].toLongLong() * 100 + frac.toLongLong();
}

TEST(SepaInvoiceCycle, DirectDebitFileOfTheInvoiceRunIsValidCompleteAndBooksBalanced) {
    test::TempStartDir dir{QString()};
    const AssociationPaths paths{dir.startDir(), QStringLiteral("Verein")};
    auto cli = [&](const QStringList& args) { return test::cli(paths, args); };
    ASSERT_EQ(cli({"--yes", "demo", "--members", "40", "--seed", "3", "--stammdaten"}).exitCode, 0);
    test::CliResult r = cli({"invoices", "create", "--date", "15.03.2026"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = cli({"sepa", "bankcheck"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    r = cli({"sepa", "create", "L", "--due", "20.03.2026"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();

    const QString file = QDir(paths.exchangeDir()).filePath(QStringLiteral("SEPA0000001L.XML"));
    EXPECT_EQ(test::xmllintProblems(file, true), QString());
    const QString xml = test::readTextFile(file);

    // What the file must hold, asked of the tables directly.
    auto db = storage::Database::open(paths.databaseFile());
    QSet<QString> expected;
    qint64 expectedCents = 0;
    for (const auto& row : db->select(QStringLiteral(
             "SELECT j.Rechnungsnr, j.Rechnungsbetrag FROM JAHRESRECHNUNG j JOIN PERSON p ON p.PNr = j.PNr"
             " WHERE j.Rechnungsjahr = '2026' AND j.Rechnungsbetrag > 0 AND p.Zahlungsartschluessel = 'l'"
             " AND p.Geloescht = 0"))) {
        expected << row.text("Rechnungsnr");
        expectedCents += row.integer("Rechnungsbetrag") / 100;
    }
    ASSERT_GE(expected.size(), 5);
    QSet<QString> written;
    for (const auto& m : QRegularExpression(QStringLiteral("<EndToEndId>(\\d+)</EndToEndId>")).globalMatch(xml)) written << m.captured(1);
    EXPECT_EQ(written, expected);
    qint64 writtenCents = 0;
    for (const auto& m : QRegularExpression(QStringLiteral("<InstdAmt Ccy=\"EUR\">([0-9.]+)</InstdAmt>")).globalMatch(xml))
        writtenCents += centsOfText(m.captured(1));
    EXPECT_EQ(writtenCents, expectedCents);
    EXPECT_TRUE(xml.contains(QStringLiteral("<NbOfTxs>%1</NbOfTxs>").arg(expected.size())));
    // every payer starts with a first collection in the association's first year
    EXPECT_FALSE(xml.contains(QStringLiteral("<SeqTp>RCUR</SeqTp>")));

    // booked as one collective payment: the collected invoices are settled and the receivables
    // account is what ledger finds, equal to what is still open
    ASSERT_EQ(cli({"payment-accounts", "default"}).exitCode, 0);
    r = cli({"payment", "collective", "book", "L", "--konto", "bank1", "--date", "25.03.2026"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM JAHRESRECHNUNG WHERE Restbetrag <> 0 AND Rechnungsnr IN"
                                        " (SELECT JRNr FROM ZAHLUNGSPOSTEN)"))
                  .toInt(),
              0);
    const QString journal = dir.path(QStringLiteral("journal.ledger"));
    ASSERT_EQ(cli({"journal", "export", "--year", "2026", "--ledger", journal}).exitCode, 0);
    const QMap<int, qint64> ledger = test::ledgerBalances(journal);
    const qint64 open = db->scalar(QStringLiteral("SELECT COALESCE(SUM(Restbetrag), 0) FROM JAHRESRECHNUNG")).toLongLong() / 100;
    EXPECT_EQ(ledger.value(1401), open);
    EXPECT_EQ(ledger.value(1200), expectedCents);

    // a booked file stays until its collective payment is reversed
    r = cli({"sepa", "takeback", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("bereits als Sammelzahlung gebucht"))) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(file));
}

}  // namespace
