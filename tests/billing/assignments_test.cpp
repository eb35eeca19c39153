// Levy and insurance assignments: one person at a time, whole groups of members, cancelling,
// and the sort update.
#include "billing/community_work.h"
#include "billing/insurance_rates.h"
#include "billing/mass_assignment.h"
#include "billing/participant_lists.h"
#include "billing_fixture.h"
#include "storage/program_status.h"

using namespace plvx;
using namespace plvx::billing;

namespace {

using test::eur;

// Billing fixture with helpers that read the assignment tables straight from the database.
class AssignmentsTest : public test::BillingTest {
protected:
    // Counts the assignment rows of one item. The table and key column depend on the kind, so one
    // helper serves both levies and insurances.
    int assignments(ItemKind kind, int nr) { return count(assignmentTable(kind), itemKey(kind) + " = ?", {nr}); }
    // The persons holding an item, sorted by MNr, so lists can be compared directly.
    QList<int> assignedPersons(ItemKind kind, int nr) {
        QList<int> out;
        for (const auto& r : db.select("SELECT MNr FROM " + assignmentTable(kind) + " WHERE " + itemKey(kind) +
                                       " = ? ORDER BY MNr", {nr}))
            out << r.toInt("MNr");
        return out;
    }
    // A failing insert for one person, as a broken storage would give it.
    void failInsertFor(const QString& table, int pnr) {
        // The trigger aborts only inserts for this MNr and carries the text "Schreibfehler", which
        // the tests then look for in the error. Its name is fixed, so each test sets it at most
        // once.
        db.exec(QStringLiteral("CREATE TRIGGER test_fail BEFORE INSERT ON %1 WHEN NEW.MNr = %2 "
                               "BEGIN SELECT RAISE(ABORT, 'Schreibfehler'); END").arg(table).arg(pnr));
    }
};

// Wege is created first and Zaun second. Zaun's position 2 is then stamped on the assignment.
TEST_F(AssignmentsTest, OnePersonGetsWhatItHasNotGotYet) {
    const int wege = levy("Wege");
    const int zaun = levy("Zaun", "4");
    const int anna = person(1, "Adler", "Anna");
    // Assigning copies the item's position (RNr) and the current year onto the row.
    ASSERT_TRUE(assignItem(app, ItemKind::Levy, zaun, anna));
    EXPECT_EQ(field("MITGLIED_UMLAGE", "RNr", "MNr = ?", {anna}).toInt(), 2);
    EXPECT_EQ(field("MITGLIED_UMLAGE", "Jahr", "MNr = ?", {anna}).toInt(), year);
    // Only items the person does not have yet are offered, so only Wege is left.
    const auto offered = offeredItems(db, ItemKind::Levy, year, anna);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].nr, wege);

    // A second assignment of Zaun is refused while Wege is still open, which gives the first
    // message below.
    EXPECT_FALSE(assignItem(app, ItemKind::Levy, zaun, anna));
    ASSERT_TRUE(assignItem(app, ItemKind::Levy, wege, anna));
    // Now nothing is left to offer, so the duplicate Wege gets the second message, not the first.
    EXPECT_FALSE(assignItem(app, ItemKind::Levy, wege, anna));
    EXPECT_EQ(ui.texts("information"), (QStringList{"Diese Umlage ist der Person bereits zugeordnet.",
                                                    "Der Person wurden bereits alle möglichen Umlagen zugeordnet"}));
    const auto list = assignmentsOf(db, ItemKind::Levy, year, anna);
    ASSERT_EQ(list.size(), 2u);
    // The person's list is ordered by RNr, so Wege (1) comes before Zaun (2).
    EXPECT_EQ(list[0].Bezeichnung, QStringLiteral("Wege"));  // by RNr
    EXPECT_EQ(list[1].Betrag, eur("4"));

    // Removing asks first.
    ui.clearRecord();
    // Answers are used in the order they are queued: the first removal is cancelled, the second
    // confirmed.
    ui.answerOkCancel(false);
    ui.answerOkCancel(true);
    EXPECT_FALSE(removeAssignment(app, ItemKind::Levy, wege, anna));
    EXPECT_TRUE(removeAssignment(app, ItemKind::Levy, wege, anna));
    // Both attempts asked the same question; the cancelled one changed nothing.
    EXPECT_EQ(ui.texts("confirmOkCancel"), (QStringList(2, "Wollen Sie die Zuordnung wirklich entfernen?")));
    EXPECT_EQ(assignments(ItemKind::Levy, wege), 0);
}

