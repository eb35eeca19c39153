// What the consumption commands of plvx-cli answer where a script could be misled: main meters
// named by their number, the exit code of a batch run, one "Fehler:" per refusal and a protocol
// that shows only what the command itself wrote.
#include "consumption_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace plvx::test {
namespace {

class ConsumptionAnswers : public ConsumptionTest {
protected:
    CliResult cli(const QStringList& args) {
        return runCliOn(assoc, "01.03.2026", args);
    }
    QJsonArray rows(const QStringList& args) {
        const CliResult r = cli(QStringList{"--json"} + args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8()).object().value("rows").toArray();
    }
    static int count(const QString& text, const QString& part) { return int(text.count(part)); }
};

TEST_F(ConsumptionAnswers, MainMetersAreNamedByTheirNumberOnly) {
    garden("1");
    // Number 3 is designated "HW2"; the one designated "3" has number 4.
    for (const char* name : {"HW2", "3"}) ASSERT_EQ(cli({"mainmeter", "add", "w", "--nummer", name}).exitCode, 0) << name;
    ASSERT_EQ(consumption::loadMainMeter(db, MeterKind::Water, 3)->HZBez.trimmed(), "HW2");

    CliResult r = cli({"meter", "add", "w", "--garten", "1", "--nummer", "W1", "--hauptzaehler", "3", "--date", "01.01.2026"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(consumption::findMeter(db, MeterKind::Water, "W1")->HZNr, 3);
    ASSERT_EQ(cli({"mainmeter", "set", "w", "3", "--grundpreis", "10,00"}).exitCode, 0);
    EXPECT_EQ(consumption::loadMainMeter(db, MeterKind::Water, 3)->Grundpreis, eur("10,00"));
    EXPECT_EQ(consumption::loadMainMeter(db, MeterKind::Water, 4)->Grundpreis, Money());

    // A designation in the place of the number is a wrong call; an unknown number a refusal.
    r = cli({"mainmeter", "set", "w", "HW2", "--grundpreis", "1"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("mit seiner Nummer aus \"plvx-cli mainmeter list w\"")) << r.err.toStdString();
    r = cli({"meter", "set", "w", "W1", "--hauptzaehler", "9"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(consumption::findMeter(db, MeterKind::Water, "W1")->HZNr, 3);

    // The designation is given as --name (--nummer is its older word); the answer names the number.
    r = cli({"mainmeter", "add", "w", "--name", "HW5"});
    EXPECT_EQ(r.out.trimmed(), "Hauptzähler HW5 angelegt: Nummer 5.");
}

TEST_F(ConsumptionAnswers, ABatchRunThatLeftMetersOutFailsAndNothingToDoIsNoFailure) {
    settings("o", "2,00", 7);
    ASSERT_TRUE(consumption::setMethodAndPeriod(app, MeterKind::Water, "o", consumption::PeriodChoice::CurrentYear));
    CliResult r = cli({"settle", "w", "--batch", "--date", "01.03.2026"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Information: Keine Abrechnung zu erstellen")) << r.out.toStdString();

    // Two meters on gardens without tenant: neither can be settled.
    for (const char* n : {"1", "2"}) {
        const QString gnr = garden(n);
        consumption::NewMeter m{QStringLiteral("W") + n, gnr, QStringLiteral("31.12.2025"), 100.0};
        const auto izn = consumption::createMeter(app, MeterKind::Water, m);
        ASSERT_TRUE(izn);
        reading(*izn, "01.03.2026", 110);
    }
    r = cli({"settle", "w", "--batch", "--date", "01.03.2026"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Fehler: Abrechnungen erstellt: 0, nicht erstellt: 2.")) << r.err.toStdString();
    EXPECT_EQ(count(r.err, "Kein Pächter"), 2) << r.err.toStdString();
    EXPECT_EQ(count(r.out, "Kein Pächter"), 0);
}

TEST_F(ConsumptionAnswers, ARefusalSaysFehlerOnceAndEachCommandItsOwnProtocol) {
    settings("o", "2,00", 7);
    ASSERT_TRUE(consumption::setMethodAndPeriod(app, MeterKind::Water, "o", consumption::PeriodChoice::CurrentYear));
    terms("100,00", 50);
    const int izn = gardenWithMeter(1, 100, MeterKind::Water, 1, QStringLiteral("31.12.2025"));
    reading(izn, "01.03.2026", 110);
    person(4, QStringLiteral("Vier"));  // not the garden's tenant

    CliResult r = cli({"settle", "w", "--meter", "1", "--type", "Std", "--person", "4"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(count(r.err, "Dem Garten ist kein Pächter zugeordnet!"), 1) << r.err.toStdString();
    EXPECT_EQ(count(r.err, "Fehler: Fehler:"), 0) << r.err.toStdString();

    r = cli({"settle", "w", "--meter", "1", "--type", "Std", "--date", "01.03.2026"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const int rnr = rows({"settlement", "list", "w"}).at(0).toObject().value("RNr").toInt();
    r = cli({"settlement", "set", "w", QString::number(rnr), "--voraus", "40,00"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = cli({"settlement", "set", "w", QString::number(rnr), "--voraus", "30,00"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed().split(u'\n').size(), 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Vorauszahlung geändert: 40,00 -> 30,00")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("Protokoll")) << r.out.toStdString();

    // An amount with a part of a cent is refused with what is wrong with it, not stored.
    r = cli({"settlement", "set", "w", QString::number(rnr), "--voraus", "1,005"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("'1,005' hat mehr als zwei Nachkommastellen")) << r.err.toStdString();
    EXPECT_EQ(rows({"settlement", "list", "w"}).at(0).toObject().value("Voraus").toString(), "30.00");
}

}  // namespace
}  // namespace plvx::test
