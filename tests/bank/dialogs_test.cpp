// The bank windows driven as a user drives them: the due date, the SEPA buttons of the
// annual-invoice window with "Datenträgeraustausch Bank" and the transaction list, and the
// payment window with its three dialogs.
#include "bank/sepa_file.h"
#include "bank/ui/due_date_dialog.h"
#include "bank/ui/exchange_window.h"
#include "bank/ui/payment_dialogs.h"
#include "bank/ui/payment_window.h"
#include "bank/ui/sepa_commands.h"
#include "bank/ui/transaction_list_window.h"
#include "billing/ui/invoice_window.h"
#include "bookkeeping/payment_books_fixture.h"
#include "bookkeeping/collective_payment.h"
#include "bookkeeping/payment_accounts.h"
#include "bookkeeping/posting_rule.h"
#include "storage/record_creators.h"
#include "storage/run_protocol.h"
#include "support/collection_fixture.h"
#include "support/gui_app.h"
#include "widgets/field_edits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace plvx;
using namespace plvx::bank;
using namespace plvx::bank::ui;
using plvx::test::eur;

namespace {

// Types as a user does: focus the field, select a line edit's old text so the keys replace it,
// type, then Tab out so the field's leave check runs, and process pending events so its messages
// are in place before the next assertion.
void type(QWidget* w, const QString& text) {
    w->setFocus();
    if (auto* le = qobject_cast<QLineEdit*>(w)) le->selectAll();
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Tab);
    QApplication::processEvents();
}

// Shows a window that is not run by exec(), so that focus and Tab work as on the screen.
void showFor(QWidget& w) {
    w.show();
    // A fatal failure here returns only from this helper; the calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Makes the window active so that keyboard focus, and with it the Tab in type(), reaches its
    // fields.
    QApplication::setActiveWindow(&w);
}

// Fixture over the payment books dated 15.10.2026; SetUp needs a GUI application before the base
// setup, since every test here builds widgets.
class BankDialogs : public test::PaymentBooks {
protected:
    BankDialogs() : test::PaymentBooks(QDate(2026, 10, 15)) {}

    void SetUp() override {
        ASSERT_NE(test::guiApp(), nullptr);
        test::PaymentBooks::SetUp();
    }

    // The last text of a kind shown, or empty.
    QString last(const char* kind) {
        const QStringList t = a.ui.texts(QString::fromLatin1(kind));
        return t.isEmpty() ? QString() : t.last();
    }
};

TEST_F(BankDialogs, DueDateNotBeforeNineDaysAndCancelGivesNone) {
    TFAbJahresErstellungFaelligDatum d(app);
    showFor(d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Lastschriftdatei"));
    // The proposed date is the earliest allowed: 15.10.2026 plus nine days is 24.10.2026.
    EXPECT_EQ(d.dateEdit()->text(), QStringLiteral("24.10.2026"));
    // An earlier date is refused when the field is left: the error is shown, the field goes back
    // to the earliest date and keeps the focus.
    type(d.dateEdit(), QStringLiteral("20.10.2026"));
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("Fälligkeitsdatum kann frühestens 24.10.2026 sein. ")});
    EXPECT_EQ(d.dateEdit()->text(), QStringLiteral("24.10.2026"));
    EXPECT_TRUE(d.dateEdit()->hasFocus());
    // After select-all replaced the previous text, the short form '011126' is read as 01.11.2026.
    type(d.dateEdit(), QStringLiteral("011126"));
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDate(2026, 11, 1));

    TFAbJahresErstellungFaelligDatum cancelled(app);
    showFor(cancelled);
    QTest::mouseClick(cancelled.cancelButton(), Qt::LeftButton);
    // Cancel leaves result() empty, where OK gave the chosen date.
    EXPECT_FALSE(cancelled.result());
}

