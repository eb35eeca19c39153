// The demo association: reproducible from its seed, consistent, with bank data that an
// independent IBAN implementation accepts.
#include "common/account_checks.h"
#include "masterdata/garden_fixture.h"
#include "yearly/demo.h"
#include "storage/catalogue.h"
#include "support/database_dump.h"

#include <QProcess>
#include <QRegularExpression>

using namespace plvx;
using namespace plvx::masterdata;
using namespace plvx::yearly;

namespace {

using Result = test::CliResult;

// Every run gets the fixed "--today 01.03.2026" in front of its own arguments, so the date the CLI
// works with is the same on every run and dumps made on different days can still be compared.
Result cli(const QString& root, const QStringList& args) {
    return test::runCli(root, QStringList{"--today", "01.03.2026"} + args);
}

// Opens the database file on a connection of its own and returns its dump as lines, so comparing
// two lists compares the whole stored content.
QStringList dump(const QString& databaseFile) {
    auto db = storage::Database::open(databaseFile);
    return test::dumpDatabase(*db);
}

// Directories a and b get the same seed (5) and c gets another (6): a and b must dump identically,
// c must differ, and "check" must accept each generated association.
TEST(Demo, TheSameSeedGivesTheSameAssociationAndTheDatabaseIsWhole) {
    test::TempStartDir a{QString()}, b{QString()}, c{QString()};
    for (const auto* dir : {&a, &b}) {
        const Result r = cli(dir->startDir(), {"--yes", "demo", "--members", "60", "--seed", "5"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(cli(dir->startDir(), {"check"}).exitCode, 0);
    }
    ASSERT_EQ(cli(c.startDir(), {"--yes", "demo", "--members", "60", "--seed", "6"}).exitCode, 0);
    const QStringList first = dump(a.path("Verein/Daten/plvx.db"));
    // A floor of 300 dump lines keeps the equality below from passing on nearly empty databases.
    EXPECT_GT(first.size(), 300);
    // The billing year is part of what must come out the same.
    for (const char* table : {"UMLAGE:", "VERSICHERUNG:", "STAFFELBEITRAG:", "MITGLIED_UMLAGE:", "MITGLIED_VERSICHERUNG:",
                              "ARBEIT:"})
        EXPECT_FALSE(first.filter(QRegularExpression(QStringLiteral("^") + table)).isEmpty()) << table;
    EXPECT_EQ(first, dump(b.path("Verein/Daten/plvx.db")));
    EXPECT_NE(first, dump(c.path("Verein/Daten/plvx.db")));

    // A second demo into the same association is refused.
    const Result again = cli(a.startDir(), {"--yes", "demo"});
    // The refused run exits with 1, and the dump taken afterwards must equal the one before it, so
    // nothing was written.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(dump(a.path("Verein/Daten/plvx.db")), first);
}

// Partners who join are members too: they count among those asked for, never beyond.
TEST(Demo, GivesExactlyTheMembersAskedFor) {
    // Small counts such as 1, 2 and 3 are where an added partner could push the total past the
    // request, and 41 is an odd count; each gets a fresh association.
    for (const int members : {1, 2, 3, 41}) {
        test::TestAssociation assoc;
        AppContext app = assoc.app();
        ASSERT_TRUE(fillDemoAssociation(app, {members, 9})) << members;
        // Only persons flagged as members and not deleted are counted, so partners must be inside
        // this number.
        EXPECT_EQ(assoc.db().scalar("SELECT COUNT(*) FROM PERSON WHERE Mitglied <> 0 AND Geloescht = 0").toInt(), members);
    }
}

// Every test of this fixture starts from a 150-member demo; SetUp fails if the fill returns no
// value or if it raised any error text.
class DemoTest : public test::GardenTest {
protected:
    void SetUp() override {
        const auto summary = fillDemoAssociation(app, {150, 11});
        ASSERT_TRUE(summary.has_value()) << ui.texts("error").join(u'\n').toStdString();
        ASSERT_TRUE(ui.texts("error").isEmpty());
    }
    int scalar(const char* sql) { return db.scalar(QString::fromUtf8(sql)).toInt(); }
};

// Checks the association's IBAN plus every mandate IBAN; requiring more than 50 makes sure the
// mandates really were generated.
TEST_F(DemoTest, EveryIbanPassesTheBankChecksAndAnIndependentImplementation) {
    QStringList ibans{db.scalar("SELECT IBAN FROM VEREIN").toString()};
    for (const auto& r : db.select("SELECT IBAN FROM MANDAT")) ibans << r.text("IBAN");
    ASSERT_GT(ibans.size(), 50);
    for (const QString& iban : ibans) EXPECT_TRUE(checkIban(iban).valid) << iban.toStdString();
    const QString creditor = db.scalar("SELECT GlaeubigerID FROM VEREIN").toString();
    EXPECT_TRUE(checkCreditorIdText(creditor).valid) << creditor.toStdString();
    // Every mandate must carry the association's creditor identifier, and the count of those that
    // don't must be zero.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MANDAT WHERE CreditorID <> (SELECT GlaeubigerID FROM VEREIN)"), 0);

    // python3-stdnum: IBANs as a bank checks them; the creditor identifier by ISO 7064 mod 97-10 over
    // the national part and the country with its check digits (the business code left out).
    QProcess py;
    // The script takes the first whitespace-separated token as the creditor identifier and the
    // rest as IBANs, then prints the IBAN count followed by every rejected value. For the creditor
    // it checks characters 7 onward followed by the first four, which leaves out characters 4 to
    // 6.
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
    // The creditor goes first because the script reads lines[0] as the creditor identifier.
    py.write((QStringList{creditor} + ibans).join(u'\n').toUtf8());
    // Closing stdin gives the script's read() its end of input; without it the script would wait
    // until the timeout.
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished(30000));
    // With nothing rejected the script prints "N " plus a newline, where N is the count; trimmed()
    // strips both, so any rejected value left after the count makes the comparison fail.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QString::number(ibans.size()))
        << py.readAllStandardError().toStdString();
}

// The three positive counts make sure partners, children and free gardens actually occur, so the
// consistency queries below have cases to test.
TEST_F(DemoTest, FlagsTotalsAndCodesAreInStep) {
    EXPECT_GT(scalar("SELECT COUNT(*) FROM PERSON WHERE Partner = 1"), 0);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM KIND"), 0);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM GARTEN WHERE Paechter = 0"), 0);  // free gardens, too
    // Each query counts rows that break one rule and must return 0. SQLite's EXISTS yields 0 or 1,
    // so it can be compared directly with a stored flag.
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

TEST_F(DemoTest, TheBillingYearIsReadyForItsInvoices) {
    // The billing year is read from the program status, and every :year in the queries below is
    // replaced with it.
    const int year = db.scalar("SELECT Jahresrechnung FROM PROGRAMMSTATUS").toInt();
    // group_concat over the levies in order of Nummer pins both their names and amounts, in the
    // stored integer form, and their order.
    EXPECT_EQ(db.scalar("SELECT group_concat(Bezeichnung || '=' || Betrag, ' ') FROM (SELECT * FROM UMLAGE ORDER BY Nummer)")
                  .toString(),
              QStringLiteral("Wegebau=250000 Wasserleitung=400000"));
    EXPECT_EQ(db.scalar("SELECT group_concat(Beitragsart, '') FROM (SELECT * FROM VERSICHERUNG ORDER BY Beitragsart)").toString(),
              QStringLiteral("123"));
    EXPECT_EQ(db.scalar("SELECT Pachtpreis1 || ' ' || Wohnpreis || ' ' || Grundsteuerpreis FROM VEREIN").toString(),
              QStringLiteral("0.35 0.125 0.05"));
    // These two queries are pasted in as subqueries by string concatenation, so they must stay
    // plain SELECTs of a single PNr column.
    const QString active = "SELECT PNr FROM PERSON WHERE Beitragsschluessel = 'a' AND Mitglied = 1 AND Geloescht = 0";
    const QString members = "SELECT PNr FROM PERSON WHERE Mitglied = 1 AND Geloescht = 0";
    // The positive counts make sure graduated (2) and individual (3) insurance fees and credited
    // work are really present, so the rules below are not met vacuously.
    EXPECT_GT(scalar("SELECT COUNT(*) FROM MITGLIED_VERSICHERUNG m JOIN VERSICHERUNG v ON v.VNr = m.VNr WHERE v.Beitragsart = '2'"), 0);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM MITGLIED_VERSICHERUNG m JOIN VERSICHERUNG v ON v.VNr = m.VNr WHERE v.Beitragsart = '3'"), 0);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM ARBEIT WHERE Geleistet > 0"), 0);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM MITGLIED WHERE BetragInd1 > 0"), 0);
    // Each query counts violations. The last one subtracts the ARBEIT rows from the active
    // members; together with the query before it, which requires every ARBEIT row to belong to an
    // active member, this ties the two sets together.
    const QStringList mismatches{
        // every levy and insurance of the year has its invoice item and the item its two accounts,
        // all named after it
        "SELECT COUNT(*) FROM (SELECT Bezeichnung, Rechnungsposten, Jahr FROM UMLAGE UNION ALL "
        "SELECT Bezeichnung, Rechnungsposten, Jahr FROM VERSICHERUNG) i WHERE i.Jahr <> :year OR NOT EXISTS ("
        "SELECT 1 FROM RECHNUNGSPOSTEN p JOIN KONTO e ON e.IKNr = p.Einnahmenkontonr JOIN KONTO a ON a.IKNr = p.Ausgabenkontonr "
        "WHERE p.IPNr = i.Rechnungsposten AND p.Jahr = i.Jahr AND e.Jahr = i.Jahr AND a.Jahr = i.Jahr AND e.IKNr <> a.IKNr "
        "AND p.Bezeichnung = i.Bezeichnung AND e.Bezeichnung = i.Bezeichnung AND a.Bezeichnung = i.Bezeichnung)",
        // every assignment names an item of the year, in its place
        "SELECT COUNT(*) FROM MITGLIED_UMLAGE m LEFT JOIN UMLAGE u ON u.UNr = m.UNr "
        "WHERE u.UNr IS NULL OR m.Jahr <> :year OR m.RNr <> u.Nummer",
        "SELECT COUNT(*) FROM MITGLIED_VERSICHERUNG m LEFT JOIN VERSICHERUNG v ON v.VNr = m.VNr "
        "WHERE v.VNr IS NULL OR m.Jahr <> :year OR m.RNr <> v.Nummer",
        // the levies fall on exactly the active members
        "SELECT COUNT(*) FROM UMLAGE u WHERE (SELECT COUNT(*) FROM MITGLIED_UMLAGE m WHERE m.UNr = u.UNr) <> "
        "(SELECT COUNT(*) FROM (" + active + ")) OR EXISTS (SELECT 1 FROM MITGLIED_UMLAGE m WHERE m.UNr = u.UNr AND "
        "m.MNr NOT IN (" + active + "))",
        // the uniform insurance on every member at its fee, the steps at theirs, individual fees above 0
        "SELECT COUNT(*) FROM VERSICHERUNG v WHERE v.Beitragsart = '1' AND (v.Beitrag <> 125000 OR "
        "(SELECT COUNT(*) FROM MITGLIED_VERSICHERUNG m WHERE m.VNr = v.VNr AND m.Betrag = v.Beitrag AND m.StaffelNr = 0 "
        "AND m.MNr IN (" + members + ")) <> (SELECT COUNT(*) FROM (" + members + ")))",
        "SELECT COUNT(*) FROM MITGLIED_VERSICHERUNG m JOIN VERSICHERUNG v ON v.VNr = m.VNr WHERE v.Beitragsart = '2' AND "
        "NOT EXISTS (SELECT 1 FROM STAFFELBEITRAG s WHERE s.ENr = m.StaffelNr AND s.VNr = v.VNr AND s.Betrag = m.Betrag)",
        "SELECT COUNT(*) FROM MITGLIED_VERSICHERUNG m JOIN VERSICHERUNG v ON v.VNr = m.VNr WHERE v.Beitragsart = '3' AND "
        "(m.Betrag <= 0 OR m.StaffelNr <> 0)",
        // community work: the share of every active member, credits within it
        "SELECT COUNT(*) FROM ARBEIT WHERE Jahr <> :year OR Anteil <> 300000 OR Geleistet > Anteil OR PNr NOT IN (" + active + ")",
        "SELECT (SELECT COUNT(*) FROM (" + active + ")) - (SELECT COUNT(*) FROM ARBEIT)",
    };
    // sql is taken by value because QString::replace changes the string in place. The year is
    // substituted as text rather than bound, since a named placeholder is not used here.
    for (QString sql : mismatches) EXPECT_EQ(db.scalar(sql.replace(":year", QString::number(year))).toInt(), 0) << sql.toStdString();
}

TEST_F(DemoTest, ASecondFillIsRefusedAndChangesNothing) {
    // count comes from the GardenTest fixture and records the person rows left by SetUp.
    const int persons = count("PERSON");
    // A fill on an association that already has persons must return no value, whatever member
    // count is requested.
    EXPECT_FALSE(fillDemoAssociation(app, {10, 1}).has_value());
    EXPECT_EQ(ui.texts("error"), QStringList{"Der Verein enthält bereits Personen oder Gärten; Demodaten gibt es nur "
                                             "für einen neuen Verein."});
    // The refusal must also leave the number of persons unchanged.
    EXPECT_EQ(count("PERSON"), persons);
}

}  // namespace