// One insurance per kind of fee: uniform, graduated and individual.
TEST_F(AssignmentsTest, AnInsuranceAssignmentCarriesThePersonsFee) {
    const int uniform = insurance("Haftpflicht", kFeeUniform);
    ASSERT_TRUE(setUniformRate(app, uniform, eur("9")));
    const int graduated = insurance("Gebäude", kFeeGraduated);
    // addStep returns the new step's number as an optional; it is dereferenced here.
    const int gross = *addStep(app, graduated, QStringLiteral("groß"), eur("20"));
    const int individual = insurance("Unfall");
    const int anna = person(1, "Adler", "Anna");
    ui.clearRecord();

    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, uniform, anna));
    // A graduated insurance needs a step; without one, nothing is written.
    EXPECT_FALSE(assignItem(app, ItemKind::Insurance, graduated, anna));  // no step chosen: nothing
    // With a step and no amount, the fee is taken from the step: 20.
    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, graduated, anna, {gross, std::nullopt}));
    // An individual fee of zero is refused with a message.
    EXPECT_FALSE(assignItem(app, ItemKind::Insurance, individual, anna, {0, Money()}));
    EXPECT_EQ(ui.texts("information"), QStringList{"Bitte einen Beitrag grösser Null eingeben!"});
    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, individual, anna, {0, eur("7,77")}));

    const auto list = assignmentsOf(db, ItemKind::Insurance, year, anna);
    ASSERT_EQ(list.size(), 3u);
    // The uniform fee has no step, so its StaffelNr is 0.
    EXPECT_EQ(list[0].Betrag, eur("9"));
    EXPECT_EQ(list[0].StaffelNr, 0);
    EXPECT_EQ(list[1].Staffel, QStringLiteral("groß"));
    EXPECT_EQ(list[1].Betrag, eur("20"));
    EXPECT_EQ(list[1].StaffelNr, gross);
    EXPECT_EQ(list[2].Betrag, eur("7,77"));
}

// The trigger makes the single insert fail.
TEST_F(AssignmentsTest, AFailingSingleAssignmentShowsItsError) {
    const int wege = levy("Wege");
    const int anna = person(1, "Adler", "Anna");
    failInsertFor("MITGLIED_UMLAGE", anna);
    ui.clearRecord();
    EXPECT_FALSE(assignItem(app, ItemKind::Levy, wege, anna));
    ASSERT_FALSE(ui.texts("error").isEmpty());
    // The error starts with a fixed prefix and the table name, followed by the storage's message.
    EXPECT_TRUE(ui.texts("error").first().startsWith("BDEFehler: Mitglied_Umlage ")) << ui.texts("error").first().toStdString();
    EXPECT_TRUE(ui.texts("error").first().contains("Schreibfehler"));
    // The failed insert leaves no row.
    EXPECT_EQ(assignments(ItemKind::Levy, wege), 0);
}