// The buttons of the annual-invoice window: create the file through the due date and
// "Datenträgeraustausch Bank", list its transactions, take it back.
TEST_F(BankDialogs, SepaButtonsCreateListAndTakeBack) {
    invoice(1, "Albers", "120,00");
    invoice(2, "Brandt", "80,50");
    QWidget parent;
    SepaCommands commands(app, &parent);
    int previews = 0;
    // Counts calls of the protocol preview instead of opening it.
    commands.setProtocolViewer([&] { ++previews; });
    QStringList shown;
    QString exchangeText, summary;
    // Replaces exec(): each dialog the commands open is recorded by object name, driven here, and
    // its result handed back as if the user had closed it.
    commands.setDialogRunner([&](QDialog& d) {
        shown << d.objectName();
        if (auto* due = qobject_cast<TFAbJahresErstellungFaelligDatum*>(&d)) {
            QTest::mouseClick(due->okButton(), Qt::LeftButton);
        } else if (auto* w = qobject_cast<TFBankDatenaustausch*>(&d)) {
            showFor(*w);
            exchangeText = w->protocolView()->toPlainText();
            // The summary label counts only while it is shown; a hidden one leaves the text empty.
            summary = w->summary()->isVisible() ? w->summary()->text() : QString();
            // every line whole on a 1366 x 768 screen
            EXPECT_LE(w->width(), 1366);
            EXPECT_LE(w->height(), 768);
            const QFontMetrics fm(w->protocolView()->font());
            // Each protocol line must fit the viewport in pixels, measured in the view's own font,
            // so no line needs a horizontal scroll.
            for (const QString& line : exchangeText.split(u'\n'))
                EXPECT_LE(fm.horizontalAdvance(line), w->protocolView()->viewport()->width()) << line.toStdString();
            QTest::mouseClick(w->protocolButton(), Qt::LeftButton);
            QTest::mouseClick(w->okButton(), Qt::LeftButton);
        } else if (auto* list = qobject_cast<TFAbJahresPayment*>(&d)) {
            EXPECT_EQ(list->windowTitle(), QStringLiteral("SEPA Lastschriftdatensätze"));
            // The list holds both payers of the file; the first row is current, and Albers has no
            // changed mandate, so the previous-data panel stays hidden.
            EXPECT_EQ(list->grid()->model()->rowCount(), 2);
            EXPECT_EQ(list->field(QStringLiteral("PaymentID"))->text(), QStringLiteral("20261"));
            EXPECT_EQ(list->field(QStringLiteral("Sequenz"))->text(), QStringLiteral("Erste Lastschrift"));
            EXPECT_EQ(list->nameEdit()->text(), QStringLiteral("Albers, Vorname"));
            EXPECT_FALSE(list->previousPanel()->isVisibleTo(list));
            // Moving the grid's current row to the second payer refills the detail fields, here
            // with the 80,50 € amount.
            list->grid()->setCurrentIndex(list->grid()->model()->index(1, 0));
            EXPECT_EQ(list->field(QStringLiteral("InstructedAmount"))->text(), QStringLiteral("80,50 €"));
            QTest::mouseClick(list->listButton(), Qt::LeftButton);
        }
        return d.result();
    });

    ASSERT_TRUE(commands.run(QStringLiteral("Lastschrift"), QStringLiteral("Erstellen")));
    // 'Erstellen' opens exactly the due-date dialog and then the exchange window, in that order.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("TFAbJahresErstellungFaelligDatum"), QStringLiteral("TFBankDatenaustausch")}));
    EXPECT_TRUE(exchangeText.contains(QStringLiteral("Datei SEPA0000001L.XML erstellt."))) << exchangeText.toStdString();
    // amounts as the treasurer reads them, with count, total, file and folder
    EXPECT_TRUE(exchangeText.contains(QStringLiteral(" Betrag: 80,50 EUR "))) << exchangeText.toStdString();
    EXPECT_FALSE(exchangeText.contains(QStringLiteral("80.50"))) << exchangeText.toStdString();
    // The summary adds both invoices, 120,00 + 80,50 = 200,50 EUR, and names the file and the
    // exchange folder with native separators.
    EXPECT_EQ(summary, QStringLiteral("Lastschriftdatei SEPA0000001L.XML erstellt: 2 Lastschriften, Summe 200,50 EUR\n"
                                      "Verzeichnis: ") + QDir::toNativeSeparators(a.paths().exchangeDir()));
    EXPECT_EQ(previews, 1);
    const QString file = QDir(a.paths().exchangeDir()).filePath(QStringLiteral("SEPA0000001L.XML"));
    // An empty result from xmllintProblems means the file passed the check.
    EXPECT_EQ(test::xmllintProblems(file, true), QString());
    // the file keeps the format's dot
    QFile xml(file);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    // In the file, 80,50 is written with a dot as 80.5, while the window above shows it with a
    // comma.
    EXPECT_TRUE(xml.readAll().contains("<InstdAmt Ccy=\"EUR\">80.5"));

    // made once only: the second "Erstellen" is refused before any dialog
    shown.clear();
    ASSERT_TRUE(commands.run(QStringLiteral("Lastschrift"), QStringLiteral("Erstellen")));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(last("error"), QStringLiteral("Lastschriftdatei wurde bereits erstellt!"));

    // 'Sätze Anz' opens only the transaction list; the preview count rises to 2, and the protocol
    // ends with the number of records.
    ASSERT_TRUE(commands.run(QStringLiteral("Lastschrift"), QStringLiteral("Sätze Anz")));
    EXPECT_EQ(shown, QStringList{QStringLiteral("TFAbJahresPayment")});
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(storage::RunProtocol(a.db()).lines().last(), QStringLiteral(" Es sind 2 Datensätze vorhanden."));

    // Taking the file back deletes the XML file from the exchange folder and reports it.
    ASSERT_TRUE(commands.run(QStringLiteral("Lastschrift"), QStringLiteral("Zurück")));
    EXPECT_EQ(last("information"), QStringLiteral("Lastschriftddatei wurde zurückgenommen!"));
    EXPECT_FALSE(QFile::exists(file));
    // nothing left to show; an empty payment-data list says so instead of a preview
    ASSERT_TRUE(commands.run(QStringLiteral("Gutschrift"), QStringLiteral("Info")));
    ASSERT_TRUE(commands.run(QStringLiteral("Zhl-Daten"), QStringLiteral("Gutschrift")));
    EXPECT_EQ(last("error"), QStringLiteral("Gutschriftdatei wurde noch nicht erstellt!"));
    // An empty credit list gives an information message and leaves the preview count at 2.
    EXPECT_EQ(last("information"), QStringLiteral("Es sind keine Gutschriftdaten vorhanden"));
    EXPECT_EQ(previews, 2);
    // run returns false for this group and caption, where every other pair above returns true.
    EXPECT_FALSE(commands.run(QStringLiteral("Zahlungsverkehr"), QStringLiteral("Überweisung")));
}

