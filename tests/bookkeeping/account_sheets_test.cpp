// Account sheets and journal runs: numbering by year, carried-over totals, the lines of an
// account in each of its three roles, the whole-sheet rollback and the run over all accounts.
#include "bookkeeping/account_sheets.h"
#include "bookkeeping/journal.h"
#include "bookkeeping/posting_rule.h"
#include "books_fixture.h"
#include "storage/record_creators.h"
#include "storage/transaction.h"

#include <QDir>
#include <sqlite3.h>

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

// Each test here starts on 15.04.2009, so that date is the fixture's today and the print date that
// sheets record in Ausdruck.
class SheetsTest : public test::Books {
protected:
    SheetsTest() : Books(QDate(2009, 4, 15)) {}

    // Passes `text` as both voucher number and booking text, and returns the new BNr, or -1 when
    // the booking was refused.
    int book(int konto, int gegenkonto, const char* betrag, const char* side, const char* date, const char* key = "0",
             const char* text = "Beleg", bool post = true) {
        return bookOne(konto, gegenkonto, betrag, side, date, key, text, text, post);
    }

    // Builds its own AccountSheets over the same app, so it reads whatever the test has already
    // written.
    AccountSheet lastSheet(int knr) {
        AccountSheets s(app);
        const auto sheets = s.sheetsOf(acc(knr).IKNr);
        EXPECT_FALSE(sheets.empty()) << knr;
        // Returns an empty AccountSheet when the account has no sheet, after recording a failure,
        // so the test can carry on instead of crashing.
        return sheets.empty() ? AccountSheet{} : sheets.back();
    }

    // "S 119,00 | Text | Gegenkonto KNr" for each line of the last sheet.
    QStringList lines(int knr) {
        AccountSheets s(app);
        QStringList out;
        // Reads only the lines of the account's newest sheet, so an older sheet's lines never
        // appear here.
        for (const AccountSheetLine& l : s.linesOf(lastSheet(knr).KBINr)) {
            // Gegenkonto holds an IKNr, which is turned back into a KNr for display; a line whose
            // counter account resolves to nothing shows 0, as the tax line of 1776 does.
            const auto counter = accountByIknr(a.db(), l.Gegenkonto);
            // The side is chosen by testing Soll for zero, so a line with both amounts zero would
            // print as "H 0,00".
            out << QStringLiteral("%1 %2 | %3 | %4")
                       .arg(l.UmsatzSoll.isZero() ? "H" : "S")
                       .arg((l.UmsatzSoll.isZero() ? l.UmsatzHaben : l.UmsatzSoll).toGerman())
                       .arg(l.Text)
                       .arg(counter ? counter->KNr : 0);
        }
        return out;
    }
};

TEST_F(SheetsTest, LinesShowWhatEachBookingPostedOnTheAccount) {
    confirm("b");
    book(1200, 4000, "119,00", "s", "02.02.2009", "1", "Fest");    // split on the income account
    book(4000, 8000, "107,00", "h", "01.02.2009", "4", "Tausch");  // split on 8000 only
    // With post false the booking is stored but posts nothing, so no sheet gets a line for it or
    // for 9800.
    book(1200, 9800, "50,00", "s", "03.02.2009", "0", "Vortrag", false);  // control line, never posted

    AccountSheets s(app);
    for (int knr : {1200, 4000, 8000, 1776}) ASSERT_EQ(s.createNext(acc(knr).IKNr, false), SheetResult::Created) << knr;
    EXPECT_EQ(lines(1200), QStringList{"S 119,00 | Fest | 4000"});
    // In date order; the 7 % input tax of the exchange belongs to 8000, not to the income account.
    EXPECT_EQ(lines(4000), (QStringList{"H 107,00 | Tausch | 8000", "H 100,00 | Fest | 1200"}));
    EXPECT_EQ(lines(8000), QStringList{"S 100,00 | Tausch | 4000"});
    // The 19,00 is the part of the 119,00 that did not reach 4000 (119,00 − 100,00). It has no
    // counter account, and its text names both accounts of the booking.
    EXPECT_EQ(lines(1776), QStringList{"H 19,00 | Kto:1200GKto:4000 | 0"});

    const AccountSheet first = lastSheet(1200);
    EXPECT_EQ(first.KBNr, 2009001);
    // The first sheet of the year starts at booking 0 and ends at the year's highest BNr, which
    // counts the unposted control booking as well.
    EXPECT_EQ(first.BNrAnfang, 0);
    EXPECT_EQ(first.BNrEnde, count("SELECT MAX(BNr) FROM BUCHUNG WHERE Jahr = 2009"));
    EXPECT_EQ(first.Soll, eur("119"));
    // The carried-over side marker follows the balance: S for the Soll-only bank, H for the income
    // account's Haben lines.
    EXPECT_EQ(first.EBWertKzUeber, QStringLiteral("S"));
    EXPECT_TRUE(first.EBWertDruck);
    EXPECT_FALSE(lastSheet(4000).EBWertDruck);
    EXPECT_EQ(lastSheet(4000).EBWertKzUeber, QStringLiteral("H"));
    EXPECT_EQ(first.Ausdruck, QStringLiteral("15.04.2009"));
}

