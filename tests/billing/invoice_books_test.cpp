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
    ASSERT_EQ(cli({"--yes", "demo", "--members", "80", "--seed", "3", "--stammdaten"}).exitCode, 0);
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

// At the command line nobody answers a question: "Nein" or no answer at all cancels the run, and
// the invoice date asked for after it is no answer either (before, the run took today and created
// and posted everything). On the demo every invoice has a payment type, the partners' own
// invoices too, and a payment asks before it books, as the payment window does.
TEST(InvoiceBooks, NoAnswerCancelsTheRunAndAPaymentAsksBeforeItBooks) {
    test::TempStartDir dir{QString()};
    const AssociationPaths paths{dir.startDir(), QStringLiteral("Verein")};
    auto cli = [&](const QStringList& args) { return test::cli(paths, args); };
    ASSERT_EQ(cli({"--yes", "demo", "--members", "60", "--seed", "4", "--stammdaten"}).exitCode, 0);
    auto db = storage::Database::open(paths.databaseFile());
    auto invoices = [&] { return db->scalar("SELECT count(*) FROM JAHRESRECHNUNG").toInt(); };
    auto created = [&] { return db->scalar("SELECT JErstellung FROM PROGRAMMSTATUS").toInt(); };

    const struct {
        QStringList args;
        const char* says;
    } cancelled[] = {
        {{"--no", "invoices", "create"}, "Antwort: Nein (--no)"},
        {{"invoices", "create"}, "Antwort: Nein (weder --yes noch --no angegeben)"},
        {{"--yes", "invoices", "create", "--date", "15.01.2027"}, "Fehler: Rechnungsdatum muß in 2026 liegen!"},
    };
    for (const auto& c : cancelled) {
        const test::CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_EQ(invoices(), 0) << c.args.join(u' ').toStdString();
        EXPECT_EQ(created(), 2025);
    }
    EXPECT_TRUE(cli({"--no", "invoices", "create"})
                    .err.contains("Eingabe: Jahresrechnungen: Datum: Neues Rechnungsdatum eingeben: -> keine Eingabe (abgebrochen)"));

    test::CliResult r = cli({"--yes", "invoices", "create"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(db->scalar("SELECT DISTINCT Rechnungsdatum FROM JAHRESRECHNUNG").toString(), "01.03.2026");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM JAHRESRECHNUNG j JOIN PERSON p ON p.PNr = j.PNr "
                         "WHERE coalesce(p.Zahlungsartschluessel, '') NOT IN ('l', 'u', 'b')")
                  .toInt(),
              0);
    EXPECT_GT(db->scalar("SELECT count(*) FROM JAHRESRECHNUNG j JOIN PERSON p ON p.PNr = j.PNr "
                         "WHERE p.Beitragsschluessel = 'e'")
                  .toInt(),
              0);
    // a partner paying by direct debit has a mandate of the billing year
    EXPECT_EQ(db->scalar("SELECT count(*) FROM PERSON p WHERE p.Beitragsschluessel = 'e' AND p.Zahlungsartschluessel = 'l' "
                         "AND NOT EXISTS (SELECT 1 FROM MANDAT m WHERE m.PNr = p.PNr AND m.Jahr = '2026')")
                  .toInt(),
              0);

    ASSERT_EQ(cli({"payment-accounts", "default"}).exitCode, 0);
    const QString rnr = db->scalar("SELECT min(Rechnungsnr) FROM JAHRESRECHNUNG WHERE Restbetrag > 100000").toString();
    const QString bezeichnung = db->scalar("SELECT Bezeichnung FROM JAHRESRECHNUNG WHERE Rechnungsnr = ?", {rnr}).toString();
    const QStringList book{"payment", "book", rnr, "--betrag", "10,00", "--konto", "bank1", "--date", "01.03.2026"};
    for (const QStringList& refused : {book, QStringList{"--no"} + book}) {
        r = cli(refused);
        EXPECT_EQ(r.exitCode, 1) << refused.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains("Frage: " + bezeichnung + "\n10,00 € werden gebucht!")) << r.err.toStdString();
        EXPECT_EQ(db->scalar("SELECT count(*) FROM ZAHLUNG").toInt(), 0);
    }
    r = cli(QStringList{"--yes"} + book);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(db->scalar("SELECT count(*) FROM ZAHLUNG").toInt(), 1);
}

}  // namespace
