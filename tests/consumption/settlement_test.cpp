// Settlements written through the engine: the credit chain over a year and a change of tenant,
// the rules on existing settlements, the batch run and reset, deleting and editing.
#include "consumption_fixture.h"

#include "storage/program_status.h"

#include <QDir>

namespace plvx::test {
namespace {

using consumption::SettlementType;

// Uses ConsumptionTest's fixture unchanged; each test sets up its own prices, terms, meters and
// readings before it settles anything.
class Settlement : public ConsumptionTest {};

// Worked case: 10.4 at 1.50 = 15.60, the fee 100 / 3 = 33.33, net 48.93, 7 % tax 3.43, gross
// 52.36, half of it the advance 26.18, and the invoice 52.36 + 26.18 = 78.54.
TEST_F(Settlement, StandardSettlementCarriesItsAdvanceIntoTheNextYear) {
    settings("o", "1,50", 7);
    terms("100", 50);
    const int izn = gardenWithMeter(1, 100);
    gardenWithMeter(2);
    gardenWithMeter(3);  // three meters share the basic fee
    reading(izn, "31.12.2025", 110.4);

    // settle gives the new settlement's number, or nothing on a refusal; the protocol is printed
    // so a failure explains itself.
    const auto rnr = settle(izn, SettlementType::Std);
    ASSERT_TRUE(rnr) << protocol().join('\n').toStdString();
    const auto r = row(*rnr);
    EXPECT_EQ(r.RTyp, "Std");
    EXPECT_EQ(r.PNr, 1);
    EXPECT_EQ(r.Anrede, "Herr");
    EXPECT_EQ(r.Bezeichnung, "Wasserabrechnung 2026/1 /1 ");
    EXPECT_EQ(r.VerbrTage, 365);
    EXPECT_DOUBLE_EQ(r.Verbrauch, 10.4);
    EXPECT_EQ(r.Preis, eur("1,50"));
    EXPECT_EQ(r.NVerbrBetrag, eur("15,60"));
    EXPECT_EQ(r.Grund, eur("33,33"));
    EXPECT_EQ(r.NettoBetrag, eur("48,93"));
    EXPECT_EQ(r.AnteilSteuer, eur("3,43"));
    EXPECT_EQ(r.BruttoBetrag, eur("52,36"));
    EXPECT_EQ(r.Voraus, eur("26,18"));
    EXPECT_EQ(r.RBetrag, eur("78,54"));
    // The advance becomes the meter's credit, which the next settlement deducts.
    EXPECT_EQ(credit(izn), eur("26,18"));
    EXPECT_EQ(protocol(), (QStringList{"Protokoll Standardabrechnung: 1 /1 /2026/Name1, Vorname1",
                                       "Abrechnung wurde erstellt."}));

    // The next billing year deducts the credit.
    assoc.clock.set(QDateTime(QDate(2027, 3, 1), QTime(12, 0)));
    // Moving the status to 2027 makes the next settlement part of a new billing year; 2026 is then
    // chosen as its period, the previous year.
    db.exec("UPDATE PROGRAMMSTATUS SET Jahresrechnung = 2027, Kalenderjahr = 2027");
    ASSERT_TRUE(consumption::setMethodAndPeriod(app, MeterKind::Water, "o", consumption::PeriodChoice::PreviousYear));
    // 120.8 − 110.4 = 10.4 again, so the gross repeats at 52.36 and only the credit makes a
    // difference.
    reading(izn, "31.12.2026", 120.8);
    const auto next = consumption::settleMeter(app, MeterKind::Water, {izn, SettlementType::Std, "01.03.2027", 0});
    ASSERT_TRUE(next) << protocol().join('\n').toStdString();
    EXPECT_EQ(row(*next).Guthaben, eur("26,18"));
    EXPECT_EQ(row(*next).RBetrag, eur("52,36"));  // 52.36 + its own advance 26.18 − the credit 26.18
}

// A change of tenant with an interim reading on 26.05.2025: 146 days for the old tenant, 219 for
// the new one. Basic fee 73 for one meter, price 2.00, 10 % tax, advance 50 %, old credit 30.
class TenantChange : public Settlement {
protected:
    // The credit of 30 is set before the readings; the interim reading ("z") of 120 splits 100 →
    // 150 into 20 for the old tenant and 30 for the new one.
    void SetUp() override {
        settings("o", "2,00", 10);
        terms("73", 50);
        izn = gardenWithMeter(1, 100);
        person(2, "Neu", "w");
        ASSERT_TRUE(consumption::setCredit(app, MeterKind::Water, izn, eur("30")));
        reading(izn, "26.05.2025", 120, "z");
        reading(izn, "31.12.2025", 150);
    }
    // Ends person 1's tenancy of the meter's garden and hands it to person 2, so later settlements
    // go to the new tenant.
    void changeTenant() {
        const QString gnr = consumption::loadMeter(db, MeterKind::Water, izn)->GNr;
        endTenancy(1, gnr);
        tenancy(2, gnr);
    }
    int izn = 0;
};

TEST_F(TenantChange, InterimSettlementsSplitTheYearAndCarryTheCredits) {
    // ZwV: 20 at 2.00 = 40.00, fee 73 × 146 / 365 = 29.20, 69.20 + 6.92 = 76.12, minus the credit 30.
    const auto zwv = settle(izn, SettlementType::ZwV);
    ASSERT_TRUE(zwv) << protocol().join('\n').toStdString();
    auto r = row(*zwv);
    EXPECT_EQ(r.Bezeichnung, "Wasserendabrechnung 2026/1 /1 ");
    EXPECT_EQ(r.VerbrTage, 146);
    EXPECT_EQ(r.Grund, eur("29,20"));
    EXPECT_EQ(r.BruttoBetrag, eur("76,12"));
    // The leaving tenant pays no advance, so RBetrag is 76.12 − 30 = 46.12.
    EXPECT_EQ(r.Voraus, Money());
    EXPECT_EQ(r.Guthaben, eur("30"));
    EXPECT_EQ(r.RBetrag, eur("46,12"));
    // The ZwV used up the credit and adds none of its own.
    EXPECT_EQ(credit(izn), Money());

    changeTenant();
    // ZwN: 219 days left; advance 76.12 / 146 × 219 = 114.18, half of it 57.09.
    const auto zwn = settle(izn, SettlementType::ZwN);
    ASSERT_TRUE(zwn) << protocol().join('\n').toStdString();
    r = row(*zwn);
    EXPECT_EQ(r.PNr, 2);
    EXPECT_EQ(r.Anrede, "Frau");
    EXPECT_EQ(r.VerbrTage, 219);
    // The ZwN charges only this advance; it has no consumption or gross of its own.
    EXPECT_EQ(r.Voraus, eur("57,09"));
    EXPECT_EQ(r.Guthaben, Money());
    EXPECT_EQ(r.BruttoBetrag, Money());
    EXPECT_EQ(r.RBetrag, eur("57,09"));
    EXPECT_EQ(credit(izn), eur("57,09"));

    // EmZ: 30 at 2.00 = 60.00, fee 73 × 219 / 365 = 43.80, 103.80 + 10.38 = 114.18; advance over a
    // full year 114.18 × 365 / 219 = 190.30, half 95.15; the ZwN's 57.09 deducted.
    const auto emz = settle(izn, SettlementType::EmZ);
    ASSERT_TRUE(emz) << protocol().join('\n').toStdString();
    r = row(*emz);
    EXPECT_EQ(r.VerbrTage, 219);
    EXPECT_DOUBLE_EQ(r.Verbrauch, 30);
    EXPECT_EQ(r.Grund, eur("43,80"));
    EXPECT_EQ(r.BruttoBetrag, eur("114,18"));
    EXPECT_EQ(r.Voraus, eur("95,15"));
    EXPECT_EQ(r.Guthaben, eur("57,09"));
    // 114.18 + 95.15 − 57.09 = 152.24.
    EXPECT_EQ(r.RBetrag, eur("152,24"));
    // The EmZ's advance replaces the ZwN's as the meter's credit.
    EXPECT_EQ(credit(izn), eur("95,15"));

    // Every type exists once: a second of any is refused with its line.
    EXPECT_FALSE(settle(izn, SettlementType::ZwN));
    EXPECT_EQ(protocol().last(), QStringLiteral("Zwischenabrg. Nachf. Nr. %1 bereits vorhanden!").arg(*zwn));
    EXPECT_FALSE(settle(izn, SettlementType::EmZ));
    EXPECT_EQ(protocol().last(), QStringLiteral("Erstabrechnung m. Z. Nr. %1 bereits vorhanden!").arg(*emz));
    // The batch leaves the meter alone: it has settlements of the year.
    const auto batch = consumption::settleAll(app, MeterKind::Water, "01.03.2026");
    ASSERT_TRUE(batch);
    // A meter that already has settlements of the year is skipped, not counted as created or
    // failed.
    EXPECT_EQ(batch->created, 0);
    // Such a skipped meter leaves no protocol line, unlike the failures in the batch test below.
    EXPECT_TRUE(protocol().isEmpty());
}

// Without a ZwV, both EmZ and ZwN are refused, each with its own protocol line, and no row is
// written.
TEST_F(TenantChange, EmZNeedsBothInterimSettlements) {
    ui.clearRecord();
    EXPECT_FALSE(settle(izn, SettlementType::EmZ));
    EXPECT_EQ(ui.texts("error"), QStringList{"Keine Zwischenabrechnung (Vorgänger) vorhanden!"});
    EXPECT_EQ(protocol().last(), "Fehler: Zwischenabrechnung (Vorg.) noch nicht vorhanden!");
    EXPECT_FALSE(settle(izn, SettlementType::ZwN));
    EXPECT_EQ(protocol().last(), "Zwischenabrechnung Vorgänger noch nicht vorhanden");
    EXPECT_EQ(count("WABRECHNUNG"), 0);
}

TEST_F(TenantChange, FinalAndFirstSettlementWithoutInterimReading) {
    // End for the old tenant: 50 at 2.00 + 73 = 173.00 + 17.30 = 190.30, no advance, credit 30 deducted.
    const auto end = settle(izn, SettlementType::End);
    ASSERT_TRUE(end) << protocol().join('\n').toStdString();
    EXPECT_EQ(row(*end).Voraus, Money());
    // 190.30 − the credit 30 = 160.30.
    EXPECT_EQ(row(*end).RBetrag, eur("160,30"));
    EXPECT_EQ(credit(izn), Money());
    // A second End is refused, and its line names the first End's number.
    EXPECT_FALSE(settle(izn, SettlementType::End));
    EXPECT_EQ(protocol().last(), QStringLiteral("Endabrechnung Nr. %1 bereits vorhanden!").arg(*end));

    changeTenant();
    // EoZ charges only the advance: half of the full gross 190.30.
    const auto eoz = settle(izn, SettlementType::EoZ);
    ASSERT_TRUE(eoz) << protocol().join('\n').toStdString();
    // 190.30 / 2 = 95.15, taken over the whole year because there is no interim split.
    EXPECT_EQ(row(*eoz).Voraus, eur("95,15"));
    EXPECT_EQ(row(*eoz).RBetrag, eur("95,15"));
    EXPECT_EQ(row(*eoz).Guthaben, Money());
    EXPECT_EQ(credit(izn), eur("95,15"));
    EXPECT_FALSE(settle(izn, SettlementType::EoZ));
    EXPECT_EQ(protocol().last(), QStringLiteral("Erstabrechnung o. Z. Nr. %1 bereits vorhanden!").arg(*eoz));
}

// The ZwV of zero days is still created; only the ZwN fails, since its advance is extrapolated
// from the interim days.
TEST_F(TenantChange, ZeroInterimDaysRefuseTheAdvanceNamingTheMeter) {
    // An interim reading on the day of the opening annual reading leaves no day for the extrapolation.
    const int other = gardenWithMeter(7, 0);
    reading(other, "31.12.2024", 0, "z");
    ASSERT_TRUE(settle(other, SettlementType::ZwV));
    ui.clearRecord();
    EXPECT_FALSE(settle(other, SettlementType::ZwN));
    ASSERT_EQ(ui.texts("error").size(), 1);
    // The error starts with the general failure text and then names meter 7.
    EXPECT_TRUE(ui.texts("error")[0].startsWith("Die Rechnung konnte nicht erstellt werden!\nFEHLER: Zähler 7:"));
    // Only the ZwV remains; the refused ZwN writes nothing.
    EXPECT_EQ(count("WABRECHNUNG"), 1);
}

// Meters 1 and 2 are settled; meter 3 has no tenant and meter 4 no reading of 2025, so failed
// counts both and each gets its own protocol line.
TEST_F(Settlement, BatchSettlesEveryOpenMeterAndLogsTheOthers) {
    settings("o", "1", 0);
    terms("0", 0);
    const int a = gardenWithMeter(1);
    const int b = gardenWithMeter(2);
    const int noTenant = gardenWithMeter(3);
    endTenancy(3, consumption::loadMeter(db, MeterKind::Water, noTenant)->GNr);
    gardenWithMeter(4);  // no reading of 2025
    reading(a, "31.12.2025", 5);
    reading(b, "31.12.2025", 7);
    reading(noTenant, "31.12.2025", 1);

    const auto result = consumption::settleAll(app, MeterKind::Water, "01.03.2026");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->created, 2);
    EXPECT_EQ(result->failed, 2);
    EXPECT_FALSE(result->cancelled);
    EXPECT_EQ(protocol(), (QStringList{"Protokoll Standardabrechnung: 1 /1 /2026/Name1, Vorname1",
                                       "Abrechnung wurde erstellt.",
                                       "Protokoll Standardabrechnung: 2 /2 /2026/Name2, Vorname2",
                                       "Abrechnung wurde erstellt.",
                                       "00000000003 : Kein Pächter zugeordnet.",
                                       "Protokoll Standardabrechnung: 4 /4 /2026/Name4, Vorname4",
                                       "FEHLER: 4  Zählerstand 2025 nicht gefunden!"}));
    EXPECT_EQ(ui.progress().front().caption, "Wasserabrechnungen");
    // Before it settles anything, the run makes exactly one backup folder under DaSi whose name
    // carries " - vor WaRg".
    EXPECT_EQ(QDir(assoc.paths().associationDir() + "/DaSi").entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(" - vor WaRg").size(), 1);

