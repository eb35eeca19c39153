// The evaluation windows, the statement-layout editors and the chart's print buttons driven as
// the treasurer drives them: typing, clicks, the dialogs they open. What would go to the
// preview window or the printer is recorded instead.
#include "bookkeeping/opening_balances.h"
#include "bookkeeping/posting_rule.h"
#include "bookkeeping/ui/account_sheets_window.h"
#include "bookkeeping/ui/balance_query_window.h"
#include "bookkeeping/ui/chart_window.h"
#include "bookkeeping/ui/journal_window.h"
#include "bookkeeping/ui/open_invoices_window.h"
#include "bookkeeping/ui/reminder_order_dialog.h"
#include "bookkeeping/ui/row_choice_dialog.h"
#include "bookkeeping/ui/sheets_overview_dialog.h"
#include "bookkeeping/ui/statement_creation.h"
#include "bookkeeping/ui/statement_layout_editor.h"
#include "bookkeeping/ui/trial_balance_window.h"
#include "books_fixture.h"
#include "storage/record_creators.h"
#include "storage/run_protocol.h"
#include "storage/transaction.h"
#include "support/gui_app.h"
#include "widgets/edit_state.h"
#include "widgets/field_binder.h"
#include "widgets/field_edits.h"
#include "widgets/query_model.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

// The program clock is fixed at 15.04.2026. The trial-balance date, the refused future date and
// the proposal's protocol title all follow from it.
class EvaluationWindows : public test::Books {
protected:
    EvaluationWindows() : Books(QDate(2026, 4, 15)) {}

    void SetUp() override {
        ASSERT_NE(test::guiApp(), nullptr);
        // saleYear() seeds the year whose bookings the tests count. For example, 1200 has an
        // opening balance and a sale.
        saleYear();
    }

    // Output that records "report|title" and answers the inner dialogs with `answer`.
    void record(EvaluationOutput& out) {
        // These hooks replace preview, printer, protocol and inner dialogs. runDialog logs the
        // dialog's object name and returns answer's result, or Rejected when answer is empty,
        // which stands for "Abbrechen".
        out.showPreview = [this](const reports::ReportRequest& r) { previews << r.report + '|' + r.title; };
        out.sendToPrinter = [this](const reports::ReportRequest& r) { printed << r.report + '|' + r.title; };
        out.showProtocol = [this] { ++protocols; };
        out.runDialog = [this](QDialog& d) {
            dialogs << d.objectName();
            return answer ? answer(d) : int(QDialog::Rejected);
        };
    }
    static void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static int knrAt(QTableView* view) {
        auto* m = qobject_cast<ui::QueryModel*>(view->model());
        // Gives -1 when the view has no current row, otherwise the KNr of that row.
        return view->currentIndex().isValid() ? m->rowAt(view->currentIndex().row()).toInt("KNr") : -1;
    }
    static void search(QLineEdit* edit, const QString& number) {
        // Clearing first keeps the new digits from being appended to an earlier search.
        edit->clear();
        QTest::keyClicks(edit, number);
    }

    QStringList previews, printed, dialogs;
    int protocols = 0;
    std::function<int(QDialog&)> answer;
};

TEST_F(EvaluationWindows, BalanceQueryShowsTheAccountsBookingsAndPrintsTheBalances) {
    TFBuchKontenstand w(app);
    record(w.output);
    // The year box holds six entries, starting at 2022, with the clock's year current.
    EXPECT_EQ(w.yearBox()->count(), 6);
    EXPECT_EQ(w.yearBox()->itemText(0), QStringLiteral("2022"));
    EXPECT_EQ(w.yearBox()->currentText(), QStringLiteral("2026"));
    // No account selected: no bookings.
    EXPECT_EQ(w.bookings()->model()->rowCount(), 0);
    // No account has number 1150, so the search lands on 1200.
    search(w.numberSearch(), "1150");
    EXPECT_EQ(knrAt(w.accounts()), 1200);
    EXPECT_EQ(w.bookings()->model()->rowCount(), 2);  // opening balance and the sale
    search(w.numberSearch(), "4000");
    // 4000 shows the sale only, where it is the counter account.
    EXPECT_EQ(w.bookings()->model()->rowCount(), 1);  // as counter account
    click(w.overviewButton());
    EXPECT_EQ(previews, QStringList{"RepKonto|Aktuelle Kontenstände  2026"});
    w.yearBox()->setCurrentIndex(3);
    // The year at index 3 has no accounts, so both grids empty.
    EXPECT_EQ(w.accounts()->model()->rowCount(), 0);
    EXPECT_EQ(w.bookings()->model()->rowCount(), 0);
}

