// The bookkeeping dialogs driven as a user drives them: typing, Tab, clicks.
#include "support/gui_app.h"
#include "bookkeeping/opening_balances.h"
#include "bookkeeping/posting_rule.h"
#include "bookkeeping/ui/chart_window.h"
#include "bookkeeping/ui/account_dialogs.h"
#include "bookkeeping/ui/closing_control_dialog.h"
#include "bookkeeping/ui/group_selector.h"
#include "bookkeeping/ui/payment_accounts_dialog.h"
#include "bookkeeping/ui/opening_balances_dialog.h"
#include "bookkeeping/ui/tax_rates_dialog.h"
#include "bookkeeping/ui/voucher_entry_dialog.h"
#include "books_fixture.h"
#include "widgets/field_edits.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

// Every test here shows real widgets, so SetUp stops the test when test::guiApp() gives no
// application.
class Dialogs : public test::Books {
protected:
    void SetUp() override { ASSERT_NE(test::guiApp(), nullptr); }

    static void type(QWidget* w, const QString& text) {
        // Focus first, so the key clicks reach w. The Tab then leaves the field, which runs the
        // window's leave handling, such as completing a date or refusing an account. processEvents
        // lets that finish before the test checks the result.
        w->setFocus();
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Runs `inside` on the modal dialog the next click opens.
    template <typename Dialog, typename Fn>
    static void whenModal(Fn inside) {
        // The zero-delay timer fires only once an event loop runs. That happens inside the modal
        // dialog's own loop, started by the click that follows. So whenModal must be called before
        // that click. The ASSERT_NE ends only the lambda, not the test.
        QTimer::singleShot(0, [inside] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            inside(d);
        });
    }
};

TEST_F(Dialogs, BelegbuchungTypesAVoucherAndPostsIt) {
    confirm("b");
    open(1200);
    open(4000);
    TFBuchBuchVorlauf w(app, nullptr, 2026);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // "Übernehmen" stays hidden until "Eingeben" opens a line.
    EXPECT_FALSE(w.button("btnUebernehmen")->isVisible());
    QTest::mouseClick(w.button("btnEingeben"), Qt::LeftButton);
    ASSERT_TRUE(w.entry().lineOpen());

    type(w.field("Datum"), "15.2.26");
    EXPECT_EQ(qobject_cast<QLineEdit*>(w.field("Datum"))->text(), QStringLiteral("15.02.2026"));
    type(w.field("Belegnr"), "R7");
    // 9000 is refused with a hint to book opening values through the menu, and the field is
    // emptied for a new number.
    type(w.field("Konto"), "9000");
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Bitte EB-Wert über Menü buchen"});
    EXPECT_EQ(qobject_cast<QLineEdit*>(w.field("Konto"))->text(), QString());
    type(w.field("Konto"), "1200");
    // The output-tax box stays hidden for the bank account alone. It appears once the income
    // account 4000 is the counter account.
    EXPECT_FALSE(w.outputTax()->isVisible());
    type(w.field("Gegenkonto"), "4000");
    ASSERT_TRUE(w.outputTax()->isVisible());
    auto* rate19 = w.outputTax()->findChild<QRadioButton*>("rbSteuer1");
    EXPECT_EQ(rate19->text(), QStringLiteral("19"));
    // Rate 19 on a gross 119 splits into 100,00 on 4000 and 19,00 on 1776, as checked after
    // posting.
    rate19->setChecked(true);
    type(w.field("Betrag"), "119");
    QTest::mouseClick(w.button("btnUebernehmen"), Qt::LeftButton);
    EXPECT_EQ(a.ui.texts("error"), QStringList());
    EXPECT_FALSE(w.entry().lineOpen());
    EXPECT_EQ(w.lines()->model()->rowCount(), 1);
    EXPECT_EQ(w.sumLabel()->text(), QStringLiteral("Abstimmsumme: 119,00"));

    // "Beenden" ends entry and reveals "Buchen".
    QTest::mouseClick(w.button("btnBeenden"), Qt::LeftButton);
    ASSERT_TRUE(w.button("btnBuchen")->isVisible());
    // The answer is queued before the click, because the question is asked during "Buchen".
    a.ui.answerYesNo(false);  // "Gruppensumme noch bestätigen? "
    QTest::mouseClick(w.button("btnBuchen"), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(acc(1200).Soll, eur("119,00"));
    EXPECT_EQ(acc(4000).Haben, eur("100,00"));
    EXPECT_EQ(acc(1776).Haben, eur("19,00"));
    EXPECT_EQ(count("SELECT count(*) FROM VORBUCHUNG"), 0);  // posted lines go when the window closes
}

TEST_F(Dialogs, BelegbuchungKeepsTheFocusOnARefusedField) {
    confirm("b");
    open(1200);
    TFBuchBuchVorlauf w(app, nullptr, 2026);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.button("btnEingeben"), Qt::LeftButton);
    // A 2025 date in the 2026 window is refused, and focus stays in the date field.
    type(w.field("Datum"), "15.02.2025");
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Falsches Buchungsjahr"});
    EXPECT_TRUE(w.field("Datum")->hasFocus());
    // "Abbrechen" discards the line without checking the field.
    a.ui.clearRecord();
    QTest::mouseClick(w.button("btnAbbrechen"), Qt::LeftButton);
    EXPECT_EQ(a.ui.shown().size(), 0u);
    EXPECT_FALSE(w.entry().lineOpen());
    EXPECT_TRUE(w.button("btnEingeben")->isVisible());
}

