// The lists of levies and insurances as printed: the participants of one item, the overview per
// person and the year's definitions, read back from the PDF with pdftotext. The expected rows and
// totals are worked out by hand from the fixture.
#include "billing/insurance_rates.h"
#include "billing/mass_assignment.h"
#include "billing/participant_lists.h"
#include "billing_fixture.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"
#include "support/pdf_support.h"

#include <QDir>

using namespace plvx;
using namespace plvx::billing;

namespace {

using test::eur;

class ParticipantListTest : public test::BillingTest {
protected:
    // Zander (a, garden 0007), Adler (a, 0002), Müller (f), Meyer (a, 0012), Özdemir (partner),
    // Bauer (deleted). Levies: Wegebau 25,00 for Zander, Adler, Müller; Wasserleitung 40,00 for
    // Adler and Meyer; a levy of the year before, held by Özdemir.
    ParticipantListTest() {
        test::guiApp();
        reports::ensureReportFiles(assoc.paths().startDir);
        // The condition "1 = 1" renames every VEREIN row, and top() expects this name as the first
        // printed line of every report in this file.
        storage::updateRows(db, "VEREIN", {{"Name", QStringLiteral("KGV Süd e.V.")}}, "1 = 1", {});
        // Person numbers 1 to 6 are the pnr values that assignItem takes below. Person 6 is
        // flagged with the last argument and shows up in no expected list. The insertion order
        // (Zander first) is the table order that the levy overview keeps, while the item lists
        // sort by name.
        person(1, "Zander", "Zoe");
        person(2, "Adler", "Anna");
        person(3, "Müller", "Max", "f");
        person(4, "Meyer", "Mia");
        person(5, "Özdemir", "Ayşe", "e");
        person(6, "Bauer", "Bea", "a", true);
        // Only persons 1, 2 and 4 get a garden, so the rows of Müller and Özdemir carry no garden
        // number.
        garden("0007", 1);
        garden("0002", 2);
        garden("0012", 4);
        // The numbers returned by levy() go into fixture fields, because the cases of the first
        // test hold pointers to them.
        wege = levy("Wegebau", "25,00");
        wasser = levy("Wasserleitung", "40,00");
        // Each assignment must succeed. 3 × 25,00 and 2 × 40,00 give the totals 75,00 and 155,00
        // that the later tests expect.
        for (int pnr : {1, 2, 3}) EXPECT_TRUE(assignItem(app, ItemKind::Levy, wege, pnr));
        for (int pnr : {2, 4}) EXPECT_TRUE(assignItem(app, ItemKind::Levy, wasser, pnr));
        // A levy of year - 1, assigned to person 5 directly in the tables (next statement). The
        // overview and definitions tests check that it never shows up for the current year.
        storage::insertRow(db, "UMLAGE", {{"UNr", 90}, {"Jahr", year - 1}, {"Nummer", 1}, {"Bezeichnung", "Zaun"},
                                          {"Kurzbezeichnung", "Zaun"}, {"Betrag", storage::mv(eur("99,00"))}, {"URNr", 1}});
        storage::insertRow(db, "MITGLIED_UMLAGE", {{"MNr", 5}, {"UNr", 90}, {"Jahr", year - 1}, {"RNr", 1}});
        // Drops the messages recorded during setup, so checks such as ui.shown().empty() see only
        // what the test itself caused.
        ui.clearRecord();
    }

    // Each garden lies in colony 1 and is named after its number. The PAECHTER row makes the given
    // person its tenant, which fills the Garten column.
    void garden(const QString& gnr, int tenant) {
        storage::insertRow(db, "GARTEN", {{"GNr", gnr}, {"GBez", gnr}, {"Kolonie", 1}});
        storage::insertRow(db, "PAECHTER", {{"MNr", tenant}, {"GNr", gnr}});
    }