// A changed mandate shows its previous data; typing a name finds the nearest payer.
TEST_F(BankDialogs, TransactionListFollowsTheNameAndShowsAmendments) {
    invoice(1, "Albers", "10,00");
    c.person(2, QStringLiteral("Brandt"), QStringLiteral("Bernd"));
    // Brandt first gets a 2025 mandate 'ALT-2' and then the current mandate 'M-2', so his mandate
    // has changed.
    c.mandate(2, 2025, {QStringLiteral("ALT-2"), QStringLiteral("DE89370400440532013000"), QStringLiteral("COBADEFFXXX"),
                        QStringLiteral("01.05.2020"), true, test::kCreditorId, QStringLiteral("KGV Am Teich")});
    c.mandate(2, QStringLiteral("M-2"));
    c.invoice(2, eur("20,00"));
    invoice(3, "Claus", "30,00");
    // The precheck must pass before the file is created; the transaction list is then read from
    // that file's records for 2026.
    ASSERT_EQ(sepaPrecheck(app, SepaKind::DirectDebit), SepaPrecheck::Ok);
    ASSERT_TRUE(createSepaFile(app, SepaKind::DirectDebit, QDate(2026, 11, 1)).ok);
    auto list = sepaTransactions(app, 2026, SepaKind::DirectDebit);
    ASSERT_TRUE(list);
    TFAbJahresPayment w(app, *list);
    showFor(w);
    // the field shows the first payer; the user types over it
    EXPECT_EQ(w.nameEdit()->text(), QStringLiteral("Albers, Vorname"));
    w.nameEdit()->setFocus();
    w.nameEdit()->selectAll();
    // After select-all, 'Bz' replaces the name; no payer starts with it, and the nearest one after
    // it in name order, Claus, becomes current with PaymentID 20263.
    QTest::keyClicks(w.nameEdit(), QStringLiteral("Bz"));
    EXPECT_EQ(w.field(QStringLiteral("PaymentID"))->text(), QStringLiteral("20263"));
    // Backspace leaves 'B', which finds Brandt, 20262; his changed mandate opens the previous-data
    // panel with the old ID, and his sequence reads as recurring.
    QTest::keyClick(w.nameEdit(), Qt::Key_Backspace);
    EXPECT_EQ(w.field(QStringLiteral("PaymentID"))->text(), QStringLiteral("20262"));
    EXPECT_TRUE(w.previousPanel()->isVisible());
    EXPECT_EQ(w.field(QStringLiteral("OriginalMandatID"))->text(), QStringLiteral("ALT-2"));
    EXPECT_EQ(w.field(QStringLiteral("Sequenz"))->text(), QStringLiteral("Wiederkehrende Lastschrift"));
}