// The window refuses a group line's number as the voucher number when the field is left.
TEST_F(Dialogs, BelegbuchungRefusesTheGroupLinesNumbers) {
    confirm("b");
    open(1200);
    TFBuchBuchVorlauf w(app, nullptr, 2026);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.button("btnEingeben"), Qt::LeftButton);
    type(w.field("Belegnr"), "Vortrag");
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Die Belegnummer \"Vortrag\" ist für die Gruppenzeilen reserviert. Bitte "
                                               "eine andere Belegnummer eingeben!"});
    EXPECT_TRUE(w.field("Belegnr")->hasFocus());
    QTest::mouseClick(w.button("btnAbbrechen"), Qt::LeftButton);
    EXPECT_EQ(count("SELECT count(*) FROM VORBUCHUNG"), 0);
}

// The account's name shows under the typed number; the date field offers today for the first
// voucher and afterwards the last stored date, also after the group sum forgot it.
TEST_F(Dialogs, BelegbuchungNamesTheTypedAccountAndOffersADate) {
    confirm("b");
    open(1200);
    open(4000);
    TFBuchBuchVorlauf w(app, nullptr, 2026);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.button("btnEingeben"), Qt::LeftButton);
    auto* datum = qobject_cast<QLineEdit*>(w.field("Datum"));
    EXPECT_EQ(datum->text(), QStringLiteral("01.03.2026"));  // the program's clock
    // The offered date is fully selected, so the first key typed replaces it instead of appending.
    EXPECT_EQ(datum->selectedText(), datum->text());
    type(datum, "15.2.26");  // replaces the offered date
    EXPECT_EQ(datum->text(), QStringLiteral("15.02.2026"));

    auto* konto = qobject_cast<QLineEdit*>(w.field("Konto"));
    // These cases use setText without Tab, so the name label follows each text change. A full
    // number shows its name, "12" matches no account, and empty shows nothing.
    const struct {
        const char* typed;
        QString name;
    } cases[] = {{"1200", acc(1200).Bezeichnung}, {"12", "unbekanntes Konto"}, {"", ""}, {"4000", acc(4000).Bezeichnung}};
    // This guard stops the first case from passing on an empty name.
    ASSERT_FALSE(acc(1200).Bezeichnung.isEmpty());
    for (const auto& c : cases) {
        konto->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(w.accountNameLabel("Konto")->text(), c.name) << c.typed;
    }
    type(w.field("Gegenkonto"), "1200");
    EXPECT_EQ(w.accountNameLabel("Gegenkonto")->text(), acc(1200).Bezeichnung);

    type(w.field("Betrag"), "10");
    QTest::mouseClick(w.button("btnUebernehmen"), Qt::LeftButton);
    ASSERT_FALSE(w.entry().lineOpen());
    // After the group sum is confirmed, a new line offers the last stored date 15.02.2026, not the
    // clock's 01.03.2026, and an empty account label.
    QTest::mouseClick(w.button("btnSummeBestaetigen"), Qt::LeftButton);

    QTest::mouseClick(w.button("btnEingeben"), Qt::LeftButton);
    EXPECT_EQ(datum->text(), QStringLiteral("15.02.2026"));
    EXPECT_EQ(w.accountNameLabel("Konto")->text(), QString());
    EXPECT_EQ(a.ui.texts("error"), QStringList());
}

