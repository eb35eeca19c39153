// The special lists: who is listed in which order, the anniversaries of a year, and the lists
// printed from the command line read back with pdftotext.
#include "lists/special_lists.h"
#include "storage/row_writer.h"
#include "support/pdf_support.h"
#include "support/test_support.h"

using namespace plvx;
using namespace plvx::lists;
using storage::insertRow;

namespace {

// Fixture whose helpers write persons, gardens and tenancies straight into the test association's
// database and read back the order the list functions give them through PERSON.RNr.
class SpecialListsTest : public ::testing::Test {
protected:
    // Inserts an undeleted member with contribution key "a" and returns its PNr. Each pair in more
    // replaces the default of the same field or is appended, so {{"Geloescht", true}} turns the
    // default false into true.
    int person(int pnr, const QString& name, const QString& vorname, storage::Values more = {}) {
        storage::Values v{{"PNr", pnr}, {"Name", name}, {"Vorname", vorname}, {"Mitglied", true}, {"Geloescht", false},
                          {"Beitragsschluessel", "a"}};
        for (auto& m : more) {
            auto same = std::find_if(v.begin(), v.end(), [&](const auto& f) { return f.first == m.first; });
            if (same != v.end()) same->second = m.second;
            else v.push_back(m);
        }
        insertRow(db, "PERSON", v);
        return pnr;
    }
    // Creates the garden only when no GARTEN row has that GNr yet, so a second tenant of the same
    // garden adds just its PAECHTER row and the garden's number doubles as its name.
    void tenant(int pnr, const QString& gnr, int colony) {
        if (db.scalar("SELECT count(*) FROM GARTEN WHERE GNr = ?", {gnr}).toInt() == 0)
            insertRow(db, "GARTEN", {{"GNr", gnr}, {"GBez", gnr}, {"Kolonie", colony}});
        insertRow(db, "PAECHTER", {{"MNr", pnr}, {"GNr", gnr}});
    }
    // Gives the PNr of every person the last marking call numbered, in the order of their RNr;
    // persons left at RNr 0 are not listed.
    QList<int> listed() {
        QList<int> out;
        for (const auto& r : db.select("SELECT PNr FROM PERSON WHERE RNr > 0 ORDER BY RNr")) out << r.toInt("PNr");
        return out;
    }
    // Flattens each anniversary to "Datum|Text" so a whole year can be compared as one list of
    // strings.
    QStringList texts(int year, bool all) {
        QStringList out;
        for (const Anniversary& a : anniversaries(db, year, all)) out << a.Datum + u'|' + a.Text;
        return out;
    }
    test::TestAssociation assoc;
    storage::Database& db = assoc.db();
};

TEST_F(SpecialListsTest, AnniversariesOfAYear) {
    // 2026 − 1976 = 50, a listed round birthday.
    person(1, "Alt", "Anna", {{"GebDat", "14.05.1976"}});   // 50
    person(2, "Bald", "Bodo", {{"GebDat", "01.12.1971"}});  // 55
    person(3, "Cron", "Cora", {{"GebDat", "03.03.1974"}});  // 52: only with every birthday
    // 2026 − 1956 = 70; 2026 has no 29 February, yet the entry keeps the date 29.02.2026.
    person(4, "Dorn", "Dirk", {{"GebDat", "29.02.1956"}});  // 70 on a 29 February
    // Deleted, so never listed even with all birthdays.
    person(5, "Ewig", "Emil", {{"Geloescht", true}, {"GebDat", "01.01.1976"}});
    insertRow(db, "MITGLIED", {{"MNr", 1}, {"Eintrittsdatum", "01.07.2006"}});  // 20 years
    // 2026 − 2011 = 15, which the expected list below leaves out.
    insertRow(db, "MITGLIED", {{"MNr", 2}, {"Eintrittsdatum", "01.07.2011"}});  // 15: not listed
    // weddings: one name, the woman as PNr1; two names, the man as PNr1; 60 years
    person(10, "Gold", "Greta", {{"Geschlecht", "w"}, {"Partner", true}});
    person(11, "Gold", "Gerd", {{"Geschlecht", "m"}, {"Partner", true}});
    // 2026 − 1976 = 50 years, the golden wedding; the expected text names the man first although
    // the woman is PNr1.
    insertRow(db, "PARTNERSCHAFT", {{"PNr1", 10}, {"PNr2", 11}, {"Datum", "12.06.1976"}, {"Ehe", true}});
    person(12, "Silber", "Sven", {{"Geschlecht", "m"}, {"Partner", true}});
    person(13, "Weiß", "Wanda", {{"Geschlecht", "w"}, {"Partner", true}});
    // 25 years, silver; different surnames give both full names joined by "und".
    insertRow(db, "PARTNERSCHAFT", {{"PNr1", 12}, {"PNr2", 13}, {"Datum", "02.09.2001"}, {"Ehe", true}});
    person(14, "Diamant", "Dora", {{"Geschlecht", "w"}, {"Partner", true}});
    person(15, "Diamant", "Dieter", {{"Geschlecht", "m"}, {"Partner", true}});
    // 2026 − 1966 = 60 years, listed as the diamond wedding.
    insertRow(db, "PARTNERSCHAFT", {{"PNr1", 15}, {"PNr2", 14}, {"Datum", "30.04.1966"}, {"Ehe", true}});
    person(16, "Lose", "Lia", {{"Partner", true}});
    person(17, "Lose", "Leo", {{"Partner", true}});
    // Same date as the silver wedding but Ehe is false, so this partnership appears nowhere in the
    // expected list.
    insertRow(db, "PARTNERSCHAFT", {{"PNr1", 16}, {"PNr2", 17}, {"Datum", "02.09.2001"}, {"Ehe", false}});

    // Seven entries for 2026 in this order: Anna's birthday before her membership anniversary,
    // then Bodo, Dirk and the three weddings. Cora's 52nd and Emil are absent.
    EXPECT_EQ(texts(2026, false), (QStringList{"14.05.2026|50. Geburtstag  Anna Alt", "01.07.2026|20  Jahre Mitglied  Anna Alt",
                                               "01.12.2026|55. Geburtstag  Bodo Bald", "29.02.2026|70. Geburtstag  Dirk Dorn",
                                               "12.06.2026|Goldene Hochzeit  Gerd und Greta Gold",
                                               "02.09.2026|Silberne Hochzeit  Sven Silber und Wanda Weiß",
                                               "30.04.2026|Diamant Hochzeit  Dieter und Dora Diamant"}));
    // With every birthday asked for, the non-round 52nd of Cora appears as well.
    EXPECT_TRUE(texts(2026, true).contains("03.03.2026|52. Geburtstag  Cora Cron"));
    EXPECT_FALSE(texts(2026, true).join(u'\n').contains("Emil"));

    // the work table of the report
    ASSERT_EQ(fillAnniversaries(db, 2026, false), 7);
    const auto feier = db.selectOne("SELECT * FROM FEIER WHERE Text LIKE '70.%'");
    ASSERT_TRUE(feier);
    // The 70th birthday row carries the date split into day 29, month 2 and the German month name.
    EXPECT_EQ(feier->text("Datum") + u'|' + feier->text("Tag") + u'|' + feier->text("Monat") + u'|' + feier->text("Monatbez"),
              "29.02.2026|29|2|Februar");
}

// 2022 is not a leap year either; 2022 − 1952 = 70 still yields one entry dated 29.02.2022.
TEST_F(SpecialListsTest, TheTwentyNinthOfFebruaryIsValidInAnyYear) {
    person(1, "Dorn", "Dirk", {{"GebDat", "29.02.1952"}});
    const auto entries = anniversaries(db, 2022, false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Text, "70. Geburtstag  Dirk Dorn");
    EXPECT_EQ(entries[0].Datum, "29.02.2022");
    EXPECT_EQ(entries[0].Tag, 29);
    EXPECT_EQ(entries[0].Monat, 2);
    EXPECT_EQ(entries[0].Monatbez, "Februar");
}

// Four members in two colonies: garden 0001 has two tenants, person 3 has no membership number and
// is the only one with key "b".
TEST_F(SpecialListsTest, OrdersOfTheLists) {
    person(1, "Zander", "Zoe", {{"PLZ", "10115"}, {"Mitgliedsnummer", 3}, {"Geschlecht", "w"}});
    person(2, "Adam", "Udo", {{"PLZ", "80331"}, {"Mitgliedsnummer", 1}, {"Geschlecht", "m"}});
    person(3, "Meier", "Max", {{"PLZ", "01067"}, {"Geschlecht", "m"}, {"Beitragsschluessel", "b"}});
    person(4, "Kunz", "Kai", {{"PLZ", "50667"}, {"Mitgliedsnummer", 2}, {"Geschlecht", "m"}});
    tenant(1, "0002", 1);
    tenant(2, "0001", 2);
    tenant(4, "0001", 2);  // second tenant of garden 0001
    tenant(3, "0003", 1);

    struct Case {
        SpecialOrder order;
        QList<int> expected;
    } members[] = {{SpecialOrder::NameVorname, {2, 4, 3, 1}},
                   {SpecialOrder::Postleitzahl, {3, 1, 4, 2}},
                   {SpecialOrder::Mitgliedsnummer, {2, 4, 1}},          // without a number: left out
                   {SpecialOrder::KolonieGarten, {1, 3, 2, 4}},         // colony 1's gardens, colony 2's, then by name
                   {SpecialOrder::Garten, {2, 1, 3, 4}}};
    for (const Case& c : members) {
        // Each call renumbers from scratch, so the previous case's RNr values do not leak into the
        // next check.
        markMembers(db, MemberStatus::Alle, MemberSex::Alle, c.order);
        EXPECT_EQ(listed(), c.expected) << int(c.order);
    }
    // Only person 3 counts as an applicant here.
    EXPECT_EQ(markMembers(db, MemberStatus::Bewerber, MemberSex::Alle, SpecialOrder::NameVorname), 1);
    // Persons 2, 3 and 4 are the men.
    EXPECT_EQ(markMembers(db, MemberStatus::Alle, MemberSex::Maennlich, SpecialOrder::NameVorname), 3);
    EXPECT_EQ(membersHeading(MemberStatus::Bewerber, MemberSex::Weiblich), "Bewerber / weiblich");

    // tenants by colony and garden: first tenants only, no second pass
    markTenants(db, SpecialOrder::KolonieGarten);
    EXPECT_EQ(listed(), (QList<int>{1, 3, 2}));

    // stewards by colony: the steward of two colonies keeps the later place
    insertRow(db, "KOLONIE", {{"KolonieNr", 1}, {"MNr", 4}});
    insertRow(db, "KOLONIE", {{"KolonieNr", 2}, {"MNr", 1}});
    insertRow(db, "KOLONIE", {{"KolonieNr", 3}, {"MNr", 4}});
    insertRow(db, "KOLONIE", {{"KolonieNr", 4}, {"MNr", 0}});
    EXPECT_EQ(markStewards(db, SpecialOrder::Kolonie), 2);
    EXPECT_EQ(listed(), (QList<int>{1, 4}));

    // the board by rank
    insertRow(db, "VORSTAND", {{"RangNr", 2}, {"Aufgabe", "Kasse"}, {"MNr", 1}});
    insertRow(db, "VORSTAND", {{"RangNr", 1}, {"Aufgabe", "Vorsitz"}, {"MNr", 3}});
    markBoard(db);
    EXPECT_EQ(listed(), (QList<int>{3, 1}));

    // award holders need the member's award flag
    insertRow(db, "MITGLIED", {{"MNr", 2}, {"Auszeichnung", true}});
    insertRow(db, "MITGLIED", {{"MNr", 4}, {"Auszeichnung", false}});
    insertRow(db, "AUSZEICHNUNGSTRAEGER", {{"PNr", 2}, {"Auszeichnung", 7}});
    insertRow(db, "AUSZEICHNUNGSTRAEGER", {{"PNr", 4}, {"Auszeichnung", 7}});
    EXPECT_EQ(markAwardHolders(db, 7, SpecialOrder::NameVorname), 1);
}

TEST_F(SpecialListsTest, ParentsOfChildrenBornInTheRangeOrWithoutABirthDate) {
    person(1, "Adam", "Udo", {{"Kinder", true}});
    person(2, "Berg", "Bea", {{"Kinder", true}});
    person(3, "Cron", "Cora", {{"Kinder", true}});
    insertRow(db, "KIND", {{"KindNr", 1}, {"Name", "Adam"}, {"GebDat", "10.10.2010"}});
    insertRow(db, "KIND", {{"KindNr", 2}, {"Name", "Berg"}, {"GebDat", ""}});
    insertRow(db, "KIND", {{"KindNr", 3}, {"Name", "Cron"}, {"GebDat", "01.01.2020"}});
    for (int i = 1; i <= 3; ++i) insertRow(db, "BEZIEHUNG", {{"PNr", i}, {"KindNr", i}, {"Bezeichnung", "Sohn"}});
    // Adam's child was born on the first day of the range and is counted. Berg's child has no
    // birth date and is counted too. Cron's child, born 2020, lies outside.
    EXPECT_EQ(markParents(db, QDate(2010, 10, 10), QDate(2015, 1, 1), SpecialOrder::NameVorname), 2);
    EXPECT_EQ(listed(), (QList<int>{1, 2}));
}

TEST_F(SpecialListsTest, YearFieldAndEmptyLists) {
    ScriptedInteraction& ui = assoc.ui;
    struct Case {
        const char* typed;
        int year;  // 0: refused
        const char* message;
    } cases[] = {{"2026", 2026, ""}, {" 95", 1995, ""}, {"05", 2005, ""}, {"", 0, "Bitte eine Jahreszahl angeben!"},
                 {"7", 0, "Ungültige Jahresangabe"}, {"202", 0, "Ungültige Jahresangabe"}};
    for (const Case& c : cases) {
        ui.clearRecord();
        // A refused year comes back empty and is read here as 0.
        EXPECT_EQ(anniversaryYear(QString::fromUtf8(c.typed), ui).value_or(0), c.year) << c.typed;
        EXPECT_EQ(ui.texts("error").join(""), QString::fromUtf8(c.message)) << c.typed;
    }
    AppContext app = assoc.app();
    ui.clearRecord();
    // With no board rows the list is refused. The same happens to the anniversaries of a year
    // without birth dates; each refusal shows one information message.
    EXPECT_FALSE(runSpecialList(app, {SpecialList::Vorstand}));
    SpecialListChoice feier{SpecialList::Jubilaeen};
    feier.year = 2026;
    EXPECT_FALSE(runSpecialList(app, feier));
    EXPECT_EQ(ui.texts("information"), (QStringList{"Es sind keine Daten vorhanden!", "Keine Geburtstage oder Jubiläen für 2026."}));
}

TEST_F(SpecialListsTest, PrintedFromTheCommandLine) {
    person(1, "Alt", "Anna", {{"GebDat", "14.05.1976"}});
    person(2, "Bald", "Bodo", {{"GebDat", "01.12.1971"}});
    insertRow(db, "KOLONIE", {{"KolonieNr", 1}, {"MNr", 2}, {"Text", "Am See"}});
    const QString root = assoc.paths().startDir;
    // Runs the program's command line for this association with the given arguments and hands back
    // its exit code and error output.
    auto cli = [&](const QStringList& args) { return test::runCli(root, QStringList{"--verein", assoc.paths().name} + args); };

    const QString feier = root + "/feier.pdf";
    test::CliResult r = cli({"list", "special", "jubilaeen", "--year", "2026", "--pdf", feier});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Lines of the PDF text as compared below; the single-space entry checked further down shows
    // that runs of blanks come out as one.
    const QStringList lines = test::squeezedLines(test::pdfText(feier));
    EXPECT_TRUE(lines.contains("Geburtstage und Jubiläen für 2026"));
    // The anniversaries are grouped under month headings; May must come before December, and
    // Anna's 14 May entry is the first line under "Mai".
    const auto may = lines.indexOf("Mai"), december = lines.indexOf("Dezember");
    ASSERT_GE(may, 0);
    EXPECT_GT(december, may);
    EXPECT_EQ(lines.value(may + 1), "14.05.2026 50. Geburtstag Anna Alt");

    const QString obleute = root + "/obleute.pdf";
    r = cli({"list", "special", "obleute", "--pdf", obleute});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(test::pdfText(obleute).contains("Obleute"));
    // Bodo, steward of colony 1, is printed as "surname, first name".
    EXPECT_TRUE(test::pdfText(obleute).contains("Bald, Bodo"));

    // Without any board member the command fails with exit code 1 and the refusal message on
    // standard error.
    r = cli({"list", "special", "vorstand"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Es sind keine Daten vorhanden!")) << r.err.toStdString();
}

}  // namespace