// One assignment is made before display mode; it must survive all five refused calls.
TEST_F(AssignmentsTest, DisplayModeRefusesEveryChange) {
    const int wege = levy("Wege");
    const int anna = person(1, "Adler", "Anna");
    ASSERT_TRUE(assignItem(app, ItemKind::Levy, wege, anna));
    // Display mode is entered after the first assignment.
    enterDisplayMode();
    ui.clearRecord();
    EXPECT_FALSE(assignItem(app, ItemKind::Levy, wege, person(2, "Bauer", "Bea")));
    EXPECT_FALSE(removeAssignment(app, ItemKind::Levy, wege, anna));
    EXPECT_FALSE(assignToMembers(app, ItemKind::Levy, wege, {}).has_value());
    EXPECT_FALSE(cancelAssignments(app, ItemKind::Levy, wege).has_value());
    EXPECT_FALSE(updateSortOrder(app, ItemKind::Levy));
    // Each of the five calls shows the same text once.
    EXPECT_EQ(ui.texts("information"), QStringList(5, storage::displayModeText()));
    // No confirmation is asked, so the refusal happens before any question.
    EXPECT_TRUE(ui.texts("confirmOkCancel").isEmpty());
    EXPECT_EQ(assignments(ItemKind::Levy, wege), 1);
}

// The fourth argument is the key; the fifth person is created with true as a last argument.
TEST_F(AssignmentsTest, BulkFilterPicksMembersOfTheCheckedKeysByName) {
    person(1, "Zander", "Zoe", "a");
    person(2, "Ähm", "Ali", "e");
    person(3, "Fink", "Fritz", "f");
    person(4, "Bewerber", "Ben", "b");
    person(5, "Gelöscht", "Gerd", "a", true);
    person(6, "Frei", "Franz", "-");
    // Only members with key a or e count, sorted by name: Ähm (2) before Zander (1). The fifth
    // person has key a but is left out.
    EXPECT_EQ(bulkPersons(db, {"a", "e"}), (std::vector<int>{2, 1}));  // "Ähm" sorts as "Ahm"
    // With no key, every member is taken: persons 4 and 5 are still left out, and the order is
    // Ähm, Fink, Frei, Zander.
    EXPECT_EQ(bulkPersons(db, {}), (std::vector<int>{2, 3, 6, 1}));   // no box: every member
    // The fifth person is not counted either, so key a counts one.
    EXPECT_EQ(countMembersWithKey(db, "a"), 1);
    EXPECT_EQ(countMembersWithKey(db, "-"), 1);
}

// Three persons have key a and one has key f.
TEST_F(AssignmentsTest, BulkAssignmentTwiceUpdatesInsteadOfDuplicating) {
    const int wege = levy("Wege");
    const int zaun = levy("Zaun");
    for (int p = 1; p <= 4; ++p) person(p, QStringLiteral("P%1").arg(p), "X", p == 4 ? "f" : "a");
    // Only the three with key a.
    ASSERT_EQ(assignToMembers(app, ItemKind::Levy, zaun, {"a"}), 3);
    EXPECT_EQ(ui.texts("information"), QStringList{"Die Umlage wurde 3 Personen zugeordnet."});
    // Stale stamps from another year and an old position are written anew.
    db.exec("UPDATE MITGLIED_UMLAGE SET Jahr = 2020, RNr = 9");
    // Zaun moves up one place, to position 1.
    ASSERT_TRUE(moveItem(app, ItemKind::Levy, zaun, -1));
    // Three existing rows are updated and one is added, giving four rows, not seven.
    ASSERT_EQ(assignToMembers(app, ItemKind::Levy, zaun, {"a", "f"}), 4);
    EXPECT_EQ(assignments(ItemKind::Levy, zaun), 4);
    // All four rows carry the current year and Zaun's new position 1.
    EXPECT_EQ(count("MITGLIED_UMLAGE", "Jahr = ? AND RNr = 1", {year}), 4);
    EXPECT_EQ(assignments(ItemKind::Levy, wege), 0);
    // No transaction is left open after the run.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(AssignmentsTest, IndividualFeesAreAskedPerPersonAndTheRunCanBeAbandoned) {
    const int unfall = insurance("Unfall");
    for (int p = 1; p <= 5; ++p) person(p, QStringLiteral("P%1").arg(p), "X");
    QStringList asked;
    BulkFee fee;
    // Returning nullopt means the person was declined. The fee is 100 cents times the person
    // number, so P1 gets 1,00 and P3 gets 3,00.
    fee.askAmount = [&](int pnr, const QString& name) -> std::optional<Money> {
        asked << name;
        if (pnr == 2 || pnr == 4) return std::nullopt;
        return Money::fromCents(100 * pnr);
    };
    // P2 declined, go on (No); P4 declined, stop (Yes).
    ui.answerYesNo(false);
    ui.answerYesNo(true);
    // Only P1 and P3 are written.
    ASSERT_EQ(assignToMembers(app, ItemKind::Insurance, unfall, {"a"}, fee), 2);
    // P5 is never asked, because the run stopped at P4.
    EXPECT_EQ(asked, (QStringList{"P1, X", "P2, X", "P3, X", "P4, X"}));
    EXPECT_EQ(ui.texts("confirmYesNo"), (QStringList(2, "Wollen Sie die Zuordnung ganz abbrechen?")));
    EXPECT_EQ(ui.texts("information"), QStringList{"Die Versicherung wurde 2 Personen zugeordnet."});
    EXPECT_EQ(assignedPersons(ItemKind::Insurance, unfall), (QList<int>{1, 3}));
    // P3's fee is 3 × 100 cents.
    EXPECT_EQ(money("MITGLIED_VERSICHERUNG", "Betrag", "MNr = 3", {}), eur("3"));
}

