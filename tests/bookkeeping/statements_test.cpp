// Year-end closing and the statements: closing and reopening with their refusals, statements
// computed by levels from a layout (the worked example, a loss year, storage errors) and the
// completeness check of a layout.
#include "billing/yearly_items.h"
#include "bookkeeping/statement_layout.h"
#include "bookkeeping/statements.h"
#include "yearly/year_end_closing.h"
#include "books_fixture.h"
#include "storage/program_status.h"
#include "storage/run_protocol.h"

using namespace plvx;
using namespace plvx::bookkeeping;
using namespace plvx::yearly;
using plvx::test::eur;

namespace {

class StatementsTest : public test::Books {
protected:
    // Replaces a layout: {Zeile, Stufe, Text, accounts}.
    struct Line {
        int zeile;
        // Stufe "0" takes the assigned accounts, "1" and "2" are totals and "#" a text line; in
        // the worked example a level 1 line sums the level 0 lines since the previous total.
        const char* stufe;
        const char* text;
        std::vector<int> accounts;
    };
    // Deletes the whole layout and assignment table of the kind before inserting, so every call
    // replaces the previous layout rather than adding to it; an empty list leaves both tables
    // empty.
    void layout(StatementKind kind, const std::vector<Line>& lines) {
        const QString table = kind == StatementKind::Bilanz ? "BILANZAUFBAU" : "GUVAUFBAU";
        const QString assign = kind == StatementKind::Bilanz ? "BILANZZEILEN" : "GUVZEILEN";
        a.db().exec("DELETE FROM " + table);
        a.db().exec("DELETE FROM " + assign);
        for (const Line& l : lines) {
            storage::insertRow(a.db(), table, {{"Zeile", l.zeile}, {"Text", l.text}, {"Stufe", l.stufe}, {"Schriftgroesse", 10}});
            for (int knr : l.accounts) storage::insertRow(a.db(), assign, {{"KontoNr", knr}, {"ZeilenNr", l.zeile}});
        }
    }
    // Sets an account's balance in its normal direction (as the posting rule leaves it).
    void stand(int knr, const char* amount) {
        // The account must exist for the year, or the update below changes no row.
        open(knr);
        // Stand and Soll get the same amount and Haben is left alone; a negative amount such as
        // -300 makes a negative debit.
        a.db().exec("UPDATE KONTO SET Stand = ?, Soll = ? WHERE KNr = ? AND Jahr = ?",
                    {qlonglong(eur(amount).units()), qlonglong(eur(amount).units()), knr, year});
    }
    QStringList amounts(const std::vector<StatementLine>& lines) {
        QStringList out;
        for (const auto& l : lines) out << l.Betrag.toGerman();
        return out;
    }
    void years(int kalenderjahr, int jahresabschluss) {
        a.db().exec("UPDATE PROGRAMMSTATUS SET Kalenderjahr = ?, Jahresabschluss = ?", {kalenderjahr, jahresabschluss});
    }
};

TEST_F(StatementsTest, WorkedExampleByLevels) {
    stand(1000, "150");
    stand(1200, "2350");
    stand(1600, "500");
    stand(8000, "99");  // an expense account on a balance-sheet line adds nothing
    layout(StatementKind::Bilanz, {{10, "0", "Kasse", {1000}},
                                   {20, "0", "Bank", {1200, 8000}},
                                   {30, "1", "Summe", {}},
                                   {40, "0", "Verbindlichkeiten", {1600}},
                                   {50, "1", "Summe", {}},
                                   {55, "1", "leer", {}},
                                   {60, "2", "Vermögen", {}},
                                   {70, "#", "Text", {}}});
    Statements s(app, StatementKind::Bilanz);
    const auto lines = s.create(year);
    ASSERT_TRUE(lines);
    EXPECT_EQ(amounts(*lines), (QStringList{"150,00", "2.350,00", "2.500,00", "500,00", "500,00", "0,00", "2.000,00", "0,00"}));
    const auto stored = a.db().select("SELECT Zeile, Betrag FROM BILANZ ORDER BY Zeile");
    ASSERT_EQ(stored.size(), 8u);
    EXPECT_EQ(stored[6].money("Betrag"), eur("2000"));
    // The text line's amount is stored as NULL even though the returned list shows 0,00.
    EXPECT_TRUE(stored[7].isNull("Betrag"));

    // An overdrawn bank shows its sign; so does a result line when the year made a loss.
    stand(1200, "-300");
    EXPECT_EQ(amounts(*s.create(year)).mid(0, 3), (QStringList{"150,00", "-300,00", "-150,00"}));

    stand(2100, "300");
    stand(5100, "450");
    layout(StatementKind::GuV, {{10, "0", "Beiträge", {2100}},
                                {20, "1", "Einnahmen", {}},
                                {30, "0", "Beiträge Landesverband", {5100}},
                                {40, "1", "Ausgaben", {}},
                                {50, "2", "Ergebnis", {}}});
    Statements guv(app, StatementKind::GuV);
    // The result line gives 300,00 income less 450,00 expenses, a loss of -150,00.
    EXPECT_EQ(amounts(*guv.create(year)), (QStringList{"300,00", "300,00", "450,00", "450,00", "-150,00"}));

    layout(StatementKind::GuV, {});
    // An empty layout also empties the GUV table, so the previous statement does not survive.
    EXPECT_TRUE(guv.create(year)->empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GUV"), 0);
}

TEST_F(StatementsTest, StorageErrorLeavesThePreviousStatement) {
    stand(1000, "150");
    layout(StatementKind::Bilanz, {{10, "0", "Kasse", {1000}}, {20, "1", "Summe", {}}});
    Statements s(app, StatementKind::Bilanz);
    ASSERT_TRUE(s.create(year));
    a.db().exec("CREATE TEMP TRIGGER full BEFORE INSERT ON BILANZ WHEN NEW.Zeile = 20 BEGIN SELECT RAISE(ABORT, 'voll'); END");
    stand(1000, "10");
    EXPECT_FALSE(s.create(year));
    EXPECT_EQ(a.ui.texts("error").last(), QStringLiteral("Fehler bei der Erstellung der Bilanz, es wurde nichts gespeichert."));
    EXPECT_EQ(count("SELECT Betrag FROM BILANZ WHERE Zeile = 20"), eur("150").units());
}

TEST_F(StatementsTest, CompletenessCheckReport) {
    confirm("b");
    // Deleting the year's accounts below 2000 lets the test choose exactly which balance accounts
    // exist: 1200 with a balance, 1000 and 1600 without.
    a.db().exec("DELETE FROM KONTO WHERE Jahr = ? AND KNr < 2000", {year});
    stand(1200, "10");
    open(1000);
    open(1600);
    layout(StatementKind::Bilanz, {{10, "0", "Kasse", {1600}}, {20, "0", "Bank", {}}});
    storage::insertRow(a.db(), "BILANZZEILEN", {{"KontoNr", 1500}, {"ZeilenNr", 99}});
    storage::insertRow(a.db(), "BILANZZEILEN", {{"KontoNr", 2100}, {"ZeilenNr", 10}});
    open(2100);
    Statements s(app, StatementKind::Bilanz);
    const LayoutCheck c = s.check(year);
    EXPECT_EQ(c.lines, (QStringList{"Prüfung: Bilanzaufbau", "---------------------",
                                    "Zeilen ohne zugeordnete Konten:", "Warnung : Zeile 20 ist kein Konto zugeordnet", "",
                                    "Zeile zugeordnet, aber im Bilanzaufbau nicht vorhanden:",
                                    "Fehler  : Zeile 99 im Aufbau nicht vorhanden", "",
                                    "Kontendefinition im Kontenplan nicht vorhanden:",
                                    "Fehler  : Konto Nr. 1500 nicht im Kontenplan vorhanden.",
                                    "Fehler  : Konto Nr. 2100 ist kein Bilanz-/Vermögenskonto.", "",
                                    "Konten ohne Zeilenzuordnung:", "Warnung: Konto 1000 nicht vorhanden!",
                                    "FEHLER: Konto 1200 bebucht aber nicht vorhanden!", QString(56, '-'), "Fehler:    4",
                                    "Warnungen: 2"}));
    EXPECT_EQ(storage::RunProtocol(a.db()).lines(), c.lines);
    // A report with errors yields an empty message here; only a clean check gets the confirmation
    // text, as the GuV case below shows.
    EXPECT_EQ(s.checkMessage(c), QString());
    EXPECT_EQ(s.unassignedAccounts(year), (std::vector<int>{1000, 1200}));
    EXPECT_FALSE(s.assign(1600, 20));
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Kontonummer schon vergeben"});
    EXPECT_TRUE(s.assign(1000, 20));

    Statements guv(app, StatementKind::GuV);
    layout(StatementKind::GuV, {{10, "0", "Beiträge", {2100}}});
    a.db().exec("DELETE FROM KONTO WHERE Jahr = ? AND KNr BETWEEN 2000 AND 8999 AND KNr <> 2100", {year});
    const LayoutCheck g = guv.check(year);
    EXPECT_TRUE(g.clean()) << g.lines.join('\n').toStdString();
    EXPECT_EQ(g.lines.first(), QStringLiteral("Prüfung: GUV - Aufbau"));
    EXPECT_EQ(guv.checkMessage(g), QStringLiteral("Aufbau geprüft: Keine Fehler oder Warnungen vorhanden!"));
    EXPECT_EQ(guv.editorCaption("e"), QStringLiteral("Aufbau der Einnahmen-Ausgaben-Überschussrechnung"));
}

// The shipped layouts with the accounts the program opens on the way: the tax accounts of the
// closing method, the accounts of two levies and three insurances, accounts the user opens. Each
// is on its group's line, so both statements agree with the trial balance (figures by hand):
// bank 500,00 opening + 119,00 sale + 30,00 levy + 12,50 insurance - 200,00 office = 461,50;
// VAT 19,00; result 100,00 + 30,00 + 12,50 - 200,00 = -57,50; balance 461,50 - 19,00 = 442,50.
TEST_F(StatementsTest, EveryAccountTheProgramOpensIsOnItsGroupsLine) {
    // Before any booking the shipped balance-sheet layout already passes with no errors.
    EXPECT_EQ(Statements(app, StatementKind::Bilanz).check(year).errors, 0);  // a new association
    saleYear();
    for (const char* name : {"Wege", "Wasserleitung"})
        ASSERT_TRUE(billing::createItem(app, billing::ItemKind::Levy, {QString::fromUtf8(name), QString(), eur("5")}));
    for (const char* name : {"Feuer", "Sturm", "Glas"})
        ASSERT_TRUE(billing::createItem(app, billing::ItemKind::Insurance, {QString::fromUtf8(name), QString(), Money()}));
    bookOne(1200, 2301, "30,00", "s", "01.04.2026", "0", "U1", "Umlage Wasserleitung");
    bookOne(1200, 3602, "12,50", "s", "01.04.2026", "0", "V1", "Glasversicherung");
    bookOne(7000, 1200, "200,00", "s", "02.04.2026", "0", "B1", "Bürobedarf");
    // Clears the record so the warning check below sees only what the statements report.
    a.ui.clearRecord();

    Statements guv(app, StatementKind::GuV), bilanz(app, StatementKind::Bilanz);
    const auto result = guv.create(year);
    ASSERT_TRUE(result);
    // Returns the amount of the first line with that Zeile, or an empty string, so a missing line
    // fails the comparison instead of crashing.
    auto amountOf = [](const std::vector<StatementLine>& lines, int zeile) {
        for (const auto& l : lines)
            if (l.Zeile == zeile) return l.Betrag.toGerman();
        return QString();
    };
    EXPECT_EQ(amountOf(*result, 40), "30,00");    // Umlagen
    EXPECT_EQ(amountOf(*result, 140), "12,50");   // Versicherungen
    EXPECT_EQ(amountOf(*result, 160), "100,00");  // Sonstige Einnahmen
    EXPECT_EQ(amountOf(*result, 350), "200,00");  // Verwaltungsausgaben
    EXPECT_EQ(amountOf(*result, 390), "-57,50");
    const auto balance = bilanz.create(year);
    ASSERT_TRUE(balance);
    EXPECT_EQ(amountOf(*balance, 40), "461,50");
    EXPECT_EQ(amountOf(*balance, 90), "19,00");
    EXPECT_EQ(amountOf(*balance, 130), "442,50");
    // No warning means the check was clean and the GuV result matched the trial balance.
    EXPECT_EQ(a.ui.texts("warning"), QStringList{});
    EXPECT_EQ(guv.unassignedAccounts(year), std::vector<int>{});
    EXPECT_EQ(bilanz.unassignedAccounts(year), std::vector<int>{});

    // An account taken off its line: the statement comes with the check's error and the year
    // result's difference to the trial balance.
    ASSERT_TRUE(StatementLayout(app, StatementKind::GuV).unassign(2301));
    ASSERT_TRUE(guv.create(year));
    EXPECT_EQ(a.ui.texts("warning"),
              QStringList{"Die Prüfung des Aufbaus meldet 1 Fehler:\n"
                          "FEHLER: Konto 2301 bebucht aber nicht vorhanden!\n"
                          "Achtung: Das Jahresergebnis der Gewinn- und Verlustrechnung (-87,50 €) stimmt nicht mit der "
                          "Summen- und Saldenliste (-57,50 €) überein. Konten auf keiner Zeile: 2301."});
}

TEST_F(StatementsTest, ClosingAndReopeningWithTheirRefusals) {
    // Calendar year 2026, Jahresabschluss 2025; the first closing is refused until a bookkeeping
    // method is confirmed.
    years(2026, 2025);
    a.ui.clearRecord();
    EXPECT_FALSE(closeBookkeepingYear(app));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Bitte erst Buchhaltungsform festlegen!"});
    confirm("b", 2025);
    a.ui.clearRecord();
    // A successful closing raises Jahresabschluss by one to 2026; a second attempt is refused
    // because calendar year 2026 is not over.
    EXPECT_TRUE(closeBookkeepingYear(app));
    EXPECT_EQ(storage::readProgramStatus(a.db())->Jahresabschluss, 2026);
    EXPECT_FALSE(closeBookkeepingYear(app));

    // Cancelling the confirmation leaves Jahresabschluss at 2026; confirming lowers it to 2025,
    // and a further reopening is refused without asking.
    a.ui.answerOkCancel(false);
    EXPECT_FALSE(reopenPreviousYear(app));
    EXPECT_EQ(storage::readProgramStatus(a.db())->Jahresabschluss, 2026);
    a.ui.answerOkCancel(true);
    EXPECT_TRUE(reopenPreviousYear(app));
    EXPECT_EQ(storage::readProgramStatus(a.db())->Jahresabschluss, 2025);
    EXPECT_FALSE(reopenPreviousYear(app));
    EXPECT_EQ(a.ui.texts("information"), (QStringList{"Der Jahresabschluss ist erst nach Ablauf des Kalenderjahres möglich!",
                                                      "Der Jahresabschluss ist bereits zurückgenommen!"}));
    // Only the two answered reopenings asked for confirmation; the closings asked nothing.
    EXPECT_EQ(a.ui.texts("confirmOkCancel").size(), 2);
    EXPECT_TRUE(a.ui.allAnswersUsed());
}

}  // namespace
