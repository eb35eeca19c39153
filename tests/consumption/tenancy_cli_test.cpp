// plvx-cli tenancy end and tenancy start: the change of tenant with the interim reading and the
// old tenant's interim settlement, all or nothing.
#include "consumption_fixture.h"
#include "masterdata/membership.h"
#include "masterdata/tenancy.h"

namespace plvx::test {
namespace {

class TenancyCommands : public ConsumptionTest {
protected:
    // Runs plvx-cli on the association with 01.06.2026 as the current day, which makes 26.06.2026
    // a future date.
    CliResult cli(const QStringList& args) {
        return runCliOn(assoc, "01.06.2026", args);
    }
    // Person 1 is a member holding meter 1, last read at 100 on 31.12.2025; person 2 exists but is
    // not yet a member.
    void SetUp() override {
        settings("o", "2,00", 7);
        // The year of the change is the one settled: the interim reading splits it.
        ASSERT_TRUE(consumption::setMethodAndPeriod(app, MeterKind::Water, "o", consumption::PeriodChoice::CurrentYear));
        izn = gardenWithMeter(1, 100, MeterKind::Water, 1, QStringLiteral("31.12.2025"));
        ASSERT_TRUE(masterdata::join(app, 1, QStringLiteral("01.01.2020")));
        person(2, QStringLiteral("Neumann"));
    }
    int izn = 0;
};

TEST_F(TenancyCommands, EndTakesTheInterimReadingAndSettlesTheOldTenantOrChangesNothing) {
    // Refusals leave tenancy, readings and settlements as they were.
    const std::pair<QStringList, QString> refused[] = {
        {{"tenancy", "end", "1", "--date", "26.05.2026", "--wasser", "150"}, "Antwort: Abbrechen"},
        {{"--yes", "tenancy", "end", "1", "--date", "26.05.2026", "--wasser", "90"},
         "Fehler: Der Zählerstand muß größer oder gleich der letzten Ablesung sein!"},
        {{"--yes", "tenancy", "end", "1", "--date", "26.06.2026", "--wasser", "150"},
         "Fehler: Ablesetermin kann nicht in der Zukunft liegen!"},
        {{"--yes", "tenancy", "end", "1", "--date", "26.05.2026", "--strom", "150"},
         "Fehler: Dem Garten 1 ist kein Stromzähler zugeordnet."},
        {{"--yes", "tenancy", "end", "2"}, "Fehler: Den Garten 2 gibt es nicht."},
    };
    // Each refusal exits with 1, prints its reason and leaves the tenancy, the single reading and
    // the empty settlement table as they were.
    for (const auto& [call, message] : refused) {
        SCOPED_TRACE(call.join(u' ').toStdString());
        const CliResult r = cli(call);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
        EXPECT_EQ(masterdata::gardensOf(db, 1).size(), 1);
        EXPECT_EQ(count("WZAEHLERSTAND"), 1);
        EXPECT_EQ(count("WABRECHNUNG"), 0);
    }
    // This case fails with exit code 2 rather than 1.
    EXPECT_EQ(cli({"tenancy", "end", "1", "--date", "26.05.2026"}).exitCode, 2);  // a date without a reading

    // The reading takes a decimal comma; the interim reading is stored first, then the old
    // tenant's ZwV is written.
    const CliResult r = cli({"--yes", "tenancy", "end", "1", "--date", "26.05.2026", "--wasser", "150,5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Zwischenablesung Wasserzähler 1 am 26.05.2026: 150,5")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Pacht beendet: Garten 1, bisher Name1, Vorname1 (PNr 1).")) << r.out.toStdString();
    const auto last = consumption::lastReading(db, MeterKind::Water, izn);
    EXPECT_EQ(last->Art, consumption::kInterimReading);
    // Only the settlements of 2026, the year the interim reading splits, are listed.
    const auto settled = consumption::settlementsOfMeter(db, MeterKind::Water, izn, 2026);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled.front().RTyp, "ZwV");
    EXPECT_EQ(settled.front().PNr, 1);
    EXPECT_TRUE(masterdata::gardensOf(db, 1).isEmpty());

    // Only a member takes the garden; the next settlement goes to the new tenant.
    auto start = cli({"tenancy", "start", "1", "2"});
    // Person 2 is not yet a member, so the start is refused.
    EXPECT_EQ(start.exitCode, 1);
    EXPECT_TRUE(start.err.contains("Fehler: Nur ein Mitglied kann einen Garten pachten.")) << start.err.toStdString();
    ASSERT_TRUE(masterdata::join(app, 2, QStringLiteral("01.05.2026")));
    start = cli({"tenancy", "start", "1", "2"});
    ASSERT_EQ(start.exitCode, 0) << start.err.toStdString();
    EXPECT_EQ(start.out.trimmed(), "Garten 1 verpachtet an Neumann, Vorname2 (PNr 2).");
    // The garden is already leased to person 2, so a second start fails.
    EXPECT_EQ(cli({"tenancy", "start", "1", "1"}).exitCode, 1);  // leased already
    // The ZwN made through settle is charged to the new tenant, person 2.
    const CliResult zwn = cli({"settle", "w", "--meter", "1", "--type", "ZwN", "--date", "01.06.2026"});
    ASSERT_EQ(zwn.exitCode, 0) << zwn.err.toStdString();
    EXPECT_EQ(consumption::settlementsOfMeter(db, MeterKind::Water, izn, 2026).back().PNr, 2);
}

}  // namespace
}  // namespace plvx::test