// Without a BulkFee, each amount is asked as text, with the item and the person's name as the
// prompt.
TEST_F(AssignmentsTest, IndividualFeesThroughTheInteraction) {
    const int unfall = insurance("Unfall");
    person(1, "Adler", "Anna");
    person(2, "Bauer", "Bea");
    // Adler gets 12,50. The "0" for Bauer is refused by the check, and the No to the following
    // question keeps the run going without Bauer.
    ui.answerText(QStringLiteral("12,50"));
    ui.answerText(QStringLiteral("0"));  // refused by the check, counts as not confirmed
    ui.answerYesNo(false);
    // One person is written.
    ASSERT_EQ(assignToMembers(app, ItemKind::Insurance, unfall, {}), 1);
    EXPECT_EQ(ui.texts("askText"), (QStringList{"Unfall\nAdler, Anna", "Unfall\nBauer, Bea"}));
    EXPECT_EQ(ui.texts("information"), (QStringList{"Bitte einen Beitrag grösser Null eingeben!",
                                                    "Die Versicherung wurde 1 Personen zugeordnet."}));
    EXPECT_EQ(money("MITGLIED_VERSICHERUNG", "Betrag", "MNr = 1", {}), eur("12,50"));
}

// Here the failure comes in the middle of a mass run instead of a single assignment.
TEST_F(AssignmentsTest, AnErrorKeepsTheBlocksAlreadyCommitted) {
    const int wege = levy("Wege");
    // The names are zero-padded, so name order equals number order, and the committed blocks are
    // exactly P01 to P24.
    for (int p = 1; p <= 30; ++p) person(p, QStringLiteral("P%1").arg(p, 2, 10, QLatin1Char('0')), "X");
    failInsertFor("MITGLIED_UMLAGE", 25);
    ui.clearRecord();
    EXPECT_FALSE(assignToMembers(app, ItemKind::Levy, wege, {"a"}).has_value());
    // The last error reports that the run ended with an error.
    EXPECT_EQ(ui.texts("error").last(), QStringLiteral("Die Zuordnung der Umlage wurde mit einem Fehler beendet!"));
    // n = 30: blocks of 3; P25 fails in the block P25..P27, so P01..P24 stay.
    EXPECT_EQ(assignments(ItemKind::Levy, wege), 24);
    // The failed block is closed; no transaction is left open.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(AssignmentsTest, AbbrechenStopsTheMassAssignmentAndKeepsTheCommittedBlocks) {
    const int wege = levy("Wege");
    // The same 30 zero-padded names, so the kept blocks are a prefix.
    for (int p = 1; p <= 30; ++p) person(p, QStringLiteral("P%1").arg(p, 2, 10, QLatin1Char('0')), "X");
    ui.clearRecord();
    ui.cancelProgressAfter(2);  // the bar moves with each block of 3: "Abbrechen" after the second
    EXPECT_FALSE(assignToMembers(app, ItemKind::Levy, wege, {"a"}).has_value());
    // Two blocks of 3 make 6 rows.
    EXPECT_EQ(assignments(ItemKind::Levy, wege), 6);
    EXPECT_TRUE(ui.texts("information").isEmpty());  // no "… zugeordnet."
    // Cancelling leaves no transaction open.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(AssignmentsTest, MassRunsInsideACallersTransactionCommitNothingOfIt) {
    // The demo association writes everything in one transaction: a mass run inside it must not
    // commit the caller's rows with its blocks, and a failure undoes the run only.
    const int wege = levy("Wege");
    const int zaun = levy("Zaun");
    for (int p = 1; p <= 30; ++p) person(p, QStringLiteral("P%1").arg(p, 2, 10, QLatin1Char('0')), "X");
    ui.clearRecord();
    // The caller's own transaction, opened before the runs.
    db.Tarns_Start();
    // A change of the caller's that must share the caller's fate.
    storage::updateRows(db, "VEREIN", {{"Name", "vom Aufrufer"}}, "1 = 1", {});
    // All 30 persons get the levy inside the caller's transaction.
    EXPECT_EQ(assignToMembers(app, ItemKind::Levy, wege, {"a"}, {}, true), 30);
    // The work share also goes to all 30.
    EXPECT_EQ(assignWorkShare(app, eur("30,00"), "a"), 30);
    // The trigger is set only now, so the earlier runs were unaffected.
    failInsertFor("MITGLIED_UMLAGE", 25);
    EXPECT_FALSE(assignToMembers(app, ItemKind::Levy, zaun, {"a"}, {}, true).has_value());
    // The caller's transaction is still open after the failed run.
    ASSERT_TRUE(db.inTransaction());
    EXPECT_EQ(assignments(ItemKind::Levy, zaun), 0);  // the failed run is undone as a whole
    EXPECT_EQ(assignments(ItemKind::Levy, wege), 30);
    // Rolling back the caller's transaction removes the earlier run's 30 rows, the work rows and
    // the changed name. None of them was committed by the runs.
    db.rollback();
    EXPECT_EQ(count("MITGLIED_UMLAGE"), 0);
    EXPECT_EQ(count("ARBEIT"), 0);
    EXPECT_NE(field("VEREIN", "Name", "1 = 1", {}).toString(), QStringLiteral("vom Aufrufer"));
}