    // Laube (graduated: klein 18,00 for Zander and Adler, groß 32,00 for Meyer), Hausrat
    // (individual: Adler 12,34, Özdemir 0,66), Unfall (uniform 12,50, every member).
    void insurances() {
        // addStep returns the step numbers. They serve both for the assignment and, in the first
        // test, for selecting one step's participants; they are dereferenced unchecked.
        laube = insurance("Laube", kFeeGraduated);
        klein = *addStep(app, laube, "klein", eur("18,00"));
        gross = *addStep(app, laube, "groß", eur("32,00"));
        // Persons 1 and 2 get step klein and person 4 gets groß. The amount half of the pair stays
        // empty for a step fee.
        for (int pnr : {1, 2}) EXPECT_TRUE(assignItem(app, ItemKind::Insurance, laube, pnr, {klein, std::nullopt}));
        EXPECT_TRUE(assignItem(app, ItemKind::Insurance, laube, 4, {gross, std::nullopt}));
        hausrat = insurance("Hausrat");
        // Individual fees carry step 0 and an amount per person: 12,34 + 0,66 = 13,00 is the
        // Hausrat total expected later.
        EXPECT_TRUE(assignItem(app, ItemKind::Insurance, hausrat, 2, {0, eur("12,34")}));
        EXPECT_TRUE(assignItem(app, ItemKind::Insurance, hausrat, 5, {0, eur("0,66")}));
        unfall = insurance("Unfall", kFeeUniform);
        EXPECT_TRUE(setUniformRate(app, unfall, eur("12,50")));
        // The empty filters plus true assign Unfall to persons 1 to 5 (count 5). Person 6 is left
        // out, so the Unfall total is 5 × 12,50 = 62,50.
        EXPECT_EQ(assignToMembers(app, ItemKind::Insurance, unfall, {}, {}, true), 5);
        ui.clearRecord();
    }

    // The report as PDF, its lines with the words squeezed.
    QStringList printed(const reports::ReportRequest& r) {
        // A fresh engine is built per call and reports its errors through ui. Each call overwrites
        // the same liste.pdf in the start directory.
        reports::ReportEngine engine(assoc.paths().reportsDir(), ui, assoc.clock);
        const QString file = QDir(assoc.paths().startDir).filePath(QStringLiteral("liste.pdf"));
        // If writing fails, the recorded error texts are attached to the failure message.
        EXPECT_TRUE(engine.writePdf(r, file)) << ui.texts("error").join(u'\n').toStdString();
        // The PDF text is split into lines with the words joined by single blanks, so each row
        // compares as one plain string.
        return test::squeezedLines(test::pdfText(file));
    }
    // The association and the heading above the list.
    static QStringList top(const QStringList& lines) { return lines.mid(0, 2); }
    // The lines from the column header (exclusive) to the page footer (exclusive).
    static QStringList body(const QStringList& lines, const QString& header) {
        const qsizetype from = lines.indexOf(header);
        EXPECT_GE(from, 0) << header.toStdString() << "\n" << lines.join(u'\n').toStdString();
        QStringList out;
        // Reading stops at the first line beginning "Gedruckt am", so only the part up to the
        // first page footer is returned.
        for (qsizetype i = from + 1; i < lines.size() && !lines[i].startsWith(QStringLiteral("Gedruckt am")); ++i)
            out << lines[i];
        return out;
    }