TEST_F(EvaluationWindows, AccountSheetsAreCreatedCheckedAndPrintedAgain) {
    TFBuchKontenblatt w(app);
    record(w.output);
    search(w.numberSearch(), "1200");
    ASSERT_EQ(knrAt(w.accounts()), 1200);
    EXPECT_EQ(w.bookings()->model()->rowCount(), 2);

    // The OK answer confirms the long-running warning shown before creation.
    a.ui.answerOkCancel(true);
    click(w.button("btnErstellen"));
    EXPECT_EQ(previews, QStringList{"RepKontenblatt|RepKontenblatt"});
    ASSERT_EQ(w.sheets()->model()->rowCount(), 1);
    // The first sheet of 2026 gets number 2026001.
    EXPECT_EQ(qobject_cast<ui::QueryModel*>(w.sheets()->model())->rowAt(0).toInt("KBNr"), 2026001);
    EXPECT_EQ(a.ui.texts("confirmOkCancel"),
              QStringList{"Die Erstellung des Kontenblattes kann einige Minuten dauern.\n\rEin ABBRUCH während der "
                          "Erstellung führt zu DATENVERLUST!\n\rWollen Sie mit der Erstellung beginnen?"});
    // Nothing new for this account.
    a.ui.answerOkCancel(true);
    click(w.button("btnErstellen"));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Keine neuen Buchungen vorhanden!"});
    EXPECT_EQ(previews.size(), 1);

    // The check lists the accounts with bookings after their last sheet; "Abbrechen" leaves it.
    QString overview;
    answer = [&](QDialog& d) {
        overview = d.findChild<QPlainTextEdit*>()->toPlainText();
        return int(QDialog::Rejected);
    };
    a.ui.answerOkCancel(true);
    click(w.button("btnPruefen"));
    EXPECT_EQ(dialogs, QStringList{"TFBuchKontenblattUebersicht"});
    const QStringList listed = overview.split('\n');
    // 4000 has bookings but no sheet yet, so it is listed. 1200 just got its sheet, so it is not.
    EXPECT_EQ(listed.filter(QRegularExpression("^4000 ")).size(), 1) << overview.toStdString();
    EXPECT_TRUE(listed.filter(QRegularExpression("^1200 ")).isEmpty()) << overview.toStdString();
    // The check was cancelled, so no sheet was added.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT"), 1);

    // "Erstellen" there creates the current sheets after a backup and shows them.
    answer = [](QDialog&) { return int(QDialog::Accepted); };
    a.ui.answerOkCancel(true);  // the check's question
    a.ui.answerOkCancel(true);  // the run's question
    a.ui.answerYesNo(false);    // no second preview for printing
    click(w.button("btnPruefen"));
    EXPECT_EQ(previews.size(), 2);
    // RNr = 1 marks the sheets of the latest run; at least two were created.
    const int created = count("SELECT COUNT(*) FROM KONTENBLATT WHERE RNr = 1");
    EXPECT_GE(created, 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT"), 1 + created);
    // Every queued answer was used, so each question was asked exactly once.
    EXPECT_TRUE(a.ui.allAnswersUsed());

    // Printing one sheet again marks it alone.
    search(w.numberSearch(), "1200");
    // answer still accepts, so the print dialog is confirmed and one more preview follows.
    click(w.button("btnDrucken"));
    EXPECT_EQ(dialogs.last(), QStringLiteral("TFBuchKontenblattDruck"));
    EXPECT_EQ(previews.size(), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT WHERE RNr = 1"), 1);
    // count() returns the first column, here the sheet number that now holds the mark alone.
    EXPECT_EQ(count("SELECT KBNr FROM KONTENBLATT WHERE RNr = 1"), 2026001);

    // An account without sheets has nothing to print.
    search(w.numberSearch(), "1401");
    a.ui.clearRecord();
    click(w.button("btnDrucken"));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Keine Kontenblätter vorhanden!"});
    EXPECT_EQ(previews.size(), 3);
}

TEST_F(EvaluationWindows, JournalRunsAreCreatedAndPrintedAgain) {
    TFBuchJournal w(app);
    record(w.output);
    // Both bookings of the year are listed.
    EXPECT_EQ(w.bookings()->model()->rowCount(), 2);
    click(w.previousButton());
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Für dieses Jahr sind keine Journale vorhanden."});

    QStringList rows;
    // The row current in the dialog is recorded. It shows 2026000 for the new journal run.
    answer = [&](QDialog& d) {
        auto* grid = d.findChild<QTableWidget*>();
        rows << grid->item(grid->currentRow(), 0)->text();
        return int(QDialog::Accepted);
    };
    click(w.createButton());
    EXPECT_EQ(dialogs, QStringList{"TFBuchJournalDruck"});
    EXPECT_EQ(rows, QStringList{"2026000"});
    EXPECT_EQ(previews, QStringList{"RepJournal|Journal"});
    // Printing the journal writes two BUCHUNGDRUCK rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM BUCHUNGDRUCK"), 2);

    a.ui.clearRecord();
    click(w.createButton());
    // With nothing new, no dialog opens, so the dialog log stays at one.
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Keine neuen Buchungen vorhanden!"});
    EXPECT_EQ(dialogs.size(), 1);

    answer = {};  // "Abbrechen" prints nothing
    click(w.previousButton());
    // The dialog still opens, but rejecting it adds no preview.
    EXPECT_EQ(dialogs.size(), 2);
    EXPECT_EQ(previews.size(), 1);
}

TEST_F(EvaluationWindows, TrialBalanceAtTheTypedDate) {
    TFBuchSummenSalden w(app);
    record(w.output);
    // The date defaults to the program clock.
    EXPECT_EQ(w.dateEdit()->text(), QStringLiteral("15.04.2026"));
    const struct {
        const char* typed;
        const char* kind;
        const char* message;
    } refused[] = {{"", "information", "Bitte ein Datum eingeben!"},
                   {"16.04.2026", "error", "Datum darf nicht in der Zukunft liegen!"}};
    for (const auto& r : refused) {
        a.ui.clearRecord();
        w.dateEdit()->setText(r.typed);
        click(w.okButton());
        EXPECT_EQ(a.ui.texts(r.kind), QStringList{r.message}) << r.typed;
    }
    EXPECT_TRUE(previews.isEmpty());

    // The short date is completed and appears in full in the title.
    w.dateEdit()->setText("31.3.26");
    click(w.okButton());
    EXPECT_EQ(previews, QStringList{"RepSSL|Summen- und Saldenliste per 31.03.2026"});
    // By 31.03 the account 1200 stands at 619,00 debit in the stored trial balance.
    EXPECT_EQ(a.db().scalar("SELECT SaldoSoll FROM SUMSALDLISTE WHERE KontoNr = 1200").toLongLong(), eur("619").units());
    // The setup button sends the same report to the printer.
    click(w.setupButton());
    EXPECT_EQ(printed, QStringList{"RepSSL|Summen- und Saldenliste per 31.03.2026"});
}

TEST_F(EvaluationWindows, OpenInvoicesWithCountSumPrintoutAndControlFile) {
    auto invoice = [&](int nr, int pnr, const char* rest) {
        // Each invoice gets its own person and a total of 80,00; only the remaining amount
        // differs.
        storage::insertRow(a.db(), "PERSON", {{"PNr", pnr}, {"Name", QString("Name%1").arg(pnr)}, {"PLZ", "10115"}});
        storage::insertRow(a.db(), "JAHRESRECHNUNG",
                           {{"Rechnungsnr", nr}, {"PNr", pnr}, {"Rechnungsdatum", "01.03.2026"}, {"Rechnungsjahr", "2026"},
                            {"Rechnungsbetrag", storage::mv(eur("80"))}, {"Sollstellung", true},
                            {"Restbetrag", storage::mv(eur(rest))}, {"Gedruckt", true},
                            {"Bezeichnung", QString("Garten %1").arg(pnr)}});
    };
    invoice(20261, 1, "30");
    invoice(20262, 2, "12.5");
    // Remaining amounts 30 and 12,50 are open, and 0 is settled. So two invoices count, summing
    // 42,50 €.
    invoice(20263, 3, "0");
    TFBuchOffeneJR w(app);
    record(w.output);
    EXPECT_EQ(w.yearBox()->currentText(), QStringLiteral("2026"));
    EXPECT_EQ(w.invoices()->model()->rowCount(), 2);
    EXPECT_EQ(w.countLabel()->text(), QStringLiteral("2"));
    EXPECT_EQ(w.sumLabel()->text(), QStringLiteral("42,50 €"));
    click(w.overviewButton());
    EXPECT_EQ(previews, QStringList{"RepJROffen|Offene Jahresrechnungen  2026"});

    // The control file in the order chosen.
    const QString path = a.paths().startDir + "/serienbrief.txt";
    w.chooseFile = [&] { return path; };
    QStringList captions;
    // The order dialog's captions are recorded, and the fourth order is chosen before accepting.
    answer = [&](QDialog& d) {
        auto* group = static_cast<TFBuchSteuerdateiMahnung&>(d).orders();
        for (auto* b : group->buttons()) captions << b->text();
        group->buttons().at(3)->setChecked(true);
        return int(QDialog::Accepted);
    };
    click(w.controlFileButton());
    EXPECT_EQ(captions, (QStringList{"Name, Vorname", "Kolonie, Garten", "Postleitzahl", "Rechnungsbezeichnung"}));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Die Datei " + path + " wurde erstellt."});
    // The written file holds three CRLF line ends.
    EXPECT_EQ(test::fileBytes(path).count("\r\n"), 3);
    // No file chosen: nothing, not even a message.
    a.ui.clearRecord();
    // An empty path, as returned when no file is chosen, ends the command silently.
    w.chooseFile = [] { return QString(); };
    click(w.controlFileButton());
    EXPECT_TRUE(a.ui.shown().empty());

    w.yearBox()->setCurrentIndex(3);
    EXPECT_EQ(w.countLabel()->text(), QStringLiteral("0"));
    click(w.overviewButton());
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Es sind keine offenen Jahresrechnungen für dieses Jahr vorhanden."});
    EXPECT_EQ(previews.size(), 1);
}

TEST_F(EvaluationWindows, LayoutEditorEditsLinesAndAssignsAccounts) {
    // Emptying both tables makes the line and assignment counts depend only on this test.
    a.db().exec("DELETE FROM BILANZAUFBAU");
    a.db().exec("DELETE FROM BILANZZEILEN");
    TFBuchBilanzAufbau w(app);
    record(w.output);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Aufbau der Bilanz"));
    auto type = [&](const char* field, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(w.binder()->widget(field));
        edit->clear();
        QTest::keyClicks(edit, text);
    };
    // Each line goes through the edit state's "Anlegen", three typed fields, and OK.
    auto newLine = [&](const QString& zeile, const QString& text, const QString& stufe) {
        click(w.editState()->anlegen());
        type("Zeile", zeile);
        type("Text", text);
        type("Stufe", stufe);
        click(w.editState()->ok());
    };
    newLine("10", "Bank", "0");
    newLine("20", "Summe", "1");
    newLine("", "ohne Nummer", "#");  // discarded
    EXPECT_EQ(w.lines()->model()->rowCount(), 2);
    newLine("10", "doppelt", "0");
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Die Zeile 10 ist schon vorhanden."});
    click(w.editState()->abbrechen());
    EXPECT_EQ(w.lines()->model()->rowCount(), 2);

    // Double click assigns; an account has one line only.
    w.selectLine(10);
    auto* accounts = qobject_cast<ui::QueryModel*>(w.accounts()->model());
    const int bank = accounts->find("KNr", 1200);
    ASSERT_GE(bank, 0);
    // Accounts without a line are drawn in red. After assignment the colour changes.
    EXPECT_EQ(accounts->data(accounts->index(bank, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    w.assignAccountAt(bank);
    // count() returns the first column, here the line number 10.
    EXPECT_EQ(count("SELECT ZeilenNr FROM BILANZZEILEN WHERE KontoNr = 1200"), 10);
    EXPECT_NE(accounts->data(accounts->index(bank, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_EQ(w.assignments()->model()->rowCount(), 1);
    EXPECT_EQ(w.button("btnFilter")->text(), QStringLiteral("Filter Aus"));
    w.selectLine(20);
    EXPECT_EQ(w.assignments()->model()->rowCount(), 0);
    w.assignAccountAt(bank);
    EXPECT_EQ(a.ui.texts("error").last(), QStringLiteral("Kontonummer schon vergeben"));
    click(w.button("btnFilter"));
    EXPECT_EQ(w.button("btnFilter")->text(), QStringLiteral("Filter An"));
    EXPECT_EQ(w.assignments()->model()->rowCount(), 1);

    // The other accounts of the range have no line: the check shows its report.
    click(w.button("btnPruefen"));
    EXPECT_EQ(protocols, 1);
    EXPECT_TRUE(storage::RunProtocol(a.db()).lines().contains("Warnung: Konto 1401 nicht vorhanden!"));
    // The proposal writes a new protocol whose first line carries the clock date.
    click(w.button("btnVorschlag"));
    EXPECT_EQ(protocols, 2);
    EXPECT_EQ(storage::RunProtocol(a.db()).lines().value(0), QStringLiteral("Vorschlag Kontenaufteilung Bilanz vom 15.04.2026"));
    click(w.button("btnAufbauDrucken"));
    click(w.button("btnZuordnungDrucken"));
    // Each print button adds one preview, with the layout title and the assignment title for the
    // year.
    EXPECT_EQ(previews, (QStringList{"RepBilanzAufbau|Aufbau der Bilanz", "RepBilanzKonten|Aufbau der Bilanz   Kontenzuordnung  2026"}));
}

TEST_F(EvaluationWindows, EditorCaptionsAndCheckMessagesFollowTheMethod) {
    // Switching 2026 to "e" renames both editors.
    a.db().exec("UPDATE ABSCHLUSSSTEUERUNG SET Abschlusstyp = 'e' WHERE Jahr = 2026");
    EXPECT_EQ(TFBuchBilanzAufbau(app).windowTitle(), QStringLiteral("Aufbau der Vermögensaufstellung"));
    TFBuchGuVAufbau w(app);
    record(w.output);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Aufbau der Einnahmen-Ausgaben-Überschussrechnung"));
    // The GuV editor under "e" offers no proposal button.
    EXPECT_EQ(w.button("btnVorschlag"), nullptr);
    click(w.button("btnPruefen"));
    // The check reports errors or warnings, opens the protocol once, and then printing gives one
    // preview.
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Aufbau geprüft: Fehler oder Warnungen vorhanden!"});
    EXPECT_EQ(protocols, 1);
    click(w.button("btnAufbauDrucken"));
    EXPECT_EQ(previews, QStringList{"RepGuVAufbau|Aufbau der Einnahmen-Ausgaben-Überschussrechnung"});
}

TEST_F(EvaluationWindows, StatementShowsTheCheckThenItself) {
    EvaluationOutput out;
    record(out);
    // Creating the statement first runs the layout check, which shows its protocol, then shows the
    // statement.
    ASSERT_TRUE(createStatement(app, StatementKind::GuV, out));
    EXPECT_EQ(protocols, 1);
    EXPECT_EQ(previews, QStringList{"RepGuV|Gewinn- und Verlustrechnung 2026"});
    EXPECT_EQ(storage::RunProtocol(a.db()).lines().value(0), QStringLiteral("Prüfung: GUV - Aufbau"));
}

TEST_F(EvaluationWindows, ChartWindowPrintsChartAndPlan) {
    TFKontenplan w(app);
    record(w.output);
    for (const char* b : {"btnKontenrahmenAnsicht", "btnKontenrahmenDrucken", "btnKontenplanAnsicht", "btnKontenplanDrucken"})
        click(w.findChild<QPushButton*>(b));
    const QStringList both = {"RepKontenrahmen|Kontenrahmen", "RepKontenplan|Kontenplan  2026"};
    // Each "Ansicht" button previews, and each "Drucken" button prints the same two reports.
    EXPECT_EQ(previews, both);
    EXPECT_EQ(printed, both);
}

}  // namespace