// Cancelling asks first; this covers the empty case, a declined question, and removing all items
// at once.
TEST_F(AssignmentsTest, CancellingAllAssignmentsOfAnItem) {
    const int wege = levy("Wege");
    const int zaun = levy("Zaun");
    for (int p = 1; p <= 3; ++p) person(p, QStringLiteral("P%1").arg(p), "X");
    // None there: nothing happens and nothing is said after the question.
    ui.answerOkCancel(true);
    // The question is asked even with nothing to cancel. It is the only thing shown, and the count
    // is 0.
    EXPECT_EQ(cancelAssignments(app, ItemKind::Levy, wege), 0);
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"confirmOkCancel", "Sollen a l l e Zuordnungen dieser Umlage gelöscht werden?"}}));

    // Both levies go to all three persons.
    ASSERT_TRUE(assignToMembers(app, ItemKind::Levy, wege, {}, {}, true));
    ASSERT_TRUE(assignToMembers(app, ItemKind::Levy, zaun, {}, {}, true));
    ui.clearRecord();
    ui.answerOkCancel(false);
    // A declined question gives no count.
    EXPECT_FALSE(cancelAssignments(app, ItemKind::Levy, wege).has_value());
    ui.answerOkCancel(true);
    EXPECT_EQ(cancelAssignments(app, ItemKind::Levy, wege), 3);
    EXPECT_EQ(ui.texts("information"), QStringList{"Es wurde die Zuordnung zu 3 Personen aufgehoben."});
    // Cancelling one item leaves the other item's three rows.
    EXPECT_EQ(assignments(ItemKind::Levy, zaun), 3);

    ui.clearRecord();
    ui.answerOkCancel(true);
    // Every levy assignment is removed after a single warning.
    ASSERT_TRUE(cancelAllItems(app, ItemKind::Levy));
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"confirmOkCancel", "ACHTUNG: A L L E Umlagenzuordnungen werden gelöscht!"}}));
    EXPECT_EQ(count("MITGLIED_UMLAGE"), 0);
}