TEST_F(BankDialogs, PaymentWindowBooksRefusesAndReverses) {
    // r1 is Albers's invoice, the row the window selects first once 2026 is chosen.
    const qint64 r1 = invoice(1, "Albers", "120,00");
    invoice(2, "Brandt", "80,50");
    TFBuchBuchZahlung w(app);
    showFor(w);
    // the billing year is the calendar year: the window starts with the year before and offers
    // this one, too
    EXPECT_EQ(w.yearBox()->currentText(), QStringLiteral("2025"));
    EXPECT_TRUE(w.hint()->isVisible());
    // ... and says where the open invoices are
    const QString none = QStringLiteral("Es sind keine offenen Jahresrechnungen vorhanden.\n"
                                        "Offene Jahresrechnungen gibt es im Jahr 2026: bitte oben unter „Rechnungsjahr“ 2026 wählen.");
    EXPECT_EQ(a.ui.texts(QStringLiteral("information")), QStringList{none});
    w.yearBox()->setCurrentIndex(w.yearBox()->findText(QStringLiteral("2026")));
    EXPECT_EQ(w.yearBox()->itemText(0), QStringLiteral("2021"));
    EXPECT_FALSE(w.hint()->isVisible());
    ASSERT_EQ(w.grid()->model()->rowCount(), 2);
    EXPECT_EQ(w.currentInvoice(), r1);
    EXPECT_EQ(w.amountEdit()->text(), QStringLiteral("120,00"));
    // The amount field is prefilled with the open rest of the current invoice, and the date field
    // with the association's date.
    EXPECT_EQ(w.dateEdit()->text(), QStringLiteral("15.10.2026"));

    // more than is open: refused when the field is left, nothing booked
    a.ui.clearRecord();
    type(w.amountEdit(), QStringLiteral("130,00"));
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("Betrag darf Restbetrag nicht überschreiten!")});
    // With the confirm box off, pressing 'Buchen' after the refused amount books nothing: the rest
    // stays 120,00.
    w.confirmBox()->setChecked(false);
    QTest::mouseClick(w.button(QStringLiteral("Buchen")), Qt::LeftButton);
    EXPECT_EQ(rest(r1), eur("120,00"));

    // a part payment in cash
    type(w.amountEdit(), QStringLiteral("50"));
    // Cash1 books the 50,00 onto account 1000, leaving 120,00 - 50,00 = 70,00 open; the window
    // stays on the same invoice and offers the new rest.
    w.kindButton(bookkeeping::PaymentKind::Cash1)->setChecked(true);
    QTest::mouseClick(w.button(QStringLiteral("Buchen")), Qt::LeftButton);
    EXPECT_EQ(rest(r1), eur("70,00"));
    EXPECT_EQ(acc(1000).Soll, eur("50,00"));
    EXPECT_EQ(w.currentInvoice(), r1);
    EXPECT_EQ(w.amountEdit()->text(), QStringLiteral("70,00"));

    // its reversal through the two choices
    QStringList dialogs;
    // Stands in for exec() of the two reversal dialogs: first the invoices with payments, only r1,
    // then the one posting on it, each confirmed with OK.
    w.setDialogRunner([&](QDialog& d) {
        dialogs << d.windowTitle();
        if (auto* inv = qobject_cast<TFBuchZahlungStornoRechnung*>(&d)) {
            EXPECT_EQ(inv->grid()->model()->rowCount(), 1);
            QTest::mouseClick(inv->okButton(), Qt::LeftButton);
        } else if (auto* rec = qobject_cast<TFBuchZahlungStornoPosten*>(&d)) {
            EXPECT_EQ(rec->grid()->rowCount(), 1);
            EXPECT_EQ(rec->grid()->item(0, 1)->text(), QStringLiteral("Teilzahlung  Albers 2026"));
            QTest::mouseClick(rec->okButton(), Qt::LeftButton);
        }
        return d.result();
    });
    QTest::mouseClick(w.button(QStringLiteral("Storno")), Qt::LeftButton);
    EXPECT_EQ(dialogs, (QStringList{QStringLiteral("Zahlung stornieren: Rechnung auswählen"),
                                    QStringLiteral("Rechnungszahlung stornieren")}));
    // The reversal restores the full 120,00, and the field shows it again.
    EXPECT_EQ(rest(r1), eur("120,00"));
    EXPECT_EQ(w.amountEdit()->text(), QStringLiteral("120,00"));

    // nothing to reverse, no collective payment
    a.ui.clearRecord();
    QTest::mouseClick(w.button(QStringLiteral("Storno")), Qt::LeftButton);
    QTest::mouseClick(w.button(QStringLiteral("Sz Buchen")), Qt::LeftButton);
    EXPECT_EQ(a.ui.texts(QStringLiteral("information")),
              (QStringList{QStringLiteral("Es sind keine Zahlungen vorhanden!"),
                           QStringLiteral("Es sind keine Sammelzahlungsaufträge vorhanden.")}));

    // an earlier invoice year: the hint, single payments only
    w.yearBox()->setCurrentIndex(w.yearBox()->findText(QStringLiteral("2025")));
    EXPECT_TRUE(w.hint()->isVisible());
    // For an earlier year only single payments can be booked, so 'Sz Buchen' is disabled and the
    // hint names 2026 again.
    EXPECT_FALSE(w.button(QStringLiteral("Sz Buchen"))->isEnabled());
    EXPECT_EQ(last("information"), none);
}