    // Zero means "not yet created": the steps stay 0 in tests that never call insurances().
    int wege = 0, wasser = 0, laube = 0, klein = 0, gross = 0, hausrat = 0, unfall = 0;
};

TEST_F(ParticipantListTest, TheParticipantsOfOneItemWithTheirAmountsAndTotal) {
    insurances();
    // Case keeps addresses of the fixture's numbers and reads them through *c.nr and *c.step
    // inside the loop.
    struct Case {
        ItemKind kind;
        int* nr;
        int* step;
        QString heading;
        QStringList rows;  // the rows and the total line
    };
    // A step of 0 asks for the whole item. The heading then carries no step name, as for Wegebau,
    // Hausrat and Unfall.
    int none = 0;
    // Rows are numbered from 1 and sorted by name, e.g. Adler before Zander. Each list ends in a
    // total line with the participant count and the summed amount, e.g. 2 × 18,00 = 36,00 for step
    // klein.
    const Case cases[] = {
        {ItemKind::Levy, &wege, &none, "Wegebau",
         {"1 Adler, Anna 0002 25,00", "2 Müller, Max 25,00", "3 Zander, Zoe 0007 25,00", "Summe (3 Teilnehmer) 75,00"}},
        {ItemKind::Insurance, &laube, &klein, "Laube - Staffelbeitrag: klein",
         {"1 Adler, Anna 0002 klein 18,00", "2 Zander, Zoe 0007 klein 18,00", "Summe (2 Teilnehmer) 36,00"}},
        {ItemKind::Insurance, &laube, &gross, "Laube - Staffelbeitrag: groß",
         {"1 Meyer, Mia 0012 groß 32,00", "Summe (1 Teilnehmer) 32,00"}},
        {ItemKind::Insurance, &hausrat, &none, "Hausrat - Individuelle Beiträge",
         {"1 Adler, Anna 0002 12,34", "2 Özdemir, Ayşe 0,66", "Summe (2 Teilnehmer) 13,00"}},
        // every member not deleted: 5 × 12,50
        {ItemKind::Insurance, &unfall, &none, "Unfall - einheitlicher Beitrag",
         {"1 Adler, Anna 0002 12,50", "2 Meyer, Mia 0012 12,50", "3 Müller, Max 12,50", "4 Özdemir, Ayşe 12,50",
          "5 Zander, Zoe 0007 12,50", "Summe (5 Teilnehmer) 62,50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading.toStdString());
        // participantReport returns an optional, which is empty when there are no participants
        // (next test).
        const auto r = participantReport(app, c.kind, *c.nr, *c.step);
        ASSERT_TRUE(r);
        // Levies and insurances print through different report definitions.
        EXPECT_EQ(r->report, c.kind == ItemKind::Levy ? QStringLiteral("RepUmlage") : QStringLiteral("RepVersicherung"));
        const QStringList lines = printed(*r);
        EXPECT_EQ(top(lines), (QStringList{"KGV Süd e.V.", c.heading}));
        // Only the insurance list has the Staffel column. It stays empty for items without steps,
        // as the Hausrat and Unfall rows show.
        const QString header = c.kind == ItemKind::Levy ? QStringLiteral("Nr. Name, Vorname Garten Betrag")
                                                        : QStringLiteral("Nr. Name, Vorname Garten Staffel Beitrag");
        EXPECT_EQ(body(lines, header), c.rows);
    }
    // None of the five reports showed any message.
    EXPECT_TRUE(ui.shown().empty());
}

TEST_F(ParticipantListTest, AnItemWithoutParticipantsPrintsNothing) {
    // The new levy has nobody assigned, so no report comes back and exactly one information
    // message is shown.
    const int zaun = levy("Zaun");
    EXPECT_FALSE(participantReport(app, ItemKind::Levy, zaun).has_value());
    EXPECT_EQ(ui.texts("information"), QStringList{"Es sind keine Teilnehmer vorhanden."});
}

TEST_F(ParticipantListTest, TheLevyOverviewListsEachPersonsLeviesOfTheYear) {
    // Unlike participantReport, overviewReport returns the request itself, not an optional.
    // Without insurances() only the two levies of the year are listed.
    const auto r = overviewReport(app, ItemKind::Levy);
    EXPECT_EQ(r.report, QStringLiteral("RepUmlagenteilnehmer"));
    const QStringList lines = printed(r);
    EXPECT_EQ(top(lines), (QStringList{"KGV Süd e.V.", QStringLiteral("Umlagenteilnehmer Jahresrechnung 2026")}));
    // Persons in table order; Özdemir's levy of the year before and the persons without a levy
    // are left out. 3 × 25,00 + 2 × 40,00 = 155,00.
    EXPECT_EQ(body(lines, "Name, Vorname Garten Umlage Betrag"),
              (QStringList{"Zander, Zoe 0007", "Wegebau 25,00", "zusammen 25,00",
                           "Adler, Anna 0002", "Wegebau 25,00", "Wasserleitung 40,00", "zusammen 65,00",
                           "Müller, Max", "Wegebau 25,00", "zusammen 25,00",
                           "Meyer, Mia 0012", "Wasserleitung 40,00", "zusammen 40,00",
                           "Summe (4 Personen, 5 Zuordnungen) 155,00"}));
}

TEST_F(ParticipantListTest, TheInsuranceOverviewListsTheMembersByName) {
    insurances();
    // Unlike the levy overview, persons come in name order here (Adler first). The count 10 is 3
    // Laube + 2 Hausrat + 5 Unfall.
    const auto r = overviewReport(app, ItemKind::Insurance);
    EXPECT_EQ(r.report, QStringLiteral("RepVersicherungsnehmer"));
    const QStringList lines = printed(r);
    EXPECT_EQ(top(lines), (QStringList{"KGV Süd e.V.", QStringLiteral("Versicherungsnehmer Jahresrechnung 2026")}));
    // 18,00 + 12,34 + 12,50 = 42,84; 32,00 + 12,50 = 44,50; 0,66 + 12,50 = 13,16; 18,00 + 12,50 =
    // 30,50; all: 36,00 + 32,00 + 13,00 + 5 × 12,50 = 143,50
    EXPECT_EQ(body(lines, "Name, Vorname Garten Versicherung Staffel Beitrag"),
              (QStringList{"Adler, Anna 0002", "Laube klein 18,00", "Hausrat 12,34", "Unfall 12,50", "zusammen 42,84",
                           "Meyer, Mia 0012", "Laube groß 32,00", "Unfall 12,50", "zusammen 44,50",
                           "Müller, Max", "Unfall 12,50", "zusammen 12,50",
                           "Özdemir, Ayşe", "Hausrat 0,66", "Unfall 12,50", "zusammen 13,16",
                           "Zander, Zoe 0007", "Laube klein 18,00", "Unfall 12,50", "zusammen 30,50",
                           "Summe (5 Personen, 10 Versicherungen) 143,50"}));
}

TEST_F(ParticipantListTest, TheDefinitionsOfTheYear) {
    insurances();
    {
        // The short name is cut to eight characters ("Wasserle"). The closing line adds one of
        // each levy, 25,00 + 40,00 = 65,00, as the amount per person.
        const auto r = definitionsReport(app, ItemKind::Levy);
        EXPECT_EQ(r.report, QStringLiteral("RepUmlagenDef"));
        const QStringList lines = printed(r);
        EXPECT_EQ(top(lines), (QStringList{"KGV Süd e.V.", QStringLiteral("Umlagen Jahresrechnung 2026")}));
        // the levy of the year before is not among them
        EXPECT_EQ(body(lines, "Nr. Bezeichnung Kurzbez. Betrag"),
                  (QStringList{"1 Wegebau Wegebau 25,00", "2 Wasserleitung Wasserle 40,00",
                               "2 Umlagen, zusammen je Person 65,00"}));
    }
    {
        const auto r = definitionsReport(app, ItemKind::Insurance);
        EXPECT_EQ(r.report, QStringLiteral("RepVersicherungenDef"));
        const QStringList lines = printed(r);
        EXPECT_EQ(top(lines), (QStringList{"KGV Süd e.V.", QStringLiteral("Versicherungen Jahresrechnung 2026")}));
        // A graduated insurance lists its numbered steps beneath it. The individual one has no
        // amount, and the closing line gives only the count, 3, without a sum.
        EXPECT_EQ(body(lines, "Nr. Bezeichnung Kurzbez. Beitragsart Beitrag"),
                  (QStringList{"1 Laube Laube gestaffelt", "1. klein 18,00", "2. groß 32,00", "2 Hausrat Hausrat individuell",
                               "3 Unfall Unfall einheitlich 12,50", "3 Versicherungen"}));
    }
}

TEST_F(ParticipantListTest, AmountsBeforeTheEuroArePrintedInDM) {
    // The billing year is set to 2001 in the table, and the levy of that year is inserted directly
    // as UNr 91 for person 2.
    db.exec("UPDATE PROGRAMMSTATUS SET Jahresrechnung = 2001");
    storage::insertRow(db, "UMLAGE", {{"UNr", 91}, {"Jahr", 2001}, {"Nummer", 1}, {"Bezeichnung", "Wegebau"},
                                      {"Kurzbezeichnung", "Wegebau"}, {"Betrag", storage::mv(eur("50,00"))}, {"URNr", 1}});
    storage::insertRow(db, "MITGLIED_UMLAGE", {{"MNr", 2}, {"UNr", 91}, {"Jahr", 2001}, {"RNr", 1}});
    const auto r = participantReport(app, ItemKind::Levy, 91);
    ASSERT_TRUE(r);
    // A year before the euro gives the currency "DM", while the amount 50,00 is printed unchanged.
    EXPECT_EQ(r->currency, QStringLiteral("DM"));
    const QStringList lines = printed(*r);
    EXPECT_TRUE(lines.contains(QStringLiteral("Summe (1 Teilnehmer) 50,00")));
    // The note on the currency must appear on exactly one line.
    EXPECT_TRUE(lines.filter(QStringLiteral("Beträge in DM")).size() == 1) << lines.join(u'\n').toStdString();
}

}  // namespace