    // Run again: nothing new for the settled meters.
    const auto again = consumption::settleAll(app, MeterKind::Water, "01.03.2026");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->created, 0);
    EXPECT_EQ(count("WABRECHNUNG"), 2);
}

TEST_F(Settlement, CancelledBatchLeavesNothing) {
    settings("o", "1", 0);
    for (int n = 1; n <= 3; ++n) reading(gardenWithMeter(n), "31.12.2025", n);
    // The progress is cancelled after one step; the run is all or nothing, so no settlement stays
    // and no credit changes.
    ui.cancelProgressAfter(1);
    const auto result = consumption::settleAll(app, MeterKind::Water, "01.03.2026");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->cancelled);
    EXPECT_EQ(count("WABRECHNUNG"), 0);
    // The first meter's credit is still zero.
    EXPECT_EQ(credit(1), Money());
}

// The invoice date must lie in 2025 or 2026, the years named by the message; with no row left in
// WZEITRAUM there is no period and the batch is refused.
TEST_F(Settlement, BatchNeedsAPeriodAndAnInvoiceDateOfTheseYears) {
    settings("o", "1", 0);
    reading(gardenWithMeter(1), "31.12.2025", 1);
    ui.clearRecord();
    EXPECT_FALSE(consumption::settleAll(app, MeterKind::Water, "01.03.2024"));
    EXPECT_EQ(ui.texts("error"), QStringList{"Rechnungsdatum muß in 2025 oder 2026 liegen!"});
    db.exec("DELETE FROM WZEITRAUM");
    EXPECT_FALSE(consumption::settleAll(app, MeterKind::Water, "01.03.2026"));
    EXPECT_EQ(ui.texts("error").last(), "Bitte Abrechnungszeitraum festlegen.");
    EXPECT_EQ(count("WABRECHNUNG"), 0);
}