// Long names and amounts are shown whole, the window fits the laptop's screen, and with open
// invoices in several years the message names them all.
TEST_F(BankDialogs, PaymentWindowShowsItsColumnsWholeAndNamesTheOpenYears) {
    invoice(1, "Müller-Lüdenscheidt-Oberhausen", "12.345,67");
    // Brandt's invoice belongs to 2025, so together with the 2026 invoice, open invoices lie in
    // two years.
    invoice(2, "Brandt", "80,50", "Vorname", "l", 2025);
    TFBuchBuchZahlung w(app);
    showFor(w);
    // 2024 has no open invoices, so the message names both other years.
    w.yearBox()->setCurrentIndex(w.yearBox()->findText(QStringLiteral("2024")));
    EXPECT_EQ(last("information"), QStringLiteral("Es sind keine offenen Jahresrechnungen vorhanden.\n"
                                                  "Offene Jahresrechnungen gibt es in den Jahren 2025 und 2026: bitte oben "
                                                  "unter „Rechnungsjahr“ eines davon wählen."));
    w.yearBox()->setCurrentIndex(w.yearBox()->findText(QStringLiteral("2026")));
    QApplication::processEvents();
    const QHeaderView* header = w.grid()->horizontalHeader();
    for (int c = 0; c < w.grid()->model()->columnCount(); ++c) {
        // sizeHintForColumn is protected in QTableView, so the call goes through the public
        // QAbstractItemView base; each column must be at least as wide as its widest content and
        // its header.
        const int content = static_cast<const QAbstractItemView*>(w.grid())->sizeHintForColumn(c);
        EXPECT_GE(header->sectionSize(c), std::max(content, header->sectionSizeHint(c)))
            << w.grid()->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    }
    // The window must fit a 1366 x 768 screen even with the long name and the amount 12.345,67.
    EXPECT_LE(w.width(), 1366);
    EXPECT_LE(w.height(), 768);
}