// Two persons with different keys; assigning all does not filter by key.
TEST_F(AssignmentsTest, AssigningAllGivesInsurancesOfUniformFeeOnly) {
    const int uniform = insurance("Haftpflicht", kFeeUniform);
    ASSERT_TRUE(setUniformRate(app, uniform, eur("9")));
    const int individual = insurance("Unfall");
    person(1, "Adler", "Anna");
    person(2, "Bauer", "Bea", "f");
    // The record is cleared, so only the question of the next call is shown.
    ui.clearRecord();
    ui.answerOkCancel(true);
    // Only insurances with a uniform fee are assigned, with one question for all.
    ASSERT_TRUE(assignAllItems(app, ItemKind::Insurance));
    EXPECT_EQ(ui.shown(), (std::vector<Shown>{{"confirmOkCancel", "Die Versicherungen mit einheitlichem Beitrag\n\r"
                                                                  "werden allen Mitgliedern zugeordnet."}}));
    // Bea, with key f, gets the insurance too.
    EXPECT_EQ(assignedPersons(ItemKind::Insurance, uniform), (QList<int>{1, 2}));
    // The insurance with individual fees gets no assignments.
    EXPECT_EQ(assignments(ItemKind::Insurance, individual), 0);

    const int wege = levy("Wege");
    const int zaun = levy("Zaun");
    ui.answerOkCancel(true);
    ASSERT_TRUE(assignAllItems(app, ItemKind::Levy));
    // Two levies for two persons make 4 rows.
    EXPECT_EQ(assignments(ItemKind::Levy, wege) + assignments(ItemKind::Levy, zaun), 4);
}

TEST_F(AssignmentsTest, TheSortUpdateCopiesTheNewPositions) {
    const int wege = levy("Wege");
    const int zaun = levy("Zaun");
    const int gebaeude = insurance("Gebäude", kFeeGraduated);
    const int klein = *addStep(app, gebaeude, QStringLiteral("klein"), eur("5"));
    const int anna = person(1, "Adler", "Anna");
    ASSERT_TRUE(assignItem(app, ItemKind::Levy, wege, anna));
    ASSERT_TRUE(assignItem(app, ItemKind::Levy, zaun, anna));
    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, gebaeude, anna, {klein, std::nullopt}));
    // Moving the item changes its own position only; the assignments keep their old RNr.
    ASSERT_TRUE(moveItem(app, ItemKind::Levy, zaun, -1));
    // The person's list still shows the old order.
    EXPECT_EQ(assignmentsOf(db, ItemKind::Levy, year, anna).front().Bezeichnung, QStringLiteral("Wege"));
    // The sort update copies the items' current positions onto the assignments.
    ASSERT_TRUE(updateSortOrder(app, ItemKind::Levy));
    EXPECT_EQ(assignmentsOf(db, ItemKind::Levy, year, anna).front().Bezeichnung, QStringLiteral("Zaun"));

    // Every insurance row gets a wrong position, which the update must replace.
    db.exec("UPDATE MITGLIED_VERSICHERUNG SET RNr = 7");
    ui.clearRecord();
    ASSERT_TRUE(updateSortOrder(app, ItemKind::Insurance));
    // The only insurance has position 1, so 7 becomes 1.
    EXPECT_EQ(field("MITGLIED_VERSICHERUNG", "RNr", "MNr = ?", {anna}).toInt(), 1);
    // The progress shows one line per item, made of the item name and the step name.
    EXPECT_EQ(ui.progress().front().caption, QStringLiteral("Sortierung aktualisieren"));
    EXPECT_EQ(ui.progress()[1].text, QStringLiteral("Gebäude klein"));
}

