// The garden, tenant and settlement checks of both kinds: the run protocol they write (the
// texts in which electricity differs) and the garden flags the garden check repairs.
#include "consumption/consumption_checks.h"
#include "prints_fixture.h"
#include "storage/run_protocol.h"

using namespace plvx;
using namespace plvx::consumption;

namespace {

class ChecksTest : public ::testing::TestWithParam<QChar> {
protected:
    QStringList protocol() { return storage::RunProtocol(f.a.db()).lines(); }
    bool flag(int garden) {
        return f.a.db().scalar(QStringLiteral("SELECT ") + f.kind.gardenFlagField + QStringLiteral(" FROM GARTEN WHERE GNr = ?"),
                               {f.gnr(garden)}).toBool();
    }
    bool water() const { return GetParam() == u'w'; }
    test::ConsumptionFixture f{*kindInfoOf(QString(GetParam()))};
};

TEST_P(ChecksTest, GardenCheckRepairsTheFlags) {
    // Meter 4 is deleted: its garden still claims a meter. A fifth garden never had one.
    f.a.db().exec(QStringLiteral("UPDATE ") + f.kind.meterTable + QStringLiteral(" SET Geloescht = 1 WHERE IZNr = 4"));
    storage::insertRow(f.a.db(), QStringLiteral("GARTEN"), {{"GNr", f.gnr(5)}, {"GBez", "5a"}, {"Kolonie", 1}});
    // The other kind's flags stay as they are.
    const QString other = water() ? QStringLiteral("Stromzaehler") : QStringLiteral("Wasserzaehler");
    f.a.db().exec(QStringLiteral("UPDATE GARTEN SET ") + other + QStringLiteral(" = 1"));

    AppContext app = f.a.app();
    EXPECT_EQ(checkGardens(app, f.kind), 2);
    const QStringList expected =
        water() ? QStringList{"Prüfprotokoll Zuordnung: Garten -> Wasserzähler erstellt am 01.03.2026", QString(50, u'-'),
                              "Garten Nr. 4: Kein Wasserzähler zugeordnet.", "Garten Nr. 5a: Kein Wasserzähler zugeordnet.",
                              "Gärten ohne Zaehlerzuordnung: 2"}
                : QStringList{"Prüfprotokoll Zuordnung: Garten -> Stromzähler erstellt am 01.03.2026", QString(45, u'-'),
                              "Garten Nr. 4 : Kein Stromzähler zugeordnet.", "Garten Nr. 5a : Kein Stromzähler zugeordnet.",
                              "Gärten ohne Zaehlerzuordnung: 2"};
    EXPECT_EQ(protocol(), expected);
    EXPECT_TRUE(flag(1));
    EXPECT_FALSE(flag(4));
    EXPECT_FALSE(flag(5));
    EXPECT_EQ(f.a.db().scalar(QStringLiteral("SELECT count(*) FROM GARTEN WHERE ") + other + QStringLiteral(" = 1")).toInt(), 5);
}

TEST_P(ChecksTest, TenantCheckListsMetersWithoutTenant) {
    AppContext app = f.a.app();
    EXPECT_EQ(checkTenants(app, f.kind), 1);
    const QString tail = water() ? QStringLiteral("   : Kein Pächter zugeordnet") : QStringLiteral(" : Kein Pächter zugeordnet");
    EXPECT_EQ(protocol(), (QStringList{"Prüfprotokoll Pächterzuordnung  erstellt am 01.03.2026", QString(water() ? 40 : 38, u'-'),
                                       f.sortKey(4) + QStringLiteral("/4") + tail, QString(), "Fehlende Pächterzuordnungen: 1"}));
}

TEST_P(ChecksTest, SettlementCheckFindsIncompleteMeters) {
    const int year = 2026;  // the billing year
    // Meter 1: Std, complete. Meter 2: End without EoZ. Meter 3: End and EoZ, complete.
    // Meter 4: ZwV without EmZ. The deleted meter 9 is not checked. Last year's rows do not count.
    f.settlement({.znr = 1, .typ = "Std", .year = year});
    f.settlement({.znr = 2, .typ = "End", .year = year});
    f.settlement({.znr = 3, .typ = "End", .year = year});
    f.settlement({.znr = 3, .typ = "EoZ", .year = year});
    f.settlement({.znr = 4, .typ = "ZwV", .year = year});
    f.settlement({.znr = 4, .typ = "EmZ", .year = year - 1});
    AppContext app = f.a.app();
    EXPECT_EQ(checkSettlements(app, f.kind), 2);
    const QString name = water() ? QStringLiteral("Wasser") : QStringLiteral("Strom");
    EXPECT_EQ(protocol(), (QStringList{QStringLiteral("Prüfprotokoll %1abrechnung 2026 erstellt am 01.03.2026").arg(name),
                                       QString(water() ? 40 : 39, u'-'),
                                       f.sortKey(2) + " : Endabrechnung, aber keine Erstabrechnung vorhanden",
                                       f.sortKey(4) + (water() ? "   : " : " : ") +
                                           "Zwischenabrechnung, aber keine Erstabrechnung (m.Z.) vorhanden",
                                       QString(), QStringLiteral("Fehlende %1abrechnungen: 2").arg(name)}));

    // Without any settlement every meter is missing.
    f.a.db().exec(QStringLiteral("DELETE FROM ") + f.kind.settlementTable);
    EXPECT_EQ(checkSettlements(app, f.kind), 4);
    EXPECT_EQ(protocol().at(2), f.sortKey(1) + (water() ? "   : Keine Abrechnung vorhanden" : " : Keine Abrechnung vorhanden"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChecksTest, ::testing::Values(QChar(u'w'), QChar(u's')),
                         [](const auto& info) { return info.param == u'w' ? std::string("Wasser") : std::string("Strom"); });

}  // namespace
