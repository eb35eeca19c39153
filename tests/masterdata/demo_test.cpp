// The demo association: reproducible from its seed, consistent, with bank data that an
// independent IBAN implementation accepts.
#include "bank/account_checks.h"
#include "garden_fixture.h"
#include "masterdata/demo.h"
#include "storage/catalogue.h"

#include <QProcess>

using namespace plvx;
using namespace plvx::masterdata;

namespace {

using Result = test::CliResult;

// Every run is pinned to the same "--today" date, so runs made at different times see one date and
// their dumps can be compared row for row.
Result cli(const QString& root, const QStringList& args) {
    return test::runCli(root, QStringList{"--today", "01.03.2026"} + args);
}

// Every row of every table of the catalogue, in rowid order, as text.
QStringList dump(const QString& databaseFile) {
    // Each table of the catalogue is read in rowid order, so two databases match only if they hold
    // the same rows inserted in the same order. An empty table adds no lines.
    auto db = storage::Database::open(databaseFile);
    QStringList lines;
    for (const storage::TableDef& t : storage::catalogue()) {
        for (const storage::Row& r : db->select(QStringLiteral("SELECT * FROM \"") + t.name + QStringLiteral("\" ORDER BY rowid"))) {
            QStringList cells;
            for (int i = 0; i < r.columnCount(); ++i) cells << r.value(i).toString();
            // Each row becomes one line of the form "TABLE:cell|cell|…", so a difference in any
            // single cell changes the list.
            lines << t.name + u':' + cells.join(u'|');
        }
    }
    return lines;
}

// Directories a and b get the same member count and seed, while c gets seed 6. Each run must exit
// 0, and the program's own "check" must then pass on it.
TEST(Demo, TheSameSeedGivesTheSameAssociationAndTheDatabaseIsWhole) {
    test::TempStartDir a{QString()}, b{QString()}, c{QString()};
    for (const auto* dir : {&a, &b}) {
        const Result r = cli(dir->startDir(), {"--yes", "demo", "--members", "60", "--seed", "5"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(cli(dir->startDir(), {"check"}).exitCode, 0);
    }
    ASSERT_EQ(cli(c.startDir(), {"--yes", "demo", "--members", "60", "--seed", "6"}).exitCode, 0);
    const QStringList first = dump(a.path("Verein/Daten/plvx.db"));
    // More than 300 lines shows that the demo filled real data and did not leave nearly empty
    // tables, which would make the equality checks below trivial.
    EXPECT_GT(first.size(), 300);
    EXPECT_EQ(first, dump(b.path("Verein/Daten/plvx.db")));
    // A different seed must give different data; without this, a generator that ignored the seed
    // would still pass the equality check.
    EXPECT_NE(first, dump(c.path("Verein/Daten/plvx.db")));

    // A second demo into the same association is refused.
    const Result again = cli(a.startDir(), {"--yes", "demo"});
    // The refusal must exit 1 and write nothing: the dump is compared with the one taken before
    // the second attempt.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(dump(a.path("Verein/Daten/plvx.db")), first);
}

class DemoTest : public test::GardenTest {
protected:
    void SetUp() override {
        // A returned summary alone is not enough; the scripted UI must also have collected no
        // error text. If it did, its texts are printed with the failure.
        const auto summary = fillDemoAssociation(app, {150, 11});
        ASSERT_TRUE(summary.has_value()) << ui.texts("error").join(u'\n').toStdString();
        ASSERT_TRUE(ui.texts("error").isEmpty());
    }
    // Reads the query's single value as an int.
    int scalar(const char* sql) { return db.scalar(QString::fromUtf8(sql)).toInt(); }
};

TEST_F(DemoTest, EveryIbanPassesTheBankChecksAndAnIndependentImplementation) {
    // The association's own IBAN comes first, followed by every mandate IBAN, so both sources go
    // through both checks.
    QStringList ibans{db.scalar("SELECT IBAN FROM VEREIN").toString()};
    for (const auto& r : db.select("SELECT IBAN FROM MANDAT")) ibans << r.text("IBAN");
    // The lower bound keeps the loop from passing because there was nothing to check.
    ASSERT_GT(ibans.size(), 50);
    for (const QString& iban : ibans) EXPECT_TRUE(bank::checkIban(iban).valid) << iban.toStdString();
    const QString creditor = db.scalar("SELECT GlaeubigerID FROM VEREIN").toString();
    EXPECT_TRUE(bank::checkCreditorIdText(creditor).valid) << creditor.toStdString();
    // Every mandate must carry the association's creditor identifier.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MANDAT WHERE CreditorID <> (SELECT GlaeubigerID FROM VEREIN)"), 0);

    // python3-stdnum: IBANs as a bank checks them; the creditor identifier by ISO 7064 mod 97-10 over
    // the national part and the country with its check digits (the business code left out).
    QProcess py;
    // The script reads the creditor identifier as the first token and the IBANs as the rest. It
    // prints the IBAN count, followed by any value stdnum rejects.
    py.start("/usr/bin/python3",
             {"-c",
              "import sys\n"
              "from stdnum import iban\n"
              "from stdnum.iso7064 import mod_97_10\n"
              "lines = sys.stdin.read().split()\n"
              "cid, ibans = lines[0], lines[1:]\n"
              "bad = [x for x in ibans if not iban.is_valid(x)]\n"
              "if not mod_97_10.is_valid(cid[7:] + cid[:4]): bad.append(cid)\n"
              "print(len(ibans), ' '.join(bad))\n"});
    // split() in the script breaks on any whitespace, so each value must reach it as a single
    // token.
    py.write((QStringList{creditor} + ibans).join(u'\n').toUtf8());
    py.closeWriteChannel();
    // If the interpreter cannot start or runs longer than 30 seconds, waitForFinished returns
    // false and the test stops here.
    ASSERT_TRUE(py.waitForFinished(30000));
    // The output equals the bare count only when the list of rejected values is empty. For
    // example, 80 good IBANs print "80 ", which trims to "80".
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QString::number(ibans.size()))
        << py.readAllStandardError().toStdString();
}

// Three checks require partners, children and free gardens to be present at all. Each mismatch
// query then counts rows whose stored flag or total disagrees with the rows it summarizes, and
// every count must be 0.
TEST_F(DemoTest, FlagsTotalsAndCodesAreInStep) {
    EXPECT_GT(scalar("SELECT COUNT(*) FROM PERSON WHERE Partner = 1"), 0);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM KIND"), 0);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM GARTEN WHERE Paechter = 0"), 0);  // free gardens, too
    // Flags are compared directly with EXISTS, which yields 0 or 1. Mandates and the payment key
    // 'l' must match in both directions. Colony totals must equal the recomputed garden count and
    // area sum (TOTAL gives 0.0 for no gardens), with Differenz equal to QMSoll minus QMSumme.
    for (const char* mismatch : {
             "SELECT COUNT(*) FROM PERSON p WHERE p.Mitglied <> EXISTS (SELECT 1 FROM MITGLIED m WHERE m.MNr = p.PNr)",
             "SELECT COUNT(*) FROM PERSON p WHERE p.Partner <> "
             "EXISTS (SELECT 1 FROM PARTNERSCHAFT x WHERE x.PNr1 = p.PNr OR x.PNr2 = p.PNr)",
             "SELECT COUNT(*) FROM PERSON p WHERE p.Kinder <> EXISTS (SELECT 1 FROM BEZIEHUNG b WHERE b.PNr = p.PNr)",
             "SELECT COUNT(*) FROM GARTEN g WHERE g.Paechter <> EXISTS (SELECT 1 FROM PAECHTER t WHERE t.GNr = g.GNr)",
             "SELECT COUNT(*) FROM PAECHTER t WHERE NOT EXISTS (SELECT 1 FROM MITGLIED m WHERE m.MNr = t.MNr)",
             "SELECT COUNT(*) FROM MANDAT d JOIN PERSON p ON p.PNr = d.PNr WHERE p.Zahlungsartschluessel <> 'l'",
             "SELECT COUNT(*) FROM PERSON WHERE Zahlungsartschluessel = 'l' AND PNr NOT IN (SELECT PNr FROM MANDAT)",
             "SELECT COUNT(*) FROM PERSON WHERE Beitragsschluessel NOT IN ('a', 'f', '-', 'e', 'b')",
             "SELECT COUNT(*) FROM PERSON WHERE Beitragsschluessel = 'b' AND Mitglied = 1",
             "SELECT COUNT(*) FROM GARTEN g WHERE NOT EXISTS (SELECT 1 FROM KOLONIE k WHERE k.KolonieNr = g.Kolonie)",
             "SELECT COUNT(*) FROM KOLONIE k WHERE k.Gaerten <> (SELECT COUNT(*) FROM GARTEN g WHERE g.Kolonie = "
             "k.KolonieNr) OR k.QMSumme <> (SELECT TOTAL(Flaeche) FROM GARTEN g WHERE g.Kolonie = k.KolonieNr) "
             "OR k.Differenz <> k.QMSoll - k.QMSumme OR k.MNr IS NULL",
         })
        EXPECT_EQ(scalar(mismatch), 0) << mismatch;
}

// SetUp has already filled the association, so this second fill must return no value and show
// exactly this error. The person count stays unchanged.
TEST_F(DemoTest, ASecondFillIsRefusedAndChangesNothing) {
    const int persons = count("PERSON");
    EXPECT_FALSE(fillDemoAssociation(app, {10, 1}).has_value());
    EXPECT_EQ(ui.texts("error"), QStringList{"Der Verein enthält bereits Personen oder Gärten; Demodaten gibt es nur "
                                             "für einen neuen Verein."});
    EXPECT_EQ(count("PERSON"), persons);
}

}  // namespace