// Messages come in call order: the insurance call has no items, the levy call has no persons, and
// the third call shows nothing.
TEST_F(AssignmentsTest, TheWindowNeedsItemsAndMembers) {
    EXPECT_FALSE(assignmentWindowUsable(app, ItemKind::Insurance));
    levy("Wege");
    EXPECT_FALSE(assignmentWindowUsable(app, ItemKind::Levy));
    person(1, "Adler", "Anna");
    EXPECT_TRUE(assignmentWindowUsable(app, ItemKind::Levy));
    EXPECT_EQ(ui.texts("information"), (QStringList{"Es sind noch keine Versicherungsdaten definiert!",
                                                    "Es sind noch keine Mitgliederdaten definiert!"}));
}

// Only persons with the given step are numbered, by name: Adler 1, Zander 2. Bauer has the other
// step and gets 0.
TEST_F(AssignmentsTest, ParticipantListsNumberTheAssignedPersonsByName) {
    const int gebaeude = insurance("Gebäude", kFeeGraduated);
    const int klein = *addStep(app, gebaeude, QStringLiteral("klein"), eur("5"));
    const int gross = *addStep(app, gebaeude, QStringLiteral("groß"), eur("9"));
    const int zoe = person(1, "Zander", "Zoe");
    const int anna = person(2, "Adler", "Anna");
    const int bea = person(3, "Bauer", "Bea");
    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, gebaeude, zoe, {klein, std::nullopt}));
    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, gebaeude, anna, {klein, std::nullopt}));
    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, gebaeude, bea, {gross, std::nullopt}));
    // All numbers are set to 7 first, so the marking must clear numbers as well as set them.
    db.exec("UPDATE PERSON SET RNr = 7");

    EXPECT_EQ(markParticipants(app, ItemKind::Insurance, gebaeude, klein), 2);
    EXPECT_EQ(field("PERSON", "RNr", "PNr = ?", {anna}).toInt(), 1);
    EXPECT_EQ(field("PERSON", "RNr", "PNr = ?", {zoe}).toInt(), 2);
    EXPECT_EQ(field("PERSON", "RNr", "PNr = ?", {bea}).toInt(), 0);
    // The heading names the insurance and the step.
    EXPECT_EQ(participantHeading(db, ItemKind::Insurance, gebaeude, klein), QStringLiteral("Gebäude - Staffelbeitrag: klein"));
    // The filter selects by step and insurance number.
    EXPECT_EQ(participantFilter(ItemKind::Insurance, gebaeude, klein).where, QStringLiteral("StaffelNr = ? AND VNr = ?"));

    const int wege = levy("Wege");
    ui.clearRecord();
    // An item without participants gives 0 and a message, and clears every number.
    EXPECT_EQ(markParticipants(app, ItemKind::Levy, wege), 0);
    EXPECT_EQ(ui.texts("information"), QStringList{"Es sind keine Teilnehmer vorhanden."});
    EXPECT_EQ(count("PERSON", "RNr <> 0"), 0);

    // The overview numbers all three persons in table order, so Zoe, with PNr 1, gets 1.
    EXPECT_EQ(numberPersonsForOverview(app, ItemKind::Levy), 3);  // table order
    EXPECT_EQ(field("PERSON", "RNr", "PNr = ?", {zoe}).toInt(), 1);
    // The overview heading carries the year.
    EXPECT_EQ(overviewHeading(ItemKind::Insurance, year), QStringLiteral("Versicherungsnehmer Jahresrechnung 2026"));
}

}  // namespace