TEST_F(Dialogs, AbschlussSteuerungConfirmsTheChosenMethod) {
    TFAbschlussSteuerung d(app);
    // The spy keeps every emission, so the last one holds the captions after OK.
    QSignalSpy captions(&d, &TFAbschlussSteuerung::closingCaptionsChanged);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(d.bilanz()->isChecked());
    // Choosing EÜR swaps the grid to the four 9xxx accounts; the first row's number column shows
    // 9776.
    QTest::mouseClick(d.eau(), Qt::LeftButton);
    ASSERT_EQ(d.taxAccounts()->model()->rowCount(), 4);
    EXPECT_EQ(d.taxAccounts()->model()->index(0, 1).data().toString(), QStringLiteral("9776"));
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(closingControlOf(a.db(), 2026)->Abschlusstyp, QStringLiteral("e"));
    EXPECT_TRUE(isClosingConfirmed(a.db(), 2026));
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.last().at(0).toStringList().first(), QStringLiteral("Kassenbericht - EÜR"));
}

TEST_F(Dialogs, SteuersaetzeStoresTwoDigitRatesAndRefusesAnEmptyOne) {
    TFSteuersaetze d(app);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.rate1()->text(), QStringLiteral("19"));
    d.rate1()->clear();
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Bitte Steuersatz 1 eingeben!"});
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.rate1()->setFocus();
    // home(false) moves the cursor to the start without selecting. Of "160", the two-digit mask
    // keeps 16.
    d.rate1()->home(false);
    QTest::keyClicks(d.rate1(), "160");  // the mask takes two digits
    EXPECT_EQ(d.rate1()->text().trimmed(), QStringLiteral("16"));
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The first rate field is stored on key '3'.
    EXPECT_EQ(a.db().scalar("SELECT Prozent FROM STEUERSCHLUESSEL WHERE Kennzeichen = '3'").toDouble(), 16.0);
}

TEST_F(Dialogs, EBWerteSetsAnOpeningBalanceThroughItsDialog) {
    confirm("b");
    open(1200);
    TFEBWerte w(app);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.selectNumber(1200);
    // The handler is armed before the click on "setzen", whose modal dialog it fills and confirms.
    whenModal<TFEBWertBuchen>([](TFEBWertBuchen* d) {
        type(d->dateEdit(), "02.01.2026");
        type(d->amountEdit(), "500");
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.setzen(), Qt::LeftButton);
    EXPECT_EQ(acc(1200).EBWert, eur("500,00"));
    EXPECT_EQ(acc(1200).EBWertKz, QStringLiteral("S"));
    // The details text gets the debit marker "S" as well, as stored in EBWertKz.
    EXPECT_TRUE(w.details()->text().contains(QStringLiteral("EB-Wert: 500,00 € S"))) << w.details()->text().toStdString();
}

// A wrong date is reported once, also when "OK" is clicked right after it; a date still missing
// is asked for at "OK" and keeps the amount typed first.
TEST_F(Dialogs, EBWertBuchenReportsADateOnceAndKeepsTheAmount) {
    confirm("b");
    open(1200);
    // The opening-balance service is opened directly. The dialogs below are built from it without
    // a window behind them.
    OpeningBalances balances(app);
    ASSERT_TRUE(balances.open());
    auto shown = [&](TFEBWertBuchen& d) {
        d.show();
        d.activateWindow();
        // The dialog must be active so focus and clicks land in it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    };
    {
        TFEBWertBuchen d(balances, acc(1200), a.ui, nullptr);
        shown(d);
        d.dateEdit()->setFocus();
        QTest::keyClicks(d.dateEdit(), "31.02.2026");
        // Clicking OK right after typing the invalid date must still give a single message. The
        // dialog stays open.
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(a.ui.texts("error"), QStringList{"'31.02.2026'  ist kein gültiges Datum!"});
        EXPECT_TRUE(d.isVisible());
    }
    a.ui.clearRecord();
    {
        TFEBWertBuchen d(balances, acc(1200), a.ui, nullptr);
        shown(d);
        d.dateEdit()->setFocus();
        // Clicking the amount leaves the empty date without a message, and focus moves.
        QTest::mouseClick(d.amountEdit(), Qt::LeftButton);  // the amount first
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), d.amountEdit());
        QTest::keyClicks(d.amountEdit(), "7,00");
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QApplication::processEvents();
        // OK asks for the date, keeps the typed amount and moves focus back to the date field.
        EXPECT_EQ(a.ui.texts("information"), QStringList{"Bitte Datum eingeben!"});
        EXPECT_EQ(d.amountEdit()->text(), QStringLiteral("7,00"));
        EXPECT_EQ(QApplication::focusWidget(), d.dateEdit());
        EXPECT_TRUE(d.isVisible());
    }
    // Neither dialog stored anything.
    EXPECT_TRUE(acc(1200).EBWert.isZero());
}

