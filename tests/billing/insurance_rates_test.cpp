// The fee rates of insurances: uniform fee, graduated steps, and changed fees written into
// the assignments.
#include "billing/insurance_rates.h"
#include "billing_fixture.h"

using namespace plvx;
using namespace plvx::billing;

namespace {

using test::eur;

// Adds one reader for the fee stored on a member's insurance assignment.
class InsuranceRatesTest : public test::BillingTest {
protected:
    Money assignedFee(int vnr, int pnr) {
        // Keyed by insurance number and member number; returns the stored units as Money.
        return money("MITGLIED_VERSICHERUNG", "Betrag", "VNr = ? AND MNr = ?", {vnr, pnr});
    }
};

TEST_F(InsuranceRatesTest, AChangedUniformFeeIsPushedToEveryAssignedMember) {
    const int vnr = insurance("Haftpflicht", kFeeUniform);
    // A zero rate is refused with an information message.
    EXPECT_FALSE(setUniformRate(app, vnr, Money()));
    EXPECT_EQ(ui.texts("information"), QStringList{"Bitte geben Sie einen Beitragssatz größer Null ein."});
    ui.clearRecord();
    // Nobody assigned yet: stored without a word.
    ASSERT_TRUE(setUniformRate(app, vnr, eur("12")));
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(field("VERSICHERUNG", "ResInt", "VNr = ?", {vnr}).toInt(), 1);

    // Twelve members are assigned; each takes the current uniform fee as the amount on the
    // assignment, as member 7 shows.
    for (int p = 1; p <= 12; ++p) ASSERT_TRUE(assignItem(app, ItemKind::Insurance, vnr, person(p, QStringLiteral("P%1").arg(p), "X")));
    EXPECT_EQ(assignedFee(vnr, 7), eur("12"));
    ui.clearRecord();
    // The changed rate is written into all 12 assignments and the number of changed persons is
    // reported.
    ASSERT_TRUE(setUniformRate(app, vnr, eur("14,40")));
    EXPECT_EQ(ui.texts("information"), QStringList{"Es wurden die Beitragssätze für 12 Personen geändert."});
    // Betrag holds integer units, so the bound parameter is the units of 14,40 as qlonglong.
    EXPECT_EQ(count("MITGLIED_VERSICHERUNG", "Betrag = ?", {qlonglong(eur("14,40").units())}), 12);
    // The progress dialog is captioned for the update and shows the insurance's name.
    EXPECT_EQ(ui.progress().front().caption, QStringLiteral("Beitragssätze aktualisieren"));
    EXPECT_EQ(ui.progress().front().text, QStringLiteral("Haftpflicht"));
    // The update must not leave a transaction open.
    EXPECT_FALSE(db.inTransaction());

    // The same fee again: nothing to push.
    ui.clearRecord();
    // The rate is unchanged, so no assignment changes and nothing is reported.
    ASSERT_TRUE(setUniformRate(app, vnr, eur("14,40")));
    EXPECT_TRUE(ui.texts("information").isEmpty());
}

TEST_F(InsuranceRatesTest, StepsAreKeptGapFreeAndTheirChangedFeeReachesTheirMembersOnly) {
    const int vnr = insurance("Gebäude", kFeeGraduated);
    // addStep returns the new step's number; dereferencing it assumes creation succeeded.
    const int klein = *addStep(app, vnr, QStringLiteral("klein"), eur("5"));
    const int mittel = *addStep(app, vnr, QStringLiteral("mittel"), eur("8"));
    const int gross = *addStep(app, vnr, QStringLiteral("groß"), eur("11"));
    EXPECT_FALSE(addStep(app, vnr, QStringLiteral(" "), eur("5")).has_value());
    EXPECT_FALSE(addStep(app, vnr, QStringLiteral("leer"), Money()).has_value());
    // One information message for each refused call, in call order: a blank name, then a zero fee.
    EXPECT_EQ(ui.texts("information"), (QStringList{"Bitte eine Bezeichnung eingeben!",
                                                    "Bitte geben Sie einen Beitrag größer Null ein."}));

    const int a = person(1, "Adler", "Anna"), b = person(2, "Bauer", "Bea"), c = person(3, "Celik", "Cem");
    // The pair picks step klein for the assignment; nullopt leaves the second value unset.
    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, vnr, a, {klein, std::nullopt}));
    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, vnr, b, {klein, std::nullopt}));
    ASSERT_TRUE(assignItem(app, ItemKind::Insurance, vnr, c, {gross, std::nullopt}));
    EXPECT_EQ(field("MITGLIED_VERSICHERUNG", "StaffelNr", "MNr = ?", {c}).toInt(), gross);

    ui.clearRecord();
    // Raising klein from 5 to 6 reaches only Anna and Bea, hence 2 persons; Cem on groß keeps 11.
    ASSERT_TRUE(editStep(app, klein, QStringLiteral("klein"), eur("6")));
    EXPECT_EQ(ui.texts("information"), QStringList{"Es wurden die Beitragssätze für 2 Personen geändert."});
    EXPECT_EQ(assignedFee(vnr, a), eur("6"));
    EXPECT_EQ(assignedFee(vnr, b), eur("6"));
    EXPECT_EQ(assignedFee(vnr, c), eur("11"));
    // For a step, the progress text is the insurance name followed by the step name.
    EXPECT_EQ(ui.progress().front().text, QStringLiteral("Gebäude klein"));

    // A step in use stays; a free one goes and the others close up.
    ui.clearRecord();
    // Cem still uses groß, so deleting it fails with an error and the step stays.
    EXPECT_FALSE(deleteStep(app, gross));
    EXPECT_EQ(ui.texts("error"), QStringList{"Dieser Beitragssatz ist noch Mitgliedern zugeordnet.\n\rLöschen nicht möglich!"});
    // Moves groß up by one place, ahead of mittel.
    ASSERT_TRUE(moveStep(app, gross, -1));
    ASSERT_TRUE(deleteStep(app, mittel));
    QStringList order;
    // After mittel is deleted the remaining steps are renumbered 1 and 2, without a gap.
    for (const auto& st : stepsOf(db, vnr)) order << QString::number(st.SNr) + u' ' + st.Bezeichnung;
    EXPECT_EQ(order, (QStringList{"1 klein", "2 groß"}));
}

