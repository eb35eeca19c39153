// plvx-cli account set and statement-layout …: what the chart window's "Ändern" and the layout
// editor allow, and nothing more, run as a user runs them.
#include "bookkeeping/statement_layout.h"
#include "books_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace plvx;
using namespace plvx::bookkeeping;

namespace {

class ChartCli : public test::Books {
protected:
    // Every call runs with the command line's date set to 01.03.2026, inside the fixture's year.
    test::CliResult cli(const QStringList& args) {
        return test::runCliOn(a, "01.03.2026", args);
    }
    // Returns 0 when the account has no row in the table, because a null scalar converts to 0.
    int lineOf(const QString& table, int knr) {
        return a.db().scalar("SELECT ZeilenNr FROM " + table + " WHERE KontoNr = ?", {knr}).toInt();
    }
};

TEST_F(ChartCli, AccountSetChangesWhatTheChartWindowChanges) {
    open(4010);  // a maintainable group with output tax ("m": keys 1 and 2)
    // Sets name, tax key and the automatic flag in one call, which the confirmation line echoes
    // back in that order.
    auto r = cli({"account", "set", "4010", "--year", "2026", "--name", "Getränke", "--steuer", "2", "--automatisch", "ja"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "Konto 4010 für 2026 geändert: Getränke, Steuerschlüssel 2, automatisch ja.");
    Account x = acc(4010);
    EXPECT_EQ(x.Bezeichnung, "Getränke");
    EXPECT_EQ(x.Steuerschluessel, "2");
    EXPECT_TRUE(x.Automatisch);

    // Each refusal is expected to exit with 1 and to put the quoted text somewhere in stderr.
    const std::pair<QStringList, const char*> refused[] = {
        {{"account", "set", "4010", "--year", "2026", "--steuer", "3"}, "Fehler: Steuerschlüssel 3 passt nicht zur Kontengruppe!"},
        {{"account", "set", "4010", "--year", "2027", "--name", "X"}, "Fehler: Das Konto 4010 gibt es 2027 nicht."},
        {{"account", "set", "1401", "--year", "2026", "--name", "X"}, "legt das Programm selbst an"},
    };
    for (const auto& [call, message] : refused) {
        SCOPED_TRACE(call.join(u' ').toStdString());
        r = cli(call);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(message))) << r.err.toStdString();
    }
    // The refused calls left the key at 2.
    EXPECT_EQ(acc(4010).Steuerschluessel, "2");
    // A value the option cannot take gives exit code 2, apart from the 1 used for refused changes.
    EXPECT_EQ(cli({"account", "set", "4010", "--year", "2026", "--automatisch", "vielleicht"}).exitCode, 2);

    // Key 0 takes nothing off automatically.
    ASSERT_EQ(cli({"account", "set", "4010", "--year", "2026", "--steuer", "0"}).exitCode, 0);
    // Setting key 0 also cleared the automatic flag that was set to "ja" above.
    EXPECT_FALSE(acc(4010).Automatisch);

    // A fixed group's account: only its caption, after the warning.
    open(1300);
    r = cli({"account", "set", "1300", "--year", "2026", "--steuer", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("nur die Beschriftung")) << r.err.toStdString();
    // Without --yes the warning goes unconfirmed, so even a caption change exits with 1. With
    // --yes it goes through.
    EXPECT_EQ(cli({"account", "set", "1300", "--year", "2026", "--name", "Vereinsheim"}).exitCode, 1);
    ASSERT_EQ(cli({"--yes", "account", "set", "1300", "--year", "2026", "--name", "Vereinsheim"}).exitCode, 0);
    EXPECT_EQ(acc(1300).Bezeichnung, "Vereinsheim");

    // An account that bookings name is not changed.
    bookOne(4010, 1000, "11,90", "h", "01.02.2026", "0", "1", "Verkauf");
    r = cli({"account", "set", "4010", "--year", "2026", "--name", "Y"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Fehler: Buchungsdaten vorhanden, ändern nicht möglich!")) << r.err.toStdString();
}

TEST_F(ChartCli, StatementLayoutAssignsAccountsToExistingLinesOfItsRange) {
    open(4010);
    StatementLayout layout(app, StatementKind::GuV);
    ASSERT_TRUE(layout.saveLine({.Zeile = 555, .Text = "Getränke", .Stufe = "0"}, std::nullopt));

    // A new account comes with the line of its group; it moves by unassign and assign.
    ASSERT_NE(lineOf("GUVZEILEN", 4010), 0);
    auto r = cli({"statement-layout", "assign", "guv", "4010", "555"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), "Fehler: Kontonummer schon vergeben");
    ASSERT_EQ(cli({"statement-layout", "unassign", "guv", "4010"}).exitCode, 0);
    r = cli({"statement-layout", "assign", "guv", "4010", "555"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(lineOf("GUVZEILEN", 4010), 555);
    r = cli({"--json", "statement-layout", "list", "guv"});
    ASSERT_EQ(r.exitCode, 0);
    bool listed = false;
    for (const QJsonValue& row : QJsonDocument::fromJson(r.out.toUtf8()).object().value("rows").toArray())
        if (row.toObject().value("Zeile").toInt() == 555)
            listed = row.toObject().value("Konten").toArray() == QJsonArray{4010};
    EXPECT_TRUE(listed) << r.out.toStdString();

    // Each refusal must match stderr exactly after trimming, not just contain the text.
    const std::pair<QStringList, const char*> refused[] = {
        {{"statement-layout", "assign", "guv", "1200", "555"}, "Fehler: Das Konto 1200 gehört nicht in diesen Aufbau (Konten 2000 bis 8999)."},
        {{"statement-layout", "assign", "bilanz", "1200", "9999"}, "Fehler: Die Zeile 9999 gibt es im Aufbau nicht."},
        {{"statement-layout", "unassign", "bilanz", "4010"}, "Fehler: Das Konto 4010 ist keiner Zeile zugeordnet."},
    };
    for (const auto& [call, message] : refused) {
        SCOPED_TRACE(call.join(u' ').toStdString());
        r = cli(call);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.trimmed(), QString::fromUtf8(message));
    }
    // A layout kind that does not exist is a usage error and exits with 2.
    EXPECT_EQ(cli({"statement-layout", "assign", "vermoegen", "4010", "555"}).exitCode, 2);

    ASSERT_EQ(cli({"statement-layout", "unassign", "guv", "4010"}).exitCode, 0);
    // Unassigning removes the account's row from GUVZEILEN entirely.
    EXPECT_EQ(a.db().scalar("SELECT count(*) FROM GUVZEILEN WHERE KontoNr = 4010").toInt(), 0);
}

}  // namespace