// The chart of accounts opens wide enough for its names, each time alike.
TEST_F(Dialogs, KontenplanShowsItsNamesWide) {
    confirm("b");
    open(1200);
    int first = 0;
    // Opening the window twice checks that the column width is the same on every opening and never
    // narrower than 30 average characters.
    for (int opening = 0; opening < 2; ++opening) {
        TFKontenplan w(app);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        auto* grid = w.findChild<QTableView*>("DBGridKonten");
        ASSERT_TRUE(grid);
        const int names = grid->columnWidth(1);
        EXPECT_GE(names, grid->fontMetrics().averageCharWidth() * 30) << opening;
        if (opening == 0) first = names;
        else EXPECT_EQ(names, first);
    }
}

// A new association holds 20000 for accounts never chosen: the dialog proposes accounts of the
// chart that its own OK accepts.
TEST_F(Dialogs, ZahlungskontenProposesWhatItAccepts) {
    open(1000);
    open(1200);
    open(1210);
    TFZahlungskonten d(app);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QStringList shown;
    for (QLineEdit* f : d.fields()) shown << f->text();
    // The fields hold proposals taken from the chart's opened accounts.
    EXPECT_EQ(shown, (QStringList{"1200", "1210", "1000", "1000"}));
    a.ui.clearRecord();
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Accepting the proposals raises no message. The four values land under keys 1, 2, 5 and 6 in
    // the same order.
    EXPECT_TRUE(a.ui.shown().empty());
    EXPECT_EQ(a.db().scalar("SELECT group_concat(KontoNr, ' ') FROM (SELECT KontoNr FROM ZAHLUNGSSTEUERUNG"
                            " WHERE Kennzeichen IN ('1', '2', '5', '6') ORDER BY Kennzeichen)").toString(),
              QStringLiteral("1200 1210 1000 1000"));
}

// "Neues Konto" proposes a number still free, also after an account was taken, never the
// group's first account that exists.
TEST_F(Dialogs, NeuesKontoProposesTheNextFreeNumber) {
    open(1200);
    TFKontoNeu d(app, year);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.selector()->selectGroup(*groupByStart(a.db(), 1200));
    // 1200 exists, so the group starting at 1200 proposes 1201. After that account is taken, the
    // proposal moves on to 1202.
    EXPECT_EQ(d.numberEdit()->text(), QStringLiteral("1201"));
    d.nameEdit()->setText(QStringLiteral("Girokonto Volksbank"));
    QTest::mouseClick(d.takeButton(), Qt::LeftButton);
    EXPECT_EQ(acc(1201).Bezeichnung, QStringLiteral("Girokonto Volksbank"));
    EXPECT_EQ(d.numberEdit()->text(), QStringLiteral("1202"));
    // a number outside the group goes back to the free one
    a.ui.clearRecord();
    QString typed = QStringLiteral("1300");
    // leaveNewNumber refuses the out-of-group 1300 and rewrites the passed string in place to the
    // free number.
    EXPECT_FALSE(ChartOfAccounts(app).leaveNewNumber(year, *groupByStart(a.db(), 1200), typed));
    EXPECT_EQ(typed, QStringLiteral("1202"));
}

TEST_F(Dialogs, KontenplanDeletesAfterTheQuestionAndRefusesAnAnnualInvoiceAccount) {
    open(4900);
    TFKontenplan w(app);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // 2100 is an annual-invoice account: it cannot be changed, and deleting it is refused.
    w.selectNumber(2100);
    EXPECT_FALSE(w.changeButton()->isEnabled());
    QTest::mouseClick(w.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Jahresrechnungskonto, löschen nicht möglich!"});

    w.selectNumber(4900);
    ASSERT_EQ(w.current()->KNr, 4900);
    // The yes answer is queued for the deletion question asked during the click.
    a.ui.answerYesNo(true);
    QTest::mouseClick(w.deleteButton(), Qt::LeftButton);
    EXPECT_FALSE(accountByNumber(a.db(), 2026, 4900).has_value());
    // After deletion the grid is reloaded and holds exactly the accounts left for 2026.
    EXPECT_EQ(w.accounts()->model()->rowCount(), count("SELECT count(*) FROM KONTO WHERE Jahr = 2026"));

    // Typing a number moves to the nearest account.
    w.numberSearch()->setFocus();
    QTest::keyClicks(w.numberSearch(), "3050");
    EXPECT_EQ(w.current()->KNr, 3100);
}

}  // namespace