TEST_F(InsuranceRatesTest, WithoutRatesTheKindFallsBackToIndividual) {
    const int uniform = insurance("Einheitlich", kFeeUniform);
    const int graduated = insurance("Gestaffelt", kFeeGraduated);
    // A uniform kind without a rate and a graduated kind without steps both fall back, each with
    // its own error message.
    EXPECT_EQ(finishRates(app, uniform), kFeeIndividual);
    EXPECT_EQ(finishRates(app, graduated), kFeeIndividual);
    EXPECT_EQ(ui.texts("error"),
              (QStringList{"Der einheitliche Beitragssatz ist Null. \n\rDie Beitragsart wird auf individuell zurückgesetzt!",
                           "Es wurden keine Beiträge eingegeben. \n\rDie Beitragsart wird auf individuell zurückgesetzt!"}));
    // The fallback is stored on the insurance, not only returned.
    EXPECT_EQ(itemByNr(db, ItemKind::Insurance, graduated)->Beitragsart, kFeeIndividual);

    const int ok = insurance("Mit Satz", kFeeUniform);
    ASSERT_TRUE(setUniformRate(app, ok, eur("3")));
    ui.clearRecord();
    // With a rate stored, the kind stays uniform and nothing is shown.
    EXPECT_EQ(finishRates(app, ok), kFeeUniform);
    EXPECT_TRUE(ui.shown().empty());
}

}  // namespace
