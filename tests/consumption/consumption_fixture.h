/*
 * Gives the meter, reading and settlement tests one association plus the helpers that fill it.
 * Gardens are made through the garden logic, while persons and tenancies are written as rows
 * directly. Meters, readings, settings, main meter terms and settlements go through the
 * consumption functions, as a user's action would. A helper that fails records a test failure and
 * returns an empty or zero key, so a test keeps running and reports every failure. A garden comes
 * before its tenancy and meter, and settings and main meter terms come before settling.
 */
#pragma once
// A test association with gardens, tenants and meters set up through the registry, for the
// meter, reading and settlement tests. The billing year is 2026; its default period closes with
// the annual readings of 2025 and opens with those of 2024.

#include "consumption/consumption_settings.h"
#include "consumption/main_meters.h"
#include "consumption/meters.h"
#include "consumption/readings.h"
#include "consumption/settlements.h"
#include "masterdata/gardens.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace plvx::test {

class ConsumptionTest : public ::testing::Test {
protected:
    using MeterKind = consumption::MeterKind;

    // Declaration order matters: the association is built first, and the context, database and
    // scripted interaction below are all taken from it.
    TestAssociation assoc;
    AppContext app = assoc.app();
    storage::Database& db = assoc.db();
    ScriptedInteraction& ui = assoc.ui;

    // A garden through the garden logic; its key.
    QString garden(const QString& typed) {
        masterdata::GardenData g;
        g.Kolonie = 1;
        g.Flaeche = 300;
        const auto gnr = masterdata::createGarden(app, typed, g);
        EXPECT_TRUE(gnr.has_value()) << typed.toStdString();
        return gnr.value_or(QString());
    }
    void person(int pnr, const QString& name, const QString& geschlecht = QStringLiteral("m")) {
        storage::insertRow(db, "PERSON", {{"PNr", pnr}, {"Name", name}, {"Vorname", QStringLiteral("Vorname%1").arg(pnr)},
                                          {"Geschlecht", geschlecht}, {"Beitragsschluessel", QStringLiteral("a")},
                                          {"Geloescht", false}});
    }
    // Writes both the tenancy row and the garden's tenant flag, because both are set up here
    // without the tenancy logic; endTenancy removes only the row and leaves the flag as it is.
    void tenancy(int pnr, const QString& gnr) {
        storage::insertRow(db, "PAECHTER", {{"MNr", pnr}, {"GNr", gnr}});
        storage::updateRows(db, "GARTEN", {{"Paechter", true}}, "GNr = ?", {gnr});
    }
    void endTenancy(int pnr, const QString& gnr) {
        storage::deleteRows(db, "PAECHTER", "MNr = ? AND GNr = ?", {pnr, gnr});
    }
    // A garden "<n>" with tenant n and a meter "<n>" whose initial reading is taken on `since` at `start`.
    int gardenWithMeter(int n, double start = 0, MeterKind kind = MeterKind::Water, int priceClass = 1,
                        const QString& since = QStringLiteral("31.12.2024")) {
        const QString gnr = garden(QString::number(n));
        // A person is created only if missing, so a test can create the tenant first under its own
        // name.
        if (!db.scalar("SELECT 1 FROM PERSON WHERE PNr = ?", {n}).isValid()) person(n, QStringLiteral("Name%1").arg(n));
        tenancy(n, gnr);
        consumption::NewMeter m;
        m.designation = QString::number(n);
        m.GNr = gnr;
        m.readingDate = since;
        m.reading = start;
        m.VPreis = priceClass;
        const auto izn = consumption::createMeter(app, kind, m);
        // On failure the information texts explain the refusal, and the helper returns 0 as the
        // meter key.
        EXPECT_TRUE(izn.has_value()) << ui.texts("information").join(" | ").toStdString();
        return izn.value_or(0);
    }
    int reading(int izn, const QString& date, double stand, const QString& art = QStringLiteral("j"),
                MeterKind kind = MeterKind::Water) {
        // The default type 'j' makes the reading an annual one.
        const auto enr = consumption::addReading(app, kind, izn, {date, stand, art});
        EXPECT_TRUE(enr.has_value()) << date.toStdString() << " " << ui.texts("error").join(" | ").toStdString();
        return enr.value_or(0);
    }
    // Method, first price and tax rate of a kind.
    void settings(const QString& method, const char* price1, double tax, MeterKind kind = MeterKind::Water) {
        auto s = consumption::loadSettings(db, kind);
        s.VPreis[0] = eur(price1);
        s.Mehrwertsteuersatz = tax;
        ASSERT_TRUE(consumption::saveSettings(app, kind, s));
        // PreviousYear period choice; because these are ASSERTs in a void helper, a failure ends
        // only the helper, not the calling test.
        ASSERT_TRUE(consumption::setMethodAndPeriod(app, kind, method, consumption::PeriodChoice::PreviousYear));
    }
    // The kind's first main meter.
    int mainMeter(MeterKind kind = MeterKind::Water) { return kind == MeterKind::Water ? 1 : 2; }
    void terms(const char* grundpreis, double percent, const char* flat = "0", const char* lossCharge = "0",
               MeterKind kind = MeterKind::Water) {
        consumption::MainMeterTerms t;
        t.Grundpreis = eur(grundpreis);
        // A nonzero percentage selects the percentage rule, and zero selects the flat amount; for
        // example, terms("100,00", 50) gives a 50 % advance.
        t.advance = percent != 0 ? consumption::AdvanceRule::Percent : consumption::AdvanceRule::Flat;
        t.VorausProzent = percent;
        t.VorausPauschale = eur(flat);
        t.SchwundPauschale = eur(lossCharge);
        ASSERT_TRUE(consumption::setMainMeterTerms(app, kind, mainMeter(kind), t));
    }
    std::optional<int> settle(int izn, consumption::SettlementType type, int pnr = 0,
                              MeterKind kind = MeterKind::Water) {
        // Every settlement made here is dated 01.03.2026; pnr 0 passes no person.
        return consumption::settleMeter(app, kind, {izn, type, QStringLiteral("01.03.2026"), pnr});
    }
    consumption::SettlementRow row(int rnr, MeterKind kind = MeterKind::Water) {
        const auto r = consumption::loadSettlement(db, kind, rnr);
        EXPECT_TRUE(r.has_value());
        return r.value_or(consumption::SettlementRow{});
    }
    // A missing meter yields the default meter's credit instead of a failure.
    Money credit(int izn, MeterKind kind = MeterKind::Water) {
        return consumption::loadMeter(db, kind, izn).value_or(consumption::MeterData{}).Guthaben;
    }
    QStringList protocol() { return storage::RunProtocol(db).lines(); }
    int count(const QString& table) { return db.scalar("SELECT COUNT(*) FROM " + table).toInt(); }
};

}  // namespace plvx::test