TEST_F(BankDialogs, CollectivePaymentThroughItsDialogAndBack) {
    const qint64 r1 = invoice(1, "Albers", "120,00");
    const qint64 r2 = invoice(2, "Brandt", "80,50");
    // The direct-debit file over both invoices is what 'Sz Buchen' offers as one collective
    // payment.
    ASSERT_EQ(sepaPrecheck(app, SepaKind::DirectDebit), SepaPrecheck::Ok);
    ASSERT_TRUE(createSepaFile(app, SepaKind::DirectDebit, QDate(2026, 11, 1)).ok);
    TFBuchBuchZahlung w(app);
    showFor(w);
    w.yearBox()->setCurrentIndex(w.yearBox()->findText(QStringLiteral("2026")));
    QString caption;
    w.setDialogRunner([&](QDialog& d) {
        auto* s = qobject_cast<TFBuchSammelzahlung*>(&d);
        EXPECT_NE(s, nullptr);
        // Returning 0 for any other dialog rejects it, so an unexpected dialog fails the test
        // without booking.
        if (!s) return 0;
        caption = s->windowTitle();
        EXPECT_EQ(s->grid()->rowCount(), 1);
        // the file's amount shown whole beside its count, no column cut
        showFor(*s);
        // The single row is the file, with 120,00 + 80,50 = 200,50 €.
        EXPECT_EQ(s->grid()->item(0, 3)->text(), QStringLiteral("200,50 €"));
        const QHeaderView* header = s->grid()->horizontalHeader();
        for (int col = 0; col < s->grid()->columnCount(); ++col)
            EXPECT_GE(header->sectionSize(col), std::max(static_cast<const QAbstractItemView*>(s->grid())->sizeHintForColumn(col),
                                                         header->sectionSizeHint(col)));
        // A scroll bar maximum of 0 means all columns fit without horizontal scrolling.
        EXPECT_EQ(s->grid()->horizontalScrollBar()->maximum(), 0);
        // The date is tried only when the dialog lets it be edited; the same runner also serves
        // the reversal below.
        if (s->dateEdit()->isEnabled()) {
            // a date outside the calendar year is refused and the dialog stays
            s->dateEdit()->setText(QStringLiteral("05.11.2025"));
            QTest::mouseClick(s->okButton(), Qt::LeftButton);
            EXPECT_EQ(last("error"), QStringLiteral("Ungültiges Buchungsdatum"));
            s->dateEdit()->setText(QStringLiteral("05.11.2026"));
        }
        // Bank 2 books onto account 1200, which takes the whole 200,50 as a debit; the reversal
        // credits the same amount there.
        s->bankButton(2)->setChecked(true);
        QTest::mouseClick(s->okButton(), Qt::LeftButton);
        return d.result();
    });
    QTest::mouseClick(w.button(QStringLiteral("Sz Buchen")), Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("Buchung Sammelzahlung"));
    EXPECT_EQ(last("information"), QStringLiteral("Sammelzahlung gebucht: 2 Rechnungen, zusammen 200,50 €."));
    EXPECT_EQ(rest(r1), Money());
    EXPECT_EQ(rest(r2), Money());
    EXPECT_EQ(acc(1200).Soll, eur("200,50"));
    // Both invoices are paid in full, so the open list for 2026 is empty.
    EXPECT_EQ(w.grid()->model()->rowCount(), 0);

    // The reversal opens the same dialog under its own caption and puts both invoices back in the
    // list.
    QTest::mouseClick(w.button(QStringLiteral("Sz Stornieren")), Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("Stornierung Sammelzahlung"));
    EXPECT_EQ(last("information"), QStringLiteral("Sammelzahlung storniert: 2 Rechnungen, zusammen 200,50 €."));
    EXPECT_EQ(rest(r1), eur("120,00"));
    EXPECT_EQ(acc(1200).Haben, eur("200,50"));
    EXPECT_EQ(w.grid()->model()->rowCount(), 2);
}