// With price 1, no fee and no tax, meter a's 10 gives a gross of 10 and an advance of 5, which
// replaces its credit of 3.
TEST_F(Settlement, ResetAndDeleteGiveTheCreditBack) {
    settings("o", "1", 0);
    terms("0", 50);
    const int a = gardenWithMeter(1);
    const int b = gardenWithMeter(2);
    ASSERT_TRUE(consumption::setCredit(app, MeterKind::Water, a, eur("3")));
    reading(a, "31.12.2025", 10);
    reading(b, "31.12.2025", 20);
    ASSERT_TRUE(consumption::settleAll(app, MeterKind::Water, "01.03.2026"));
    EXPECT_EQ(credit(a), eur("5"));

    ui.answerYesNo(true);
    // The reset asks first (answered yes) and returns how many Std settlements it deleted.
    const auto deleted = consumption::resetStandardSettlements(app, MeterKind::Water);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(*deleted, 2);
    // Deleting gives each meter back the credit it had before its settlement: 3 for a and none for
    // b.
    EXPECT_EQ(credit(a), eur("3"));
    EXPECT_EQ(credit(b), Money());
    EXPECT_EQ(protocol(), (QStringList{"00000000001 : Abrechnung gelöscht.", "00000000002 : Abrechnung gelöscht."}));

    const auto rnr = settle(a, SettlementType::Std);
    ASSERT_TRUE(rnr);
    ui.answerYesNo(true);
    // A single delete also asks first and restores the earlier credit in the same way.
    ASSERT_TRUE(consumption::deleteSettlement(app, MeterKind::Water, *rnr));
    EXPECT_EQ(credit(a), eur("3"));
    EXPECT_EQ(ui.texts("confirmYesNo").last(), "Wasserabrechnung wirklich löschen?");
}

