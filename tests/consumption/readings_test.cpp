// The reading rules: no date or value running backwards, no skipped year, one annual reading a
// year, one interim reading between two annual ones; withdrawing from the end; the two checks.
#include "consumption_fixture.h"

namespace plvx::test {
namespace {

using consumption::NewReading;

class Readings : public ConsumptionTest {
protected:
    void SetUp() override { izn = gardenWithMeter(1, 100); }  // annual reading 31.12.2024 at 100
    // The refusal shown for a reading, or "" when it was saved.
    QString tryReading(const QString& date, double stand, const QString& art) {
        ui.clearRecord();
        const auto enr = consumption::addReading(app, MeterKind::Water, izn, NewReading{date, stand, art});
        const QStringList errors = ui.texts("error");
        EXPECT_EQ(enr.has_value(), errors.isEmpty());
        return errors.join(" | ");
    }
    int izn = 0;
};

TEST_F(Readings, DateAndValueRules) {
    const QString noSkipAnnual = "Der Ablesetermin muß im Kalenderjahr nach dem letzten Ablesetermin liegen!\n\r Es "
                                 "dürfen keine Jahre ausgelassen werden.";
    const QString noSkipInterim = "Es fehlt ein jährlicher Ablesetermin.\n\r Es dürfen keine Jahre ausgelassen werden.";
    struct Case {
        const char* date;
        double stand;
        const char* art;
        QString refusal;
    };
    const std::vector<Case> cases{
        {"30.12.2024", 100, "z", "Ablesetermin muß nach dem Datum der letzten Ablesung liegen!"},
        {"02.03.2026", 100, "z", "Ablesetermin kann nicht in der Zukunft liegen!"},
        {"01.01.2026", 150, "j", noSkipAnnual},
        {"01.01.2026", 150, "z", noSkipInterim},
        {"31.12.2024", 100, "j", "Jährliche Ablesung für dieses Jahr bereits erfolgt!"},  // refused at saving
        {"31.12.2024", 99.9, "z", "Der Zählerstand muß größer oder gleich der letzten Ablesung sein!"},
        {"32.12.2024", 100, "z", "'32.12.2024'  ist kein gültiges Datum!"},
        {"31.12.2024", 100, "z", ""},  // the same date and value: accepted
        {"01.06.2025", 110, "z", "Zwischenablesung bereits erfolgt!"},
        // The last reading is an interim one of 2024 after the annual one of 2024: 2025 is next,
        // 2026 would skip a year.
        {"01.01.2026", 150, "j", noSkipAnnual},
        {"31.12.2025", 130, "j", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(tryReading(c.date, c.stand, c.art), c.refusal);
    }
    // The annual reading of 2025 closes the year from the annual reading of 2024, not from the interim one.
    EXPECT_EQ(consumption::consumptionOfYear(db, MeterKind::Water, izn, 2025).value_or(-1), 30);
    EXPECT_EQ(count("WZAEHLERSTAND"), 3);
    EXPECT_EQ(count("WVERBRAUCH"), 1);
}

TEST_F(Readings, MissingDateOrValueIsRefusedAtSaving) {
    ui.clearRecord();
    EXPECT_FALSE(consumption::addReading(app, MeterKind::Water, izn, NewReading{"", 120.0, "j"}));
    EXPECT_FALSE(consumption::addReading(app, MeterKind::Water, izn, NewReading{"31.12.2025", std::nullopt, "j"}));
    EXPECT_EQ(ui.texts("error"), (QStringList{"Bitte ein Datum eingeben!", "Bitte einen Zählerstand eingeben!"}));
    EXPECT_EQ(count("WZAEHLERSTAND"), 1);
}

TEST_F(Readings, WithdrawFromTheEnd) {
    ui.answerYesNo(true);
    EXPECT_FALSE(consumption::withdrawLastReading(app, MeterKind::Water, izn));
    EXPECT_EQ(ui.texts("error"), QStringList{"Anfangszählerstand: Löschen nicht möglich!"});

    reading(izn, "31.12.2025", 110);
    reading(izn, "15.01.2026", 111, "z");
    ui.clearRecord();
    ui.answerYesNo(true);
    ASSERT_TRUE(consumption::withdrawLastReading(app, MeterKind::Water, izn));  // the interim reading alone
    EXPECT_EQ(count("WZAEHLERSTAND"), 2);
    EXPECT_EQ(count("WVERBRAUCH"), 1);

    // A reading used by a settlement stays.
    settings("o", "1", 0);
    ASSERT_TRUE(settle(izn, consumption::SettlementType::Std));
    ui.clearRecord();
    ui.answerYesNo(true);
    EXPECT_FALSE(consumption::withdrawLastReading(app, MeterKind::Water, izn));
    EXPECT_EQ(ui.texts("error"), QStringList{"Zählerstand bereits in Abrechnung verwendet, Löschen nicht möglich!"});
    ui.answerYesNo(true);
    ASSERT_TRUE(consumption::deleteSettlement(app, MeterKind::Water, 1));

    // An annual reading takes its consumption row along.
    ui.answerYesNo(true);
    ASSERT_TRUE(consumption::withdrawLastReading(app, MeterKind::Water, izn));
    EXPECT_EQ(count("WZAEHLERSTAND"), 1);
    EXPECT_EQ(count("WVERBRAUCH"), 0);
}

TEST_F(ConsumptionTest, ConsumptionCheckWarnsOutside80To120Percent) {
    // Consumption of 2024: 100 for each meter; of 2025: 79, 80, 120, 121.
    const std::vector<double> current{79, 80, 120, 121};
    for (int n = 1; n <= 4; ++n) {
        const int izn = gardenWithMeter(n, 0, MeterKind::Water, 1, "31.12.2023");
        reading(izn, "31.12.2024", 100);
        reading(izn, "31.12.2025", 100 + current[size_t(n - 1)]);
    }
    gardenWithMeter(5, 0, MeterKind::Water, 1, "31.12.2023");  // nothing read since
    settings("o", "1", 0);
    EXPECT_EQ(consumption::checkConsumption(app, MeterKind::Water), 1);
    const QStringList lines = protocol();
    EXPECT_EQ(lines[0], "Prüfprotokoll Verbrauch 2025 erstellt am 01.03.2026");
    EXPECT_EQ(lines[1], QString(33, '-'));
    EXPECT_EQ(lines[2], "  Zählernr. /  Kolonie /  GNr       : Meldung");
    EXPECT_EQ(lines.mid(3), (QStringList{
        "          1 /         1/         1  :WARNUNG: Verbrauch 79,00 % des Vorjahres",
        "          4 /         1/         4  :WARNUNG: Verbrauch 121,00 % des Vorjahres",
        "          5 /         1/         5  : Kein Verbrauch für 2025 vorhanden",
        "",
        "Meldungen: 1"}));

    EXPECT_EQ(consumption::checkReadingsOfYear(app, MeterKind::Water, 2025), 1);
    EXPECT_EQ(protocol().mid(3), (QStringList{"          5 /         1/         5  : Zählerstand nicht vorhanden",
                                              "Fehlende Zählerstände: 1"}));
}

}  // namespace
}  // namespace plvx::test