TEST_F(SheetsTest, NextSheetContinuesAndCarriesTheTotalsOver) {
    confirm("b");
    for (int knr : {1000, 1200, 2900}) open(knr);
    AccountSheets s(app);
    // No booking in the year at all, so the first of the four information texts below is shown.
    EXPECT_EQ(s.createNext(acc(1200).IKNr, true), SheetResult::NothingNew);
    book(1200, 2900, "10,00", "s", "05.01.2009");
    // There are bookings now, but none on 1000, which gives the account-specific message.
    EXPECT_EQ(s.createNext(acc(1000).IKNr, true), SheetResult::NothingNew);
    ASSERT_EQ(s.createNext(acc(1200).IKNr, true), SheetResult::Created);
    // Everything on 1200 is already on a sheet, which gives "Keine neuen Buchungen vorhanden!".
    EXPECT_EQ(s.createNext(acc(1200).IKNr, true), SheetResult::NothingNew);
    book(1000, 2900, "3,00", "s", "06.01.2009");
    // The new booking 3,00 touches only 1000 and 2900, so 1200 gets the fourth message, for new
    // bookings that miss this account.
    EXPECT_EQ(s.createNext(acc(1200).IKNr, true), SheetResult::NothingNew);
    EXPECT_EQ(a.ui.texts("information"),
              (QStringList{"Keine Buchungen vorhanden!", "Keine Buchungen für dieses Konto vorhanden!",
                           "Keine neuen Buchungen vorhanden!", "Keine neuen Buchungen für dieses Konto vorhanden!"}));

    // 2900 is debited here, so 1200 receives the 4,00 on its Haben side.
    const int next = book(2900, 1200, "4,00", "s", "07.01.2009");
    ASSERT_EQ(s.createNext(acc(1200).IKNr, true), SheetResult::Created);
    const auto sheets = s.sheetsOf(acc(1200).IKNr);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[1].KBNr, 2009002);
    // The second sheet picks up at the booking right after the first sheet's end, so no booking
    // number is skipped or repeated.
    EXPECT_EQ(sheets[1].BNrAnfang, sheets[0].BNrEnde + 1);
    EXPECT_EQ(sheets[1].BNrEnde, next);
    // The carried-over totals come from sheet one (Soll 10), and the new balance is 10 − 4 = 6.
    EXPECT_EQ(sheets[1].SollUeber, eur("10"));
    EXPECT_EQ(sheets[1].SaldoUeber, eur("10"));
    EXPECT_EQ(sheets[1].Haben, eur("4"));
    EXPECT_EQ(sheets[1].Saldo, eur("6"));
    EXPECT_EQ(lines(1200), QStringList{"H 4,00 | Beleg | 2900"});
    // Printing marks the new sheet alone.
    EXPECT_EQ(count("SELECT KBINr FROM KONTENBLATT WHERE RNr = 1"), sheets[1].KBINr);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT WHERE RNr <> 0"), 1);

    // A year holds 999 sheets of an account: the next is refused, nothing written.
    a.db().exec("UPDATE KONTENBLATT SET KBNr = 2009999 WHERE KBINr = ?", {sheets[1].KBINr});
    book(1200, 2900, "1,00", "s", "08.01.2009");
    // The record is cleared so that only the refusal's error text is compared.
    a.ui.clearRecord();
    EXPECT_EQ(s.createNext(acc(1200).IKNr, true), SheetResult::Failed);
    EXPECT_EQ(a.ui.texts("error"),
              QStringList{"Für das Konto 1200 sind im Jahr 2009 bereits 999 Kontenblätter erstellt, ein weiteres "
                          "Kontenblatt ist nicht möglich."});
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT"), 2);
}