// Once the ZwN exists, the ZwV is no longer the meter's latest settlement, so deleting it and
// changing its loss charge are refused, one error each, and nothing changes.
TEST_F(TenantChange, OnlyTheLatestSettlementOfAMeterCanBeDeletedOrEdited) {
    const auto zwv = settle(izn, SettlementType::ZwV);
    changeTenant();
    const auto zwn = settle(izn, SettlementType::ZwN);
    ASSERT_TRUE(zwv && zwn);
    ui.clearRecord();
    EXPECT_FALSE(consumption::deleteSettlement(app, MeterKind::Water, *zwv));
    EXPECT_FALSE(consumption::changeLossCharge(app, MeterKind::Water, *zwv, eur("1")));
    EXPECT_EQ(ui.texts("error").size(), 2);
    EXPECT_EQ(count("WABRECHNUNG"), 2);
    EXPECT_EQ(credit(izn), eur("57,09"));

    // The ZwN's advance edited: invoice amount and credit follow, the change is logged.
    ASSERT_TRUE(consumption::changeAdvance(app, MeterKind::Water, *zwn, eur("60")));
    // A ZwN's invoice amount is just its advance, so it follows the edit to 60.
    EXPECT_EQ(row(*zwn).RBetrag, eur("60"));
    EXPECT_EQ(credit(izn), eur("60"));
    EXPECT_EQ(protocol().last(), "Vorauszahlung geändert: 57,09 -> 60,00");
    // An interim final settlement has no advance.
    ui.answerYesNo(true);
    // Deleting the ZwN makes the ZwV the latest again and drops the credit to the ZwV's zero.
    ASSERT_TRUE(consumption::deleteSettlement(app, MeterKind::Water, *zwn));
    EXPECT_EQ(credit(izn), Money());
    EXPECT_FALSE(consumption::changeAdvance(app, MeterKind::Water, *zwv, eur("10")));
}

