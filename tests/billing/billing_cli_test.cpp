// plvx-cli prices, fees, levy, insurance, assign, unassign, work and individual, run as a user
// runs them.
#include "billing/community_work.h"
#include "billing/contributions.h"
#include "billing/individual_amounts.h"
#include "billing/prices.h"
#include "billing_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

using namespace plvx;
using namespace plvx::billing;

namespace {

using test::eur;

class BillingCli : public test::BillingTest {
protected:
    // Every call is run against the fixture association's start directory. It also gets the same
    // association name and a fixed "today", so stored years and dates do not depend on the real
    // clock.
    test::CliResult cli(const QStringList& args) {
        return test::runCli(assoc.paths().startDir, QStringList{"--verein", "Verein", "--today", "01.03.2026"} + args);
    }
    // Runs "--json <what> list" and returns its "rows" array. A failing run is recorded as a test
    // failure but still parsed. Output that is not JSON gives a null document, whose object has no
    // "rows", so the caller gets an empty array.
    QJsonArray list(const char* what) {
        const auto r = cli({"--json", what, "list"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8()).object()["rows"].toArray();
    }
};

// All four levy adds are started before any of them is waited on, so they run at the same time
// against one store. Each must still exit 0, and together they must hold exactly the running
// numbers 1 to 4, with no number given twice and none skipped.
TEST_F(BillingCli, LevyAddsStartedAtOnceAllSucceedWithTheirOwnNumbers) {
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const char* name : {"Eins", "Zwei", "Drei", "Vier"}) {
        auto p = std::make_unique<QProcess>();
        // QProcess is used directly rather than cli, because cli waits for its run to end. So the
        // binary comes from the PLVX_CLI environment variable, and --root and the fixed flags are
        // repeated here by hand.
        p->start(qEnvironmentVariable("PLVX_CLI"), {"--root", assoc.paths().startDir, "--verein", "Verein", "--today",
                                                    "01.03.2026", "levy", "add", "--name", name, "--betrag", "5"});
        runs.push_back(std::move(p));
    }
    for (auto& p : runs) {
        // Waits up to 60 s for each process; waitForFinished returns false on a timeout, and the
        // ASSERT then stops the test.
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    QSet<int> running;
    // Collected into a set so the comparison ignores the order in which the rows come back.
    for (const QJsonValue& v : list("levy")) running.insert(v.toObject().value("running").toInt());
    EXPECT_EQ(running, (QSet<int>{1, 2, 3, 4}));
}

TEST_F(BillingCli, LeviesWithTheirRunningNumbersItemsAndAccounts) {
    for (const char* name : {"Eins", "Zwei", "Drei", "Vier"})
        ASSERT_EQ(cli({"levy", "add", "--name", name, "--betrag", "5"}).exitCode, 0) << name;
    // Deleting levy 3 leaves a gap in 1, 2, 4. The next add must fill that gap with running number
    // 3 rather than take 5, which is what the "Umlage 3 angelegt." message checks.
    EXPECT_EQ(cli({"--yes", "levy", "delete", "3"}).exitCode, 0);
    const auto added = cli({"levy", "add", "--name", "Wegebau Nord", "--kurz", "Wege", "--betrag", "12,50"});
    EXPECT_EQ(added.out.trimmed(), QStringLiteral("Umlage 3 angelegt."));
    // After the delete, the rows are 1, 2 and 4, and the new levy is expected as the fourth row
    // while carrying running number 3.
    const QJsonObject wege = list("levy").at(3).toObject();
    EXPECT_EQ(wege.value("running").toInt(), 3);
    // Running number 3 is expected with item 202 and accounts 2302 and 5302. In the dialog test
    // the first levy uses accounts 2300 and 5300, so each running number has its own item and
    // account numbers.
    EXPECT_EQ(wege.value("postennr").toInt(), 202);
    EXPECT_EQ(wege.value("einnahmenkonto").toInt(), 2302);
    EXPECT_EQ(wege.value("ausgabenkonto").toInt(), 5302);
    // The amount is entered with a decimal comma ("12,50") and comes back in JSON with a dot and
    // two decimals ("12.50").
    EXPECT_EQ(wege.value("betrag").toString(), QStringLiteral("12.50"));

    const auto refused = cli({"levy", "add", "--name", "Null", "--betrag", "0"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("Fehler: Es muss ein Betrag > 0 eingegeben werden!")) << refused.err.toStdString();
    // Levy 7 does not exist, so editing it fails; editing the refilled number 3 succeeds.
    EXPECT_EQ(cli({"levy", "edit", "7", "--name", "X"}).exitCode, 1);
    EXPECT_EQ(cli({"levy", "edit", "3", "--name", "Wegebau Süd"}).exitCode, 0);
    // Renaming the levy also renames its account 5302 in the books of the current year.
    EXPECT_EQ(bookkeeping::accountByNumber(db, year, 5302)->Bezeichnung, QStringLiteral("Wegebau Süd"));
    // Without --yes the question is answered No: nothing is deleted.
    EXPECT_EQ(cli({"levy", "delete", "1"}).exitCode, 1);
    // The refused delete left all four levies in place.
    EXPECT_EQ(list("levy").size(), 4);
}

TEST_F(BillingCli, InsurancesWithTheirKindsAndAssignments) {
    person(1, "Adler", "Anna");
    person(2, "Bauer", "Bea", "f");
    ASSERT_EQ(cli({"insurance", "add", "--name", "Haftpflicht", "--kind", "1", "--beitrag", "12"}).exitCode, 0);
    // Each --step option is one "name=fee" pair, so this graduated insurance gets two steps.
    ASSERT_EQ(cli({"insurance", "add", "--name", "Gebäude", "--kind", "2", "--step", "klein=5", "--step", "groß=9"}).exitCode, 0);
    // A uniform insurance without fee falls back to individual.
    const auto noFee = cli({"insurance", "add", "--name", "Unfall", "--kind", "1"});
    // The run exits 1 with the reset message, yet "Unfall" is still stored with kind 3, as the
    // listing below shows.
    EXPECT_EQ(noFee.exitCode, 1);
    EXPECT_TRUE(noFee.err.contains("Die Beitragsart wird auf individuell zurückgesetzt!"));
    // Kind 3 with a --beitrag ends with exit code 2, not the 1 of the other refusals, and stores
    // nothing.
    EXPECT_EQ(cli({"insurance", "add", "--name", "X", "--kind", "3", "--beitrag", "1"}).exitCode, 2);

    const QJsonArray all = list("insurance");
    // Three rows: Haftpflicht, Gebäude, and "Unfall", reset to kind "3". "X" from the exit-2 call
    // is absent.
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(1).toObject().value("steps").toArray().size(), 2);
    EXPECT_EQ(all.at(2).toObject().value("kind").toString(), QStringLiteral("3"));
    EXPECT_EQ(all.at(2).toObject().value("einnahmenkonto").toInt(), 3602);

    // Bulk assignment by status keys; the later fee edit reports 2 persons, so both persons
    // received this insurance.
    EXPECT_EQ(cli({"assign", "insurance", "1", "--bulk", "--status", "a,f"}).exitCode, 0);
    // Person 2 gets step "groß", whose fee 9 is checked below as the assignment amount.
    EXPECT_EQ(cli({"assign", "insurance", "2", "--pnr", "2", "--step", "groß"}).exitCode, 0);
    EXPECT_EQ(cli({"assign", "insurance", "3", "--pnr", "1"}).exitCode, 1);  // kind 3 needs its amount
    // With --betrag the bulk run can set kind 3 for every matched person; the count of 2 rows with
    // 4,20 confirms both.
    EXPECT_EQ(cli({"assign", "insurance", "3", "--bulk", "--betrag", "4,20"}).exitCode, 0);
    EXPECT_EQ(money("MITGLIED_VERSICHERUNG", "Betrag", "MNr = 2 AND StaffelNr > 0", {}), eur("9"));
    // Amounts are stored as integer units, so the query binds eur("4,20").units() rather than a
    // decimal.
    EXPECT_EQ(count("MITGLIED_VERSICHERUNG", "Betrag = ?", {qlonglong(eur("4,20").units())}), 2);

    // Changing the uniform fee carries the new fee over to the existing assignments and reports
    // how many persons were changed.
    const auto pushed = cli({"insurance", "edit", "1", "--beitrag", "13,50"});
    EXPECT_EQ(pushed.exitCode, 0);
    EXPECT_TRUE(pushed.out.contains("Es wurden die Beitragssätze für 2 Personen geändert."));
    // Even with --yes, the kind of an insurance that is already assigned is refused.
    const auto kind = cli({"--yes", "insurance", "edit", "1", "--kind", "3"});
    EXPECT_EQ(kind.exitCode, 1);
    EXPECT_TRUE(kind.err.contains("Fehler: Diese Versicherung ist bereits Mitgliedern zugeordnet.\nDie Beitragsart läßt sich "
                                  "nur nach Löschen der Zuordnungen ändern!"));
    // Only after every assignment of insurance 1 is removed does the same kind change pass,
    // leaving no MITGLIED_VERSICHERUNG row for it.
    EXPECT_EQ(cli({"--yes", "unassign", "insurance", "1", "--all"}).exitCode, 0);
    EXPECT_EQ(cli({"--yes", "insurance", "edit", "1", "--kind", "3"}).exitCode, 0);
    EXPECT_EQ(count("MITGLIED_VERSICHERUNG", "VNr = 1"), 0);
}

TEST_F(BillingCli, PricesFeesWorkAndIndividualAmounts) {
    person(1, "Adler", "Anna", "e");
    // Prices are rounded to four significant digits and accept both decimal signs. So 12,34567
    // becomes 12,35 (printed with four decimals as 12,3500), and 0.123456 becomes 0.1235.
    const auto prices = cli({"prices", "set", "--pacht2", "12,34567", "--grundsteuer", "0.123456"});
    ASSERT_EQ(prices.exitCode, 0) << prices.err.toStdString();
    EXPECT_TRUE(prices.out.contains("Pacht 2: 12,3500"));
    EXPECT_EQ(loadPrices(db).Grundsteuerpreis, 0.1235);
    // Fees are set per status key, here "e"; "20,5" is stored as 20,50.
    EXPECT_EQ(cli({"fees", "set", "e", "--land", "10", "--vereinsbeitrag", "20,5"}).exitCode, 0);
    EXPECT_EQ(contributionOf(db, "e")->BeitragVerein, eur("20,50"));
    // A non-numeric fee fails the whole call.
    EXPECT_EQ(cli({"fees", "set", "e", "--land", "x", "--vereinsbeitrag", "1"}).exitCode, 1);

    EXPECT_EQ(cli({"work", "set", "1", "--anteil", "30", "--geleistet", "10"}).exitCode, 0);
    // The bulk run overwrites the share set just before (30 becomes 25) but keeps the credited 10.
    EXPECT_EQ(cli({"work", "bulk", "--status", "e", "--anteil", "25"}).exitCode, 0);
    EXPECT_EQ(workOf(db, 1, year)->Anteil, eur("25"));
    EXPECT_EQ(workOf(db, 1, year)->Geleistet, eur("10"));
    // Slots are numbered from 1 on the command line, so slot 2 is stored at index 1.
    EXPECT_EQ(cli({"individual", "set", "1", "2", "--text", "Schlüssel", "--betrag", "15"}).exitCode, 0);
    EXPECT_EQ(loadIndividualAmounts(db, 1)->TextInd[1], QStringLiteral("Schlüssel"));

    // Once display mode is entered, changing commands are refused with its message.
    enterDisplayMode();
    const auto shown = cli({"work", "set", "1", "--anteil", "1"});
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_TRUE(shown.err.contains("Fehler: Anzeigemodus: Jahresrechnungen erstellt, aber noch nicht abgeschlossen."));
    // No levy was created in this test, so levy 1 is refused by its number, whatever the display
    // mode.
    EXPECT_EQ(cli({"assign", "levy", "1", "--bulk"}).exitCode, 1);  // no levy: refused by its number
}

// Prices and fees have bounds no association reaches, so that every invoice stays far inside what
// the books can hold; a fee below 0 would silently drop out of the invoices.
TEST_F(BillingCli, PricesAndFeesBeyondTheirBoundsOrBelowZeroAreRefused) {
    // Sets up one valid value of each kind, so the loop below can show that no refused call
    // changes it.
    person(1, "Adler", "Anna");
    ASSERT_EQ(cli({"prices", "set", "--pacht1", "0,35"}).exitCode, 0);
    ASSERT_EQ(cli({"fees", "set", "a", "--land", "10", "--vereinsbeitrag", "20"}).exitCode, 0);
    ASSERT_EQ(cli({"levy", "add", "--name", "Wege", "--betrag", "5"}).exitCode, 0);
    ASSERT_EQ(cli({"insurance", "add", "--name", "Haftpflicht", "--kind", "1", "--beitrag", "12"}).exitCode, 0);
    ASSERT_EQ(cli({"insurance", "add", "--name", "Gebäude", "--kind", "2", "--step", "klein=5"}).exitCode, 0);
    ASSERT_EQ(cli({"insurance", "add", "--name", "Sonder", "--kind", "3"}).exitCode, 0);
    // Snapshot of the prices, taken to compare after the refused calls.
    const LeasePrices pricesBefore = loadPrices(db);
    const QString feeLimit = QStringLiteral("Der Betrag darf höchstens 99.999,99 € betragen.");
    // Each entry holds one refused call and the message it must print to stderr.
    const struct {
        QStringList args;
        QString message;
    } refused[] = {
        {{"prices", "set", "--pacht1", "99999999999999999999,99"}, "Pacht 1: Der Preis darf höchstens 9.999 € je m² betragen."},
        {{"prices", "set", "--pacht2", "5000000"}, "Pacht 2: Der Preis darf höchstens 9.999 € je m² betragen."},
        {{"prices", "set", "--grundsteuer", "9999,6"},  // four significant digits: 10.000
         "öffentlich rechtliche Lasten: Der Preis darf höchstens 9.999 € je m² betragen."},
        {{"fees", "set", "a", "--land", "-5,00", "--vereinsbeitrag", "20"}, "Der Beitrag darf nicht negativ sein!"},
        {{"fees", "set", "a", "--land", "10", "--vereinsbeitrag", "100000"}, feeLimit},
        {{"levy", "add", "--name", "Teuer", "--betrag", "100000"}, feeLimit},
        {{"levy", "edit", "1", "--betrag", "250000,00"}, feeLimit},
        {{"insurance", "edit", "1", "--beitrag", "100000"}, feeLimit},
        {{"insurance", "edit", "2", "--step", "klein=100000"}, feeLimit},
        {{"assign", "insurance", "3", "--bulk", "--betrag", "100000"}, feeLimit},
        {{"assign", "insurance", "3", "--bulk", "--betrag", "-3"}, "Bitte einen Beitrag grösser Null eingeben!"},
        // nobody answers the question for each member's amount: no amount is no run
        {{"assign", "insurance", "3", "--bulk"},
         "Für eine Versicherung mit individuellem Beitrag bitte mit --betrag den Beitrag angeben."},
        {{"individual", "set", "1", "1", "--text", "Zaun", "--betrag", "100000"}, feeLimit},
        {{"work", "set", "1", "--anteil", "100000"}, feeLimit},
    };
    // Every call must exit 1 and print its message; the arguments are added to a failure so the
    // failing entry can be found.
    for (const auto& r : refused) {
        const auto result = cli(r.args);
        EXPECT_EQ(result.exitCode, 1) << r.args.join(u' ').toStdString();
        EXPECT_TRUE(result.err.contains(r.message)) << r.args.join(u' ').toStdString() << '\n' << result.err.toStdString();
    }
    // Nothing any refused call touched may have changed: prices, fees, the one levy, the insurance
    // rates, assignments, individual amounts and community work.
    const LeasePrices pricesAfter = loadPrices(db);
    EXPECT_EQ(pricesAfter.Pachtpreis, pricesBefore.Pachtpreis);
    EXPECT_EQ(pricesAfter.Grundsteuerpreis, pricesBefore.Grundsteuerpreis);
    EXPECT_EQ(contributionOf(db, "a")->BeitragLand, eur("10"));
    EXPECT_EQ(contributionOf(db, "a")->BeitragVerein, eur("20"));
    EXPECT_EQ(count("UMLAGE"), 1);
    // "1 = 1" as the condition sums over every row of the table.
    EXPECT_EQ(money("UMLAGE", "Betrag", "1 = 1", {}), eur("5"));
    EXPECT_EQ(money("VERSICHERUNG", "Beitrag", "Beitragsart = '1'", {}), eur("12"));
    EXPECT_EQ(money("STAFFELBEITRAG", "Betrag", "1 = 1", {}), eur("5"));
    EXPECT_EQ(count("MITGLIED_VERSICHERUNG"), 0);
    EXPECT_TRUE(loadIndividualAmounts(db, 1)->BetragInd[0].isZero());
    // The refused work call must not even have created an empty work row.
    EXPECT_FALSE(workOf(db, 1, year).has_value());

    // the bounds themselves are taken
    EXPECT_EQ(cli({"prices", "set", "--pacht1", "9999"}).exitCode, 0);
    EXPECT_EQ(loadPrices(db).Pachtpreis[0], 9999.0);
    EXPECT_EQ(cli({"fees", "set", "a", "--land", "99999,99", "--vereinsbeitrag", "0"}).exitCode, 0);
    EXPECT_EQ(contributionOf(db, "a")->BeitragLand, eur("99999,99"));
}

}  // namespace
