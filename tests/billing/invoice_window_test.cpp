// The run buttons of the invoice window: create and post, take back, close the year; the
// shown invoice follows every run.
#include "yearly/ui/billing_closing_dialog.h"
#include "billing/ui/invoice_window.h"
#include "billing/ui/invoice_print_dialog.h"
#include "billing/invoice_run.h"
#include "masterdata/ui/verein_dialog.h"
#include "invoice_fixture.h"
#include "support/gui_app.h"
#include "support/pdf_support.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>

using namespace plvx;
using namespace plvx::billing;

namespace {

class InvoiceWindowTest : public test::InvoiceTest {
protected:
    // The GUI application is set up in the constructor, so it runs before each test body builds a
    // window.
    InvoiceWindowTest() { test::guiApp(); }
};

TEST_F(InvoiceWindowTest, TheRunButtonsCreateTakeBackAndCloseTheYear) {
    // The 40,00 € set for key a is the amount the created invoice shows after the run.
    fees("a", "0", "40,00");
    person(1, "Adler", "Anna");
    TFAbJahresErstellung w(app);
    int protocols = 0;
    // Counts how often the window would open a protocol; a successful run opens none.
    w.setProtocolViewer([&] { ++protocols; });
    w.show();
    w.selectPerson(1);
    EXPECT_EQ(w.invoiceField("Status")->text(), "");

    // Queued answers are used in order; this one confirms the invoice date question.
    ui.answerYesNo(true);  // "Rechnungsdatum 01.03.2026"
    w.button("Jahresrechnung", "Erstellen Buchen")->click();
    EXPECT_EQ(w.invoiceField("Status")->text(), "sollgestellt");
    EXPECT_EQ(w.invoiceField("Rechnungsbetrag")->text(), "40,00 €");
    EXPECT_EQ(w.invoiceField("Rechnungsdatum")->text(), "01.03.2026");
    EXPECT_EQ(protocols, 0);

    // Confirms taking the year's invoices back, which empties the shown status and amount.
    ui.answerOkCancel(true);
    w.button("Jahresrechnung", "Zurücknehmen")->click();
    EXPECT_EQ(w.invoiceField("Status")->text(), "");
    EXPECT_EQ(w.invoiceField("Rechnungsbetrag")->text(), "");

    // created again, then the year is closed through its dialog
    ui.answerYesNo(true);
    w.button("Jahresrechnung", "Erstellen Buchen")->click();
    QStringList captions;
    // Runs the closing dialog in place of a modal exec: it records the caption and the close
    // button's text, clicks close and returns Accepted, or Rejected if another dialog comes.
    w.setDialogRunner([&](QDialog& d) {
        auto* closing = dynamic_cast<yearly::ui::TFAbJahresAbschluss*>(&d);
        EXPECT_TRUE(closing);
        if (!closing) return int(QDialog::Rejected);
        captions << d.windowTitle() << closing->closeButton()->text();
        closing->closeButton()->click();
        return int(QDialog::Accepted);
    });
    // The three answers match the questions of the close, in the order it asks them.
    ui.answerYesNo(true);     // no direct-debit file: go on
    ui.answerYesNo(true);     // no credit-transfer file: go on
    ui.answerOkCancel(true);  // "Achtung: …"
    // Clears earlier messages so the last information text checked below comes from the close.
    ui.clearRecord();
    w.setClosingCommand(&yearly::ui::runBillingClose);
    w.button("Jahresrechnung", "Rg Abschliessen")->click();
    EXPECT_EQ(captions, (QStringList{"Jahresrechnung abschliessen", "Abschluss der Jahresrechnung für 2026"}));
    // Closing 2026 moves the window on to the next year.
    EXPECT_EQ(w.yearLabel()->text(), "2027");
    EXPECT_EQ(ui.texts("information").last(), ">Ende");
    EXPECT_EQ(w.invoiceField("Status")->text(), "");  // the invoices of 2027 do not exist yet
    // Every queued answer was used, so no question was skipped or added.
    EXPECT_TRUE(ui.allAnswersUsed());
}

// "Anzeigen" makes the year's missing items first and then shows them all; while the year's
// invoices exist it refuses.
TEST_F(InvoiceWindowTest, AnzeigenShowsTheItemsOfTheYearAfterMakingTheMissingOnes) {
    // Removing item 10 and its accounts 3100 and 6100 leaves the year with something missing for
    // Anzeigen to make again; the count below shows that item 10 is back.
    db.exec("DELETE FROM RECHNUNGSPOSTEN WHERE Jahr = 2026 AND PostenNr = 10");
    db.exec("DELETE FROM KONTO WHERE Jahr = 2026 AND KNr IN (3100, 6100)");
    TFAbJahresErstellung w(app);
    std::vector<reports::ReportRequest> shown;
    // Previews are collected here instead of shown, so the report file, the report name and the
    // year parameter can be checked.
    w.showPreview = [&](const reports::ReportRequest& r) { shown.push_back(r); };
    w.button("Rechnungsposten", "Anzeigen")->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].file + '/' + shown[0].report, "RvP_RPosten.rav/RepRPosten");
    EXPECT_EQ(shown[0].parameter("P_Jahr"), "2026");
    EXPECT_EQ(count("RECHNUNGSPOSTEN", "Jahr = 2026 AND PostenNr = 10"), 1);

    // the same overview as a PDF from the command line, read back by pdftotext
    const QString pdf = assoc.paths().startDir + "/posten.pdf";
    const auto r = test::runCli(assoc.paths().startDir, {"--verein", "Verein", "--today", "01.03.2026", "invoices",
                                                         "items", "--pdf", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // simplified() collapses the line breaks and spacing of the PDF layout, so the words can be
    // matched as one line.
    const QString text = test::pdfText(pdf).simplified();
    for (const char* words : {"Rechnungsposten 2026", "10 Pacht Pacht 3100 Pacht 6100 Pacht",
                              "900 Forderg. Ford. Jahresrechnung 1401 Ford. Jahresrechnung"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words << "\n" << text.toStdString();

    fees("a", "0", "40,00");
    person(1, "Adler", "Anna");
    ui.answerYesNo(true);  // "Rechnungsdatum 01.03.2026"
    w.button("Jahresrechnung", "Erstellen Buchen")->click();
    // Only the message from the second click stays recorded.
    ui.clearRecord();
    w.button("Rechnungsposten", "Anzeigen")->click();
    // Still one preview: with the invoices created, Anzeigen only tells the user and shows
    // nothing.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(ui.texts("information"), QStringList{"Jahresrechnungen bereits erstellt"});
}

// Showing the panels of payment buttons keeps the window's size.
TEST_F(InvoiceWindowTest, ShowingAPanelDoesNotGrowTheWindow) {
    TFAbJahresErstellung w(app);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QSize before = w.size();
    // Lastschrift is clicked twice, so going back to a panel that was already shown is checked as
    // well.
    for (const char* panel : {"Zahlungdaten", "Lastschrift", "Gutschrift", "Lastschrift"}) {
        w.button("Zahlungsverkehr", panel)->click();
        QApplication::processEvents();
        EXPECT_EQ(w.size(), before) << panel;
    }
    // The Zhl-Daten group is still visible after all the panel clicks.
    EXPECT_TRUE(w.group("Zhl-Daten")->isVisible());
}

// A new address typed in "Stammdaten Verein" reaches the sender line of the printed invoice at
// once, also from an invoice window that was open while the association was changed.
TEST_F(InvoiceWindowTest, TheAssociationsNewSenderReachesTheInvoiceAtOnce) {
    fees("a", "0", "40,00");
    person(1, "Adler", "Anna");
    // Sets the person's payment key and the association's address and sender before the invoices
    // are created.
    db.exec("UPDATE PERSON SET Zahlungsartschluessel = 'u' WHERE PNr = 1");
    db.exec("UPDATE VEREIN SET Strasse = 'Alter Weg 1', Ort = 'Altstadt', Absender = 'KGV · Alter Weg 1 · Altstadt'");
    ui.answerYesNo(true);
    ASSERT_TRUE(runInvoiceCreation(app, QStringLiteral("15.03.2026")));

    // Opens the print dialog through the window, clicks Vorschau and reads DRUCKKOPF's sender at
    // the moment the preview would be shown, so the result is the sender the print uses.
    auto printedSender = [&](TFAbJahresErstellung& w) {
        QString sender;
        w.setDialogRunner([&](QDialog& d) {
            auto* print = dynamic_cast<TFAbJahresDruck*>(&d);
            EXPECT_TRUE(print);
            if (!print) return int(QDialog::Rejected);
            print->showPreview = [&](const reports::ReportRequest&) {
                sender = db.scalar("SELECT Absender FROM DRUCKKOPF").toString();
            };
            print->vorschau()->click();
            return int(QDialog::Accepted);
        });
        w.button("Jahresrechnung", "Drucken")->click();
        return sender;
    };

    // This window stays open while the association is changed below.
    TFAbJahresErstellung open(app);
    open.show();
    EXPECT_EQ(printedSender(open), "KGV · Alter Weg 1 · Altstadt");

    masterdata::TFStammVereinPflegen verein(app);
    verein.findChild<QLineEdit*>("Strasse")->setText("Neuer Weg 2");
    verein.findChild<QLineEdit*>("Ort")->setText("Neustadt");
    QPushButton* ok = verein.findChild<QPushButton*>("BitBtnOK");
    ASSERT_TRUE(ok);
    ok->click();
    EXPECT_EQ(verein.result(), int(QDialog::Accepted));

    // Both the window opened before the change and a new one print the new sender.
    EXPECT_EQ(printedSender(open), "KGV · Neuer Weg 2 · Neustadt");
    TFAbJahresErstellung fresh(app);
    EXPECT_EQ(printedSender(fresh), "KGV · Neuer Weg 2 · Neustadt");
}

}  // namespace
