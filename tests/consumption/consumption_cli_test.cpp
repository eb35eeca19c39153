// plvx-cli meter …, mainmeter …, consumption settings, reading …, settle and settlement …, run as a
// user runs them on an association whose gardens and tenants are set up directly.
#include "consumption_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace plvx::test {
namespace {

// Runs the real command line on the test association and fixes today's date, so settlement dates
// and the billing year 2026 do not depend on the clock.
class ConsumptionCommands : public ConsumptionTest {
protected:
    CliResult cli(const QStringList& args) {
        return runCli(assoc.paths().startDir,
                      QStringList{"--verein", assoc.paths().name, "--today", "01.03.2026"} + args);
    }
};

// Follows one user session: three tenanted gardens, prices, main meter terms, meters, a reading
// and a settlement. Each refusal along the way exits with 1 and leaves the data as it was.
TEST_F(ConsumptionCommands, FromMetersToASettlement) {
    for (int n = 1; n <= 3; ++n) {
        person(n, QStringLiteral("Name%1").arg(n));
        tenancy(n, garden(QString::number(n)));
    }
    ASSERT_EQ(cli({"consumption", "settings", "w", "--method", "o", "--preis1", "1,50", "--mwst", "7"}).exitCode, 0);
    ASSERT_EQ(cli({"mainmeter", "set", "w", "1", "--grundpreis", "100", "--prozent", "50"}).exitCode, 0);
    for (const char* n : {"1", "2", "3"}) {
        const auto r = cli({"meter", "add", "w", "--garten", n, "--nummer", n, "--stand", "100", "--date", "31.12.2024"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // Garden 1 already has meter 1, so a second meter on it is refused.
    auto r = cli({"meter", "add", "w", "--garten", "1", "--nummer", "9", "--date", "31.12.2024"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Dem Garten ist bereits ein Zähler zugeordnet!")) << r.err.toStdString();

    // 99 lies below the meter's starting reading of 100, so the reading is refused.
    r = cli({"reading", "add", "w", "1", "--date", "31.12.2025", "--stand", "99"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Der Zählerstand muß größer oder gleich der letzten Ablesung sein!")) << r.err.toStdString();
    ASSERT_EQ(cli({"reading", "add", "w", "1", "--date", "31.12.2025", "--stand", "110,4"}).exitCode, 0);

    r = cli({"settle", "w", "--meter", "1", "--type", "Std", "--date", "01.03.2026"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Abrechnung Nr. 1 erstellt.")) << r.out.toStdString();
    r = cli({"--json", "settlement", "list", "w", "--year", "2026"});
    ASSERT_EQ(r.exitCode, 0);
    // The expected amounts fit this trace: 10.4 cbm × 1.50 = 15.60, plus 33.33 (the fee of 100
    // shared by three meters) = 48.93, plus 7 % tax = 52.36; half of that is the advance 26.18,
    // and 52.36 + 26.18 = 78.54.
    const QJsonObject s = QJsonDocument::fromJson(r.out.toUtf8()).object().value("rows").toArray().at(0).toObject();
    EXPECT_EQ(s.value("CbmPreis").toString(), "1.50");
    EXPECT_EQ(s.value("Grund_HWW").toString(), "33.33");
    EXPECT_EQ(s.value("Voraus").toString(), "26.18");
    EXPECT_EQ(s.value("RBetrag").toString(), "78.54");

    // A second standard settlement of the same meter is refused with the number of the one that
    // already exists.
    r = cli({"settle", "w", "--meter", "1", "--type", "Std"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Standardabrechnung Nr. 1 bereits vorhanden!")) << r.err.toStdString();

    // Without --yes nothing is deleted.
    EXPECT_EQ(cli({"settlement", "delete", "w", "1"}).exitCode, 1);
    EXPECT_EQ(count("WABRECHNUNG"), 1);
    EXPECT_EQ(cli({"--yes", "settlement", "delete", "w", "1"}).exitCode, 0);
    EXPECT_EQ(count("WABRECHNUNG"), 0);

    // An unknown kind or settlement type is a usage error and exits with 2, unlike the refusals
    // above, which exit with 1.
    EXPECT_EQ(cli({"settle", "x", "--batch"}).exitCode, 2);
    EXPECT_EQ(cli({"settle", "w", "--meter", "1", "--type", "Xyz"}).exitCode, 2);
}

// Unit prices, the tax rate and the main meter's amounts have bounds no tariff reaches, so that
// every settlement stays far inside what an invoice can hold.
TEST_F(ConsumptionCommands, PricesAndFeesBeyondTheirBoundsAreRefused) {
    // Valid values are stored first, so the checks after the loop can show that no refused call
    // changed them.
    ASSERT_EQ(cli({"consumption", "settings", "w", "--preis1", "1,50", "--mwst", "7"}).exitCode, 0);
    ASSERT_EQ(cli({"mainmeter", "set", "w", "1", "--grundpreis", "100"}).exitCode, 0);
    const QString feeLimit = QStringLiteral("Der Betrag darf höchstens 99.999,99 € betragen.");
    const struct {
        QStringList args;
        QString message;
    } refused[] = {
        {{"consumption", "settings", "w", "--preis1", "10000"}, "Der Preis darf höchstens 9.999,9999 € betragen."},
        {{"consumption", "settings", "w", "--preis5", "99999999999"}, "Der Preis darf höchstens 9.999,9999 € betragen."},
        {{"consumption", "settings", "w", "--mwst", "250"}, "Der Steuersatz darf höchstens 100 % betragen."},
        {{"mainmeter", "set", "w", "1", "--grundpreis", "100000"}, feeLimit},
        {{"mainmeter", "set", "w", "1", "--pauschale", "100000"}, feeLimit},
        {{"mainmeter", "set", "w", "1", "--schwundpauschale", "250000"}, feeLimit},
        {{"mainmeter", "add", "w", "--nummer", "HZ9", "--grundpreis", "100000"}, feeLimit},
    };
    for (const auto& r : refused) {
        const auto result = cli(r.args);
        EXPECT_EQ(result.exitCode, 1) << r.args.join(u' ').toStdString();
        EXPECT_TRUE(result.err.contains(r.message)) << r.args.join(u' ').toStdString() << '\n' << result.err.toStdString();
    }
    // Reads the raw stored integer, so the comparison is made against Money units and not against
    // formatted text.
    auto field = [&](const char* sql) { return db.scalar(QString::fromUtf8(sql)).toLongLong(); };
    EXPECT_EQ(field("SELECT VPreis1 FROM VERBRAUCHSABRECHNUNG WHERE Kennzeichen = 'w'"), eur("1,50").units());
    EXPECT_EQ(field("SELECT VPreis5 FROM VERBRAUCHSABRECHNUNG WHERE Kennzeichen = 'w'"), 0);
    EXPECT_EQ(field("SELECT Mehrwertsteuersatz FROM VERBRAUCHSABRECHNUNG WHERE Kennzeichen = 'w'"), 7);
    EXPECT_EQ(field("SELECT Grundpreis FROM HAUPTZAEHLER WHERE Typ = 'w' AND IHZNr = 1"), eur("100").units());
    // The main meter add with a fee that is too high is refused as a whole: no row with that
    // designation exists.
    EXPECT_EQ(field("SELECT count(*) FROM HAUPTZAEHLER WHERE HZBez = 'HZ9'"), 0);

    // the bounds themselves are taken
    EXPECT_EQ(cli({"consumption", "settings", "w", "--preis2", "9999,9999", "--mwst", "100"}).exitCode, 0);
    // Exactly 99.999,99 € is accepted, so the fee bound includes its limit.
    EXPECT_EQ(cli({"mainmeter", "set", "w", "1", "--grundpreis", "99999,99"}).exitCode, 0);
}

}  // namespace
}  // namespace plvx::test
