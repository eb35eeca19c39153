// plvx-cli person set, person partner, person child and mandate …, run as a user runs them on an
// association whose persons are set up through the member logic; what they stored is read back
// from the database.
#include "masterdata/mandate.h"
#include "masterdata/relations.h"
#include "masterdata/tenancy.h"
#include "member_fixture.h"

namespace plvx::test {
namespace {

// Fixture for the CLI tests: each call runs on the fixture's association with the date 01.03.2026,
// so every date check and the default mandate year in these tests take that day as today, e.g. a
// birth date in 2030 is in the future and a mandate without a year is the one for 2026.
class PersonCli : public MemberTest {
protected:
    CliResult cli(const QStringList& args) {
        return runCliOn(assoc, "01.03.2026", args);
    }
    // Reads one column of the row as text; MITGLIED is keyed by MNr and every other table here by
    // PNr, and these tests pass the person number for both, as the MITGLIED counts below do with
    // p.
    QString text(const QString& table, const QString& column, int pnr) {
        return field(table, column, table == u"MITGLIED" ? "MNr = ?" : "PNr = ?", {pnr}).toString();
    }
};

// A valid set prints the names of the stored fields; each refused value fails the whole call, so
// the valid field given with it is not written either.
TEST_F(PersonCli, SetStoresTheMemberDialogsFieldsWithItsChecksAllOrNothing) {
    const int p = person("Adler", "Anna", "w");  // an applicant, no member yet
    auto r = cli({"person", "set", QString::number(p), "Strasse=Am Bach 3", "Ort=Musterstadt"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Person %1 (Adler, Anna) gespeichert: Strasse, Ort.").arg(p));
    EXPECT_EQ(text("PERSON", "Strasse", p), "Am Bach 3");

    // Each refusal names what is wrong; the valid field beside it is not stored either.
    const struct {
        QString assignment;
        QString message;
    } refused[] = {
        {"Name=", "Fehler: Bitte Namen eingeben!"},
        {"GebDat=01.01.2030", "Fehler: Bitte kein Datum in der Zukunft eingeben."},
        {"GebDat=31.02.1960", "'31.02.1960'  ist kein gültiges Datum!"},
        {"Strasse=" + QString(41, u'x'), "Fehler: Im Feld \"Strasse\" sind höchstens 40 Zeichen möglich."},
        {"Beitragsschluessel=a", "Fehler: Der Beitragsstatus 'a' kann für diese Person nicht gewählt werden."},
        {"Eintrittsdatum=01.01.2026", "Fehler: Ein Eintrittsdatum hat nur ein Mitglied: Adler, Anna ist keines."},
        {"IBAN=DE89370400440532013001", "Fehler: Die Prüfziffer der IBAN stimmt nicht."},
        {"MandatID=AB", "Fehler: Die Mandats-ID muss mindestens 6 Stellen lang sein."},
        {"Mitglied=ja", "Fehler: Bitte zuerst Eintrittsdatum erfassen."},
    };
    // Each case pairs the valid Ort=Anderswo with one refused assignment: exit code 1, the message
    // on stderr, Ort still Musterstadt, and neither a member row (Mitglied, Eintrittsdatum) nor a
    // mandate row (IBAN, MandatID) left behind.
    for (const auto& [assignment, message] : refused) {
        SCOPED_TRACE(assignment.toStdString());
        r = cli({"person", "set", QString::number(p), "Ort=Anderswo", assignment});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
        EXPECT_EQ(text("PERSON", "Ort", p), "Musterstadt");
        EXPECT_EQ(count("MITGLIED", "MNr = ?", {p}), 0);
        EXPECT_EQ(count("MANDAT", "PNr = ?", {p}), 0);
    }
    // An unknown field name gives exit code 2, while a refused value or an unknown person number
    // such as 999 gives 1.
    EXPECT_EQ(cli({"person", "set", QString::number(p), "Farbe=blau"}).exitCode, 2);
    EXPECT_EQ(cli({"person", "set", "999", "Ort=X"}).exitCode, 1);

    // Joining with the date, the status a member may take and the bank group's mandate, in one call.
    r = cli({"person", "set", QString::number(p), "Mitglied=ja", "Eintrittsdatum=1.2.26", "Beitragsschluessel=a",
             "Zahlungsartschluessel=l", "IBAN=de89370400440532013000", "MandatID=mitgl 17"});
    // Mitglied=ja is accepted here although alone it was refused for the missing Eintrittsdatum,
    // so the fields of one call are checked together, not one by one in the order typed.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Input is normalised before storing: "1.2.26" becomes 01.02.2026, the lower-case IBAN is
    // upper-cased, and "mitgl 17" loses its blank and becomes MITGL17.
    EXPECT_EQ(text("MITGLIED", "Eintrittsdatum", p), "01.02.2026");
    EXPECT_EQ(text("PERSON", "Beitragsschluessel", p), "a");
    // The mandate is stored under 2026, the year of the date the fixture passes to the CLI.
    const auto mandate = masterdata::storedMandate(db, p, 2026);
    ASSERT_TRUE(mandate.has_value());
    EXPECT_EQ(mandate->MandatID, "MITGL17");
    EXPECT_EQ(mandate->IBAN, "DE89370400440532013000");

    // Leaving is refused while the member holds a garden, as "Verlassen" is.
    garden("12");
    ASSERT_TRUE(masterdata::assignGarden(app, p, gnr("12")));
    // Leaving is refused while a garden is assigned; the member row stays (count 1).
    r = cli({"person", "set", QString::number(p), "Mitglied=nein"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Dem Mitglied ist noch ein Garten zugeordnet.")) << r.err.toStdString();
    EXPECT_EQ(count("MITGLIED", "MNr = ?", {p}), 1);
}

// Partner linking through the CLI, the partner contribution key e and the ways a dissolving is
// refused or confirmed.
TEST_F(PersonCli, PartnerWithThePartnerContributionAndItsRefusals) {
    const int man = person("Bauer", "Bernd", "m", "a");
    const int woman = person("Bauer", "Berta", "w", "a");
    const int other = person("Clausen", "Carl", "m", "a");
    const QString m = QString::number(man), w = QString::number(woman);

    // Key e (the partner contribution) is offered only to a member with a partner.
    auto r = cli({"person", "set", w, "Beitragsschluessel=e"});
    // Key e is refused before any partnership exists.
    EXPECT_EQ(r.exitCode, 1);
    // The output names both persons with number and name in the order they were given.
    r = cli({"person", "partner", m, w});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Partnerschaft angelegt: %1 (Bauer, Bernd) und %2 (Bauer, Berta).").arg(man).arg(woman));
    EXPECT_EQ(masterdata::partnerOf(db, man), woman);
    ASSERT_EQ(cli({"person", "set", w, "Beitragsschluessel=e"}).exitCode, 0);

    // A second partner for either of them is refused.
    r = cli({"person", "partner", QString::number(other), w});
    // Berta is already linked to Bernd, so linking her to Carl fails with exit code 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("hat bereits einen Partner")) << r.err.toStdString();

    // While the partner pays the partner contribution the partnership stays.
    r = cli({"--yes", "person", "partner", m, "--none"});
    // --yes does not get past this refusal: it holds while Berta pays key e, and the CLI prints
    // the break between the two lines as \n alone.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Fehler: Die Beziehung kann nicht aufgehoben werden:\nDer Partner zahlt den Mitgliedsbeitrag "
                               "für Partner."))
        << r.err.toStdString();
    ASSERT_EQ(cli({"person", "set", w, "Beitragsschluessel=a"}).exitCode, 0);
    // With key a the only hurdle left is the confirmation; without --yes it counts as Cancel, so
    // the call fails and the partnership stays.
    EXPECT_EQ(cli({"person", "partner", m, "--none"}).exitCode, 1);  // the warning is answered with Cancel
    EXPECT_EQ(masterdata::partnerOf(db, man), woman);
    // With --yes the partnership goes and, as the count over all persons shows, the Partner flag
    // of both persons is cleared.
    ASSERT_EQ(cli({"--yes", "person", "partner", m, "--none"}).exitCode, 0);
    EXPECT_FALSE(masterdata::partnerOf(db, man).has_value());
    EXPECT_EQ(count("PERSON", "Partner = 1"), 0);
    // Dissolving again fails, since Bernd no longer has a partner.
    r = cli({"person", "partner", m, "--none"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Fehler: Bauer, Bernd hat keinen Partner.")) << r.err.toStdString();
}

// A child is created for one parent, linked to a second, and its row is kept until its last parent
// link is removed.
TEST_F(PersonCli, ChildrenStayWhileAParentIsLinked) {
    const int mother = person("Dorn", "Doris", "w", "a");
    const int father = person("Dorn", "Dieter", "m", "a");
    // The child is created from its data; the --kind form used below links a child that already
    // exists instead.
    auto r = cli({"person", "child", "add", QString::number(mother), "--name", "Dorn", "--vorname", "Dana", "--geboren",
                  "04.05.2015", "--beziehung", "Tochter"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The new child's KindNr is read from the table by first name.
    const int child = field("KIND", "KindNr", "Vorname = ?", {"Dana"}).toInt();
    ASSERT_EQ(cli({"person", "child", "add", QString::number(father), "--kind", QString::number(child)}).exitCode, 0);
    // Linking the same child to the same parent twice is refused.
    r = cli({"person", "child", "add", QString::number(father), "--kind", QString::number(child)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("bereits zugeordnet")) << r.err.toStdString();
    // An empty first name is refused.
    EXPECT_EQ(cli({"person", "child", "add", QString::number(father), "--name", "Dorn", "--vorname", ""}).exitCode, 1);

    // The child still has the father, so its KIND row stays; only the mother's Kinder counter
    // drops to 0.
    ASSERT_EQ(cli({"--yes", "person", "child", "remove", QString::number(mother), QString::number(child)}).exitCode, 0);
    EXPECT_EQ(count("KIND"), 1);
    EXPECT_EQ(field("PERSON", "Kinder", "PNr = ?", {mother}).toInt(), 0);
    // Removing the last parent link also removes the child's row.
    ASSERT_EQ(cli({"--yes", "person", "child", "remove", QString::number(father), QString::number(child)}).exitCode, 0);
    EXPECT_EQ(count("KIND"), 0);
}

// Mandates per year: adding, the check of the mandate reference across persons, changing one field
// and deleting with confirmation.
TEST_F(PersonCli, MandatesOfTheBillingYearAndEarlierOnes) {
    const int p = person("Ernst", "Emil", "m", "a");
    const QString pnr = QString::number(p);
    auto r = cli({"mandate", "add", pnr, "--year", "2025", "--id", "EMIL-2025", "--datum", "02.01.2025", "--iban",
                  "DE89 3704 0044 0532 0130 00", "--zahlart", "l"});
    // The payment key given with --zahlart is not written either: Zahlungsartschluessel stays
    // empty.
    EXPECT_EQ(r.exitCode, 1);  // the IBAN as typed, blanks and all, is refused: nothing stored
    EXPECT_TRUE(r.err.contains("Die IBAN darf ab der dritten Stelle nur Zahlen enthalten.")) << r.err.toStdString();
    EXPECT_EQ(count("MANDAT"), 0);
    EXPECT_EQ(text("PERSON", "Zahlungsartschluessel", p), "");

    // With the same IBAN without blanks the mandate is stored and the person's payment key becomes
    // l.
    r = cli({"mandate", "add", pnr, "--year", "2025", "--id", "EMIL-2025", "--datum", "02.01.2025", "--iban",
             "DE89370400440532013000", "--zahlart", "l"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(masterdata::storedMandate(db, p, 2025)->MandatDatum, "02.01.2025");
    EXPECT_EQ(text("PERSON", "Zahlungsartschluessel", p), "l");
    // A second mandate for 2025 is refused; set without --year means 2026, for which none exists,
    // and 2027 is refused as well.
    EXPECT_EQ(cli({"mandate", "add", pnr, "--year", "2025"}).exitCode, 1);
    EXPECT_EQ(cli({"mandate", "set", pnr}).exitCode, 1);  // none for 2026 yet
    EXPECT_EQ(cli({"mandate", "add", pnr, "--year", "2027"}).exitCode, 1);

    // The same reference for another person is refused, as the dialog refuses it.
    const int q = person("Frei", "Fritz", "m", "a");
    // The reference differs from Emil's only in case and is upper-cased before the comparison, so
    // it collides; the message names the holder as "Ernst,Emil" without a blank.
    r = cli({"mandate", "add", QString::number(q), "--id", "emil-2025"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Die Mandats-ID ist bereits für\nErnst,Emil\nvergeben.")) << r.err.toStdString();

    // set changes only the field given; the mandate reference stays as it was.
    ASSERT_EQ(cli({"mandate", "set", pnr, "--year", "2025", "--bic", "COBADEFFXXX"}).exitCode, 0);
    EXPECT_EQ(masterdata::storedMandate(db, p, 2025)->BIC, "COBADEFFXXX");
    EXPECT_EQ(masterdata::storedMandate(db, p, 2025)->MandatID, "EMIL-2025");
    EXPECT_EQ(cli({"mandate", "delete", pnr, "--year", "2025"}).exitCode, 1);  // asked, answered Cancel
    ASSERT_EQ(cli({"--yes", "mandate", "delete", pnr, "--year", "2025"}).exitCode, 0);
    EXPECT_EQ(count("MANDAT"), 0);
}

}  // namespace
}  // namespace plvx::test