TEST_F(SheetsTest, AFailingLineTakesTheWholeSheetBack) {
    confirm("b");
    book(1200, 2900, "10,00", "s", "05.01.2009");
    book(1200, 2900, "11,00", "s", "06.01.2009");
    // The temporary trigger aborts one detail-line insert, picked by its amount, so the failure
    // can come after other lines of the same sheet were already written.
    a.db().exec("CREATE TEMP TRIGGER full BEFORE INSERT ON KONTENBLATTDETAIL WHEN NEW.UmsatzSoll = 110000 "
                "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END");
    AccountSheets s(app);
    EXPECT_EQ(s.createNext(acc(1200).IKNr, true), SheetResult::Failed);
    // The SQLite RAISE text appears after the "BDEFehler: Kontenblatt" prefix of the error
    // message.
    EXPECT_TRUE(a.ui.texts("error").value(0).startsWith("BDEFehler: Kontenblatt Datenträger voll"));
    // Neither the header nor any detail line survives, so the sheet and its lines are written as
    // one unit.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATTDETAIL"), 0);
    a.db().exec("DROP TRIGGER full");
    EXPECT_EQ(s.createNext(acc(1200).IKNr, true), SheetResult::Created);
    // The failed attempt used up no number: the retried sheet is still 2009001.
    EXPECT_EQ(lastSheet(1200).KBNr, 2009001);
}