// The invoice window hands its payment-traffic buttons to the command the main window gives it;
// a file group closes once one of its buttons ran.
TEST_F(BankDialogs, InvoiceWindowRunsItsBankButtonsThroughTheGivenCommand) {
    billing::TFAbJahresErstellung w(app);
    QStringList ran;
    // The recorder stands in for the main window's command; SepaCommands::serves is passed along
    // with it.
    w.setBankCommands([&](const QString& group, const QString& caption) { ran << group + u'/' + caption; },
                      &SepaCommands::serves);
    showFor(w);
    // Clicks that are missing from the recorded list below, such as this one, are not passed to
    // the command.
    QTest::mouseClick(w.button(QStringLiteral("Zahlungsverkehr"), QStringLiteral("Lastschrift")), Qt::LeftButton);
    ASSERT_TRUE(w.group(QStringLiteral("Lastschrift"))->isVisible());
    QTest::mouseClick(w.button(QStringLiteral("Lastschrift"), QStringLiteral("Erstellen")), Qt::LeftButton);
    EXPECT_FALSE(w.group(QStringLiteral("Lastschrift"))->isVisible());
    QTest::mouseClick(w.button(QStringLiteral("Zahlungsverkehr"), QStringLiteral("Bankverbindung")), Qt::LeftButton);
    QTest::mouseClick(w.button(QStringLiteral("Zahlungsverkehr"), QStringLiteral("Zahlungdaten")), Qt::LeftButton);
    QTest::mouseClick(w.button(QStringLiteral("Zhl-Daten"), QStringLiteral("Üw-Träger")), Qt::LeftButton);
    QTest::mouseClick(w.button(QStringLiteral("Zahlungsverkehr"), QStringLiteral("Gutschrift")), Qt::LeftButton);
    QTest::mouseClick(w.button(QStringLiteral("Gutschrift"), QStringLiteral("Sätze Anz")), Qt::LeftButton);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("Lastschrift/Erstellen"), QStringLiteral("Zahlungsverkehr/Bankverbindung"),
                                QStringLiteral("Zhl-Daten/Üw-Träger"), QStringLiteral("Gutschrift/Sätze Anz")}));
}

// Without the four payment accounts the window says so and books nothing.
TEST(BankDialogsWithoutAccounts, PaymentWindowRefuses) {
    ASSERT_NE(test::guiApp(), nullptr);
    test::TestAssociation a(QDate(2026, 10, 15));
    AppContext app = a.app();
    test::Collection c(a.db(), 2026);
    c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"));
    c.invoice(1, eur("10,00"));
    TFBuchBuchZahlung w(app);
    // The error comes from constructing the window, before it is shown.
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")), (QStringList{QStringLiteral("Zahlungskonten nicht eingerichtet!\nSie werden im Kontenplan unter „Zahlungskonten“ festgelegt (Kommandozeile: plvx-cli payment-accounts).")}));
    EXPECT_FALSE(w.entryPanel()->isEnabled());
    EXPECT_FALSE(w.button(QStringLiteral("Buchen"))->isEnabled());
}

}  // namespace