TEST_F(Settlement, SettlementsInCreatedInvoicesStayAsTheyAre) {
    settings("o", "1", 0);
    const int izn = gardenWithMeter(1);
    reading(izn, "31.12.2025", 4);
    const auto rnr = settle(izn, SettlementType::Std);
    ASSERT_TRUE(rnr);
    // Marking the annual invoices as created and adding person 1's invoice puts the settlement
    // inside a created invoice, which locks it.
    db.exec("UPDATE PROGRAMMSTATUS SET JErstellung = Jahresrechnung");
    storage::insertRow(db, "JAHRESRECHNUNG", {{"Rechnungsnr", 20261}, {"PNr", 1}, {"Rechnungsdatum", "01.03.2026"},
                                              {"Rechnungsjahr", "2026"}, {"Rechnungsbetrag", storage::mv(eur("4"))},
                                              {"Sollstellung", true}, {"Restbetrag", storage::mv(eur("4"))},
                                              {"Gedruckt", false}});
    ui.clearRecord();
    ui.answerYesNo(true);
    EXPECT_FALSE(consumption::deleteSettlement(app, MeterKind::Water, *rnr));
    EXPECT_FALSE(consumption::changeAdvance(app, MeterKind::Water, *rnr, eur("1")));
    // The reset deletes nothing and reports 0 rather than failing; only the delete and the advance
    // change raise errors.
    const auto reset = consumption::resetStandardSettlements(app, MeterKind::Water);
    EXPECT_EQ(reset.value_or(-1), 0);
    EXPECT_EQ(ui.texts("error").size(), 2);
    // The first error starts with the display-mode text.
    EXPECT_TRUE(ui.texts("error")[0].startsWith(storage::displayModeText()));
    EXPECT_EQ(count("WABRECHNUNG"), 1);
}