TEST_F(SheetsTest, CurrentSheetsOfAllAccountsAfterABackup) {
    confirm("b");
    book(1200, 2900, "10,00", "s", "05.01.2009");
    book(1000, 4000, "5,00", "s", "06.01.2009");
    open(1600);
    AccountSheets s(app);
    // The expected format is the account number, a space, and the name cut or padded to exactly 30
    // characters.
    auto line = [&](int knr) -> QString { return QString::number(knr) + ' ' + acc(knr).Bezeichnung.left(30).leftJustified(30); };
    // Only accounts with bookings not yet on a sheet are listed, in number order. 1600 is open but
    // unbooked, so it is missing.
    EXPECT_EQ(s.pending(2009), (QStringList{line(1000), line(1200), line(2900), line(4000)}));

    a.ui.answerOkCancel(false);
    EXPECT_FALSE(s.createCurrent(2009));
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT"), 0);
    const QStringList backups = QDir(a.paths().backupDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // A backup marked " - vor KtoBlatt" exists even though the run was declined at the question,
    // and there is exactly one.
    EXPECT_TRUE(backups.filter(" - vor KtoBlatt").size() == 1) << backups.join('|').toStdString();

    a.ui.answerOkCancel(true);
    // Cancelling the progress after one step rolls back all accounts, including any sheet already
    // finished.
    a.ui.cancelProgressAfter(1);
    EXPECT_FALSE(s.createCurrent(2009));
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT"), 0);
    // -1 switches the progress cancel off again.
    a.ui.cancelProgressAfter(-1);

    a.ui.answerOkCancel(true);
    // The run returns the number of sheets it made. Each is its account's first of the year and
    // marked for printing.
    EXPECT_EQ(s.createCurrent(2009), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT WHERE RNr = 1 AND KBNr = 2009001"), 4);
    EXPECT_TRUE(s.pending(2009).isEmpty());
    a.ui.clearRecord();
    a.ui.answerOkCancel(true);
    // When nothing is pending the run returns 0 and tells the user so.
    EXPECT_EQ(s.createCurrent(2009), 0);
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Es liegen keine neuen Buchungen vor."});

    book(1200, 2900, "1,00", "h", "07.01.2009");
    // Accounts that already have a sheet list their latest sheet number and its print date.
    EXPECT_EQ(s.pending(2009),
              (QStringList{line(1200) + " 2009001 vom 15.04.2009", line(2900) + " 2009001 vom 15.04.2009"}));
    EXPECT_TRUE(s.markForPrint(lastSheet(1000).KBINr));
    // Before this all four sheets carried RNr 1, so marking one sheet clears the marks of the
    // others.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT WHERE RNr = 1"), 1);
}

TEST_F(SheetsTest, JournalRunsNumberedFromZeroEachContinuing) {
    confirm("b");
    for (int knr : {1000, 1200, 2900, 4000}) open(knr);
    Journal j(app);
    // Without any booking the journal creates no run and shows "Keine Buchungen vorhanden!".
    EXPECT_FALSE(j.create(2009));
    book(1200, 4000, "119,00", "s", "02.02.2009", "1", "Fest");
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Keine Buchungen vorhanden!"});
    const auto first = j.create(2009);
    ASSERT_TRUE(first);
    // Journal runs are numbered from year·1000 + 0, whereas account sheets start at + 1.
    EXPECT_EQ(first->JNr, 2009000);
    EXPECT_EQ(first->BNrAnfang, 0);
    // No bookings since the last run, so no run is created and the "neuen" message is added.
    EXPECT_FALSE(j.create(2009));
    const int b2 = book(1200, 2900, "10,00", "h", "03.02.2009");
    const int b3 = book(1000, 2900, "2,00", "s", "04.02.2009");
    const auto second = j.create(2009);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->JNr, 2009001);
    // The second run starts at the first booking after the first run, b2, and ends at the last
    // one, b3.
    EXPECT_EQ(second->BNrAnfang, b2);
    EXPECT_EQ(second->BNrEnde, b3);
    EXPECT_EQ(a.ui.texts("information"), (QStringList{"Keine Buchungen vorhanden!", "Keine neuen Buchungen vorhanden!"}));
    EXPECT_EQ(j.runs(2009).size(), 2u);

    ASSERT_TRUE(j.prepare(2009001));
    const auto rows = a.db().select("SELECT * FROM BUCHUNGDRUCK ORDER BY BNr");
    ASSERT_EQ(rows.size(), 2u);
    // The row for b2 carries BNr 0 in the print table, so the print rows are numbered from 0 and
    // do not take over the bookings' BNr.
    EXPECT_EQ(rows[0].toInt("BNr"), 0);
    EXPECT_EQ(rows[0].toInt("Konto"), 1200);
    EXPECT_EQ(rows[0].toInt("Gegenkonto"), 2900);
    EXPECT_EQ(rows[1].toInt("Konto"), 1000);
    ASSERT_TRUE(j.prepare(2009000));
    const auto fest = a.db().selectOne("SELECT * FROM BUCHUNGDRUCK");
    EXPECT_EQ(fest->money("Betrag"), eur("119"));
    EXPECT_EQ(fest->text("Steuertyp"), QStringLiteral("m"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM BUCHUNGDRUCK"), 1);
}

// A run that is not committed is no success, and the printout the sheets and the journal are
// made for decides whether they are kept.
TEST_F(SheetsTest, SheetsAndJournalsAreKeptOnlyWithTheirCommitAndTheirPrintout) {
    confirm("b");
    book(1200, 2900, "10,00", "s", "05.01.2009");
    AccountSheets s(app);
    Journal j(app);

    // the run's commit refused by SQLite, as on a full disk
    bool full = false;
    // A commit hook that returns nonzero makes SQLite roll the commit back. The flag starts false
    // so that the bookings above are unaffected.
    sqlite3_commit_hook(a.db().sqliteHandle(), [](void* disk) { return *static_cast<bool*>(disk) ? 1 : 0; }, &full);
    a.ui.answerOkCancel(true);
    // The callback sets the flag and reports success, so the printout succeeds but the run's own
    // commit is refused.
    const auto refused = s.createCurrent(2009, [&] { return full = true; });
    // The hook is removed at once so that later commits in this test go through.
    sqlite3_commit_hook(a.db().sqliteHandle(), nullptr, nullptr);
    EXPECT_FALSE(refused);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT"), 0);

    // the printout failed: nothing is kept
    int printed = 0;
    a.ui.answerOkCancel(true);
    EXPECT_FALSE(s.createCurrent(2009, [&] {
        // the new sheets are there and marked for the printout while it is made
        printed = count("SELECT COUNT(*) FROM KONTENBLATT WHERE RNr = 1");
        return false;
    }));
    // While the printout runs, the two new sheets (1200 and 2900) already exist and are marked.
    EXPECT_EQ(printed, 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KONTENBLATT"), 0);
    EXPECT_FALSE(j.createPrinted(2009, [&](const JournalRun&) {
        printed = count("SELECT COUNT(*) FROM BUCHUNGDRUCK");
        return false;
    }));
    // The journal's callback sees the one booking prepared in BUCHUNGDRUCK before it fails.
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JOURNAL"), 0);

    // printed: kept
    a.ui.answerOkCancel(true);
    EXPECT_EQ(s.createCurrent(2009, [] { return true; }), 2);
    const auto run = j.createPrinted(2009, [](const JournalRun&) { return true; });
    ASSERT_TRUE(run);
    // The failed journal attempt used no number, so the kept run is still 2009000.
    EXPECT_EQ(run->JNr, 2009000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JOURNAL"), 1);
}

}  // namespace
