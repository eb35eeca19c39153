// Community work: shares and credits per member and billing year.
#include "billing/community_work.h"
#include "billing_fixture.h"
#include "storage/program_status.h"

using namespace plvx;
using namespace plvx::billing;

namespace {

using test::eur;

// Adds nothing; it only names the suite.
class CommunityWorkTest : public test::BillingTest {};

TEST_F(CommunityWorkTest, SharesAndCreditsOfMembersInTheBillingYear) {
    const int anna = person(1, "Adler", "Anna");
    const int ben = person(2, "Bewerber", "Ben", "b");
    // The pair is the share (Anteil) followed by the work done (Geleistet), as the reads below
    // confirm.
    ASSERT_TRUE(saveWork(app, anna, {eur("30"), eur("12,50")}));
    EXPECT_EQ(workOf(db, anna, year)->Geleistet, eur("12,50"));
    // Saving again for the same person and year updates the existing row instead of adding one.
    ASSERT_TRUE(saveWork(app, anna, {eur("30"), eur("30")}));
    EXPECT_EQ(count("ARBEIT", "PNr = ?", {anna}), 1);
    // The saved row belongs to the billing year only.
    EXPECT_FALSE(workOf(db, anna, year - 1).has_value());

    // Ben has key "b" and so is no member: the save is refused with an information message.
    EXPECT_FALSE(saveWork(app, ben, {eur("30"), Money()}));
    EXPECT_EQ(ui.texts("information"), QStringList{"Die Person 2 ist kein Mitglied."});

    ui.clearRecord();
    // From here on the year counts as invoiced, so every change must be refused.
    enterDisplayMode();
    EXPECT_FALSE(saveWork(app, anna, {eur("1"), Money()}));
    EXPECT_FALSE(assignWorkShare(app, eur("1"), QString()).has_value());
    // One display-mode message for each of the two refused calls.
    EXPECT_EQ(ui.texts("information"), QStringList(2, storage::displayModeText()));
    // The share is still the 30 saved earlier, so the refused save changed nothing.
    EXPECT_EQ(workOf(db, anna, year)->Anteil, eur("30"));
}

TEST_F(CommunityWorkTest, ASharePerFeeKeyKeepsTheCredits) {
    const int anna = person(1, "Adler", "Anna", "a");
    const int eva = person(2, "Ernst", "Eva", "e");
    const int emil = person(3, "Ernst", "Emil", "e");
    // A deleted member with key "e", who must be left out of counts and assignments.
    person(4, "Gelöscht", "Gerd", "e", true);
    ASSERT_TRUE(saveWork(app, eva, {eur("10"), eur("8")}));
    // Eva and Emil; the deleted Gerd is not counted.
    EXPECT_EQ(countWorkAssignment(db, "e"), 2);

    // Returns how many members received the share.
    ASSERT_EQ(assignWorkShare(app, eur("25"), "e"), 2);
    EXPECT_EQ(workOf(db, eva, year)->Anteil, eur("25"));
    // The share goes from 10 to 25 while the earlier credit of 8 is kept.
    EXPECT_EQ(workOf(db, eva, year)->Geleistet, eur("8"));
    // Emil had no row, so he gets a new one with zero credit.
    EXPECT_EQ(workOf(db, emil, year)->Geleistet, Money());
    // Anna has key "a" and is not touched by an assignment for "e".
    EXPECT_FALSE(workOf(db, anna, year).has_value());
    EXPECT_EQ(count("ARBEIT", "PNr = 4"), 0);

    // A key that no member has returns no count and reports that nobody was selected.
    EXPECT_FALSE(assignWorkShare(app, eur("25"), "f").has_value());
    EXPECT_EQ(ui.texts("information"), QStringList{"Keine Mitglieder ausgewählt!"});
}

TEST_F(CommunityWorkTest, ZeroForEveryoneAndTheCleanUpOnClosing) {
    const int anna = person(1, "Adler", "Anna");
    const int bea = person(2, "Bauer", "Bea");
    ASSERT_TRUE(saveWork(app, bea, {eur("20"), eur("5")}));
    // A 2019 row with nothing in it, written directly, to show that the clean-up also covers
    // earlier years.
    storage::insertRow(db, "ARBEIT", {{"PNr", anna}, {"Jahr", 2019}, {"Anteil", storage::mv(Money())},
                                      {"Geleistet", storage::mv(Money())}});
    // An empty key assigns the share to all members, here both Anna and Bea.
    ASSERT_EQ(assignWorkShare(app, Money(), QString()), 2);
    removeEmptyWorkRows(app);
    // Anna's rows had nothing (also the old year's); Bea keeps her credit and gets a negative charge.
    EXPECT_EQ(count("ARBEIT", "PNr = ?", {anna}), 0);
    EXPECT_EQ(workOf(db, bea, year)->Geleistet, eur("5"));
    EXPECT_EQ(workOf(db, bea, year)->Anteil, Money());
    // Neither the assignment nor the clean-up may leave a transaction open.
    EXPECT_FALSE(db.inTransaction());
}

}  // namespace
