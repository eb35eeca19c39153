// The invoice cycle of a generated association as a treasurer runs it from the command line,
// checked from outside: `ledger` on the exported journal must find every KONTO balance, and the
// receivables must equal both the invoice totals and the sum of the bookkeeping lines.
#include "bookkeeping/accounts.h"
#include "bookkeeping/ledger_support.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace plvx;

namespace {

qint64 cents(Money m) { return m.roundedToCents().units() / 100; }

TEST(InvoiceBooks, TheRunOnTheDemoAssociationAgreesWithLedgerAndTakesBackWhole) {
    test::TempStartDir dir{QString()};
    const AssociationPaths paths{dir.startDir(), QStringLiteral("Verein")};
    auto cli = [&](const QStringList& args) { return test::cli(paths, args); };
    ASSERT_EQ(cli({"--yes", "demo", "--members", "80", "--seed", "3"}).exitCode, 0);
    auto db = storage::Database::open(paths.databaseFile());
    auto konto = [&] {
        QStringList rows;
        for (const auto& r : db->select("SELECT * FROM KONTO ORDER BY IKNr")) {
            QStringList cells;
            for (int i = 0; i < r.columnCount(); ++i)
                cells << r.value(i).toString();
            rows << cells.join(u'|');
        }
        return rows;
    };
    const QStringList before = konto();

    test::CliResult r = cli({"invoices", "create", "--date", "15.03.2026"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Jahresrechnungen für 2026 erstellt und sollgestellt, Summe")) << r.out.toStdString();

    // the books against ledger, account by account
    const QString journal = dir.path("journal.ledger");
    ASSERT_EQ(cli({"journal", "export", "--year", "2026", "--ledger", journal}).exitCode, 0);
    const QMap<int, qint64> ledger = test::ledgerBalances(journal);
    int moved = 0;
    for (const bookkeeping::Account& a : bookkeeping::accountsOfYear(*db, 2026)) {
        EXPECT_EQ(ledger.value(a.KNr), cents(a.Soll) - cents(a.Haben)) << a.KNr;
        moved += !a.Soll.isZero() || !a.Haben.isZero();
    }
    EXPECT_GE(moved, 6);
    // Σ invoice totals = receivables balance = Σ lines
    const Money totals = Money::fromUnits(db->scalar("SELECT sum(Rechnungsbetrag) FROM JAHRESRECHNUNG").toLongLong());
    const Money lines = Money::fromUnits(db->scalar("SELECT sum(Betrag) FROM RECHNUNGSDETAIL").toLongLong());
    const auto receivables = bookkeeping::accountByNumber(*db, 2026, 1401);
    ASSERT_TRUE(receivables.has_value());
    EXPECT_GT(totals, Money());
    EXPECT_EQ(receivables->Stand, totals);
    EXPECT_EQ(lines, totals);
    EXPECT_EQ(ledger.value(1401), cents(totals));

    // the list and one invoice as the commands show them
    r = cli({"--json", "invoices", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject list = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const int count = db->scalar("SELECT count(*) FROM JAHRESRECHNUNG").toInt();
    EXPECT_EQ(list["count"].toInt(), count);
    ASSERT_EQ(list["rows"].toArray().size(), count);
    const QJsonObject first = list["rows"].toArray().first().toObject();
    EXPECT_TRUE(first["Sollstellung"].toBool());
    const QString rnr = QString::number(first["Rechnungsnr"].toInteger());
    r = cli({"--json", "invoices", "show", rnr});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject shown = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // JSON amounts carry a decimal point
    auto amount = [](const QJsonValue& v) { return Money::parse(v.toString().replace(u'.', u',')).value(); };
    Money sum;
    for (const auto& l : shown["RECHNUNGSDETAIL"].toArray()) sum += amount(l.toObject()["Betrag"]);
    EXPECT_EQ(sum, amount(shown["JAHRESRECHNUNG"].toObject()["Rechnungsbetrag"]));

    // refusals: a second run, closing in the billing year's own calendar year after a take-back
    r = cli({"invoices", "create", "--date", "15.03.2026"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Fehler: Jahresrechnungen bereits erstellt")) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("bereits erstellt"));
    r = cli({"invoices", "items"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Fehler: Jahresrechnungen bereits erstellt")) << r.err.toStdString();
    r = cli({"invoices", "show", "999"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Die Jahresrechnung 999 ist nicht vorhanden.")) << r.err.toStdString();

    // the take-back leaves the books as they were
    r = cli({"--yes", "invoices", "takeback"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(konto(), before);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM BUCHUNG").toInt(), 0);
    r = cli({"--yes", "invoices", "takeback"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Für 2026 wurden keine Jahresrechnungen erstellt!")) << r.err.toStdString();

    // created again and closed: the billing year moves on
    ASSERT_EQ(cli({"invoices", "create", "--date", "15.03.2026"}).exitCode, 0);
    r = cli({"--yes", "billing", "close"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(db->scalar("SELECT Jahresrechnung FROM PROGRAMMSTATUS").toInt(), 2027);
    EXPECT_EQ(db->scalar("SELECT JErstellung FROM PROGRAMMSTATUS").toInt(), 2026);
    r = cli({"--yes", "billing", "close"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Der Abschluss ist erst im nächsten Jahr möglich.")) << r.err.toStdString();
}

}  // namespace