// Method "s" shares the main meter's loss among the meters by their consumption.
TEST_F(Settlement, LossSharedByConsumptionFromTheLossCalculation) {
    settings("s", "1,50", 0);
    for (int n = 1; n <= 3; ++n) reading(gardenWithMeter(n), "31.12.2025", 10.01);
    // Without the main meter's consumption the share cannot be computed.
    EXPECT_FALSE(settle(1, SettlementType::Std));
    EXPECT_EQ(protocol().last(), "FEHLER: Summenverbrauch aller Zähler gleich Null!");

    // The main meter's 40.03 minus the three meters' 3 × 10.01 = 30.03 gives a loss of 10.
    const auto loss = consumption::computeLoss(app, MeterKind::Water, mainMeter(), 40.03);
    ASSERT_TRUE(loss);
    EXPECT_EQ(loss->found, 3);
    EXPECT_DOUBLE_EQ(loss->Summenverbrauch, 30.03);
    EXPECT_NEAR(loss->Schwund, 10, 1e-9);
    const auto rnr = settle(1, SettlementType::Std);
    ASSERT_TRUE(rnr) << protocol().join('\n').toStdString();
    // 10 × 10.01 / 30.03 = 3.33; 10.01 + 3.33 = 13.34; 13.34 × 1.50 = 20.01.
    EXPECT_DOUBLE_EQ(row(*rnr).Anteil_Sch, 3.33);
    EXPECT_DOUBLE_EQ(row(*rnr).VerbrSumme, 13.34);
    EXPECT_EQ(row(*rnr).NVerbrBetrag, eur("20,01"));
}

// Electricity runs the same engine on its own tables and names.
TEST_F(Settlement, ElectricityUsesItsOwnTablesAndTexts) {
    settings("o", "0,30", 19, MeterKind::Electricity);
    // Water also gets a price, 9, so any read from the wrong tables would show in the price.
    settings("o", "9", 0);
    terms("12", 0, "0", "0", MeterKind::Electricity);
    const int izn = gardenWithMeter(1, 1000, MeterKind::Electricity);
    reading(izn, "31.12.2025", 1100, "j", MeterKind::Electricity);
    const auto rnr = settle(izn, SettlementType::Std, 0, MeterKind::Electricity);
    ASSERT_TRUE(rnr) << protocol().join('\n').toStdString();
    const auto r = row(*rnr, MeterKind::Electricity);
    // 100 kWh at 0.30 = 30.00, fee 12.00, 42.00 + 19 % = 49.98.
    EXPECT_EQ(r.Bezeichnung, "Stromabrechnung 2026/1 /1 ");
    EXPECT_EQ(r.Preis, eur("0,30"));
    EXPECT_EQ(r.Grund, eur("12"));
    EXPECT_EQ(r.RBetrag, eur("49,98"));
    // The column holds 12.00 raw, as 120000.
    EXPECT_EQ(db.scalar("SELECT Grund_HEW FROM SABRECHNUNG").toLongLong(), 120000);
    // None of the water tables gains a row.
    EXPECT_EQ(count("WABRECHNUNG") + count("WASSERZAEHLER") + count("WZAEHLERSTAND"), 0);

    ASSERT_TRUE(consumption::settleAll(app, MeterKind::Electricity, "01.03.2026"));
    EXPECT_EQ(ui.progress().front().caption, "Stromabrechnungen");
    // The electricity run's backup folder is marked " - vor StRg" instead.
    EXPECT_EQ(QDir(assoc.paths().associationDir() + "/DaSi").entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(" - vor StRg").size(), 1);
    ui.answerYesNo(true);
    ASSERT_TRUE(consumption::deleteSettlement(app, MeterKind::Electricity, *rnr));
    EXPECT_EQ(ui.texts("confirmYesNo").last(), "Stromabrechnung wirklich löschen?");
}

}  // namespace
}  // namespace plvx::test
