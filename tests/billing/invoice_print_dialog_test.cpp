// The windows of the invoice print: "Jahresrechnungen drucken" hands the letters of its choice
// to preview and printer and empties the work tables when it closes; "Vorschau Jahresrechnung"
// shows a person's invoice as booked.
#include "billing/ui/invoice_choice_dialog.h"
#include "billing/ui/invoice_preview_window.h"
#include "billing/ui/invoice_print_dialog.h"
#include "billing/invoice_run.h"
#include "invoice_fixture.h"
#include "support/gui_app.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace plvx;
using namespace plvx::billing;

namespace {

class InvoicePrintDialogTest : public test::InvoiceTest {
protected:
    void SetUp() override {
        test::guiApp();
        fees("a", "0", "40,00");
        person(1, "Adler", "Anna");
        person(2, "Berg", "Bernd");
        db.exec("UPDATE PERSON SET Zahlungsartschluessel = CASE PNr WHEN 1 THEN 'u' ELSE 'l' END");
        ui.answerYesNo(true);
        ASSERT_TRUE(billing::runInvoiceCreation(app, QStringLiteral("15.03.2026")));
        ui.clearRecord();
    }
    QList<qint64> heads() {
        QList<qint64> out;
        for (const auto& r : db.select("SELECT Rechnungsnr FROM DRUCKKOPF ORDER BY RNr")) out << r.integer("Rechnungsnr");
        return out;
    }
};

// What "Einrichten" sets up stays with the window for "Drucken" (before, it went with a printer
// of its own).
TEST_F(InvoicePrintDialogTest, ThePrinterSetUpIsKeptForPrinting) {
    TFAbJahresDruck w(app);
    bool asked = false;
    w.setDialogRunner([&](QDialog& d) {
        auto* setUp = dynamic_cast<QPrintDialog*>(&d);
        asked = setUp != nullptr;
        if (setUp) setUp->printer()->setCopyCount(3);
        return int(QDialog::Accepted);
    });
    w.einrichten()->click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(w.printer().copyCount(), 3);
}

TEST_F(InvoicePrintDialogTest, PrintsTheChosenLettersAndEmptiesTheWorkTablesWhenClosed) {
    TFAbJahresDruck w(app);
    EXPECT_EQ(w.windowTitle(), "Jahresrechnungen drucken");
    EXPECT_EQ(w.years()->currentText(), "2026");
    EXPECT_EQ(w.years()->count(), 5);
    ASSERT_TRUE(w.einrichten());  // the printer set-up
    EXPECT_EQ(w.einrichten()->text(), "Einrichten");
    EXPECT_TRUE(w.einrichten()->isEnabled());
    int previews = 0, prints = 0;
    w.showPreview = [&](const reports::ReportRequest& r) {
        EXPECT_EQ(r.report, "RepRechnung");
        ++previews;
    };
    w.sendToPrinter = [&](const reports::ReportRequest&) { ++prints; };

    w.zahlungsart()->button(2)->click();  // "Überweisung"
    w.vorschau()->click();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(heads(), QList<qint64>{20261});

    // "Einzeldruck" leaves payment and order aside and asks for the invoice
    w.datenauswahl()->button(1)->click();
    EXPECT_FALSE(w.zahlungsart()->button(0)->isEnabled());
    EXPECT_FALSE(w.sortierung()->button(0)->isEnabled());
    QString caption;
    w.setDialogRunner([&](QDialog& d) {
        auto* pick = dynamic_cast<InvoiceChoiceDialog*>(&d);
        caption = d.windowTitle();
        QTest::keyClicks(pick->search(), "Berg");
        return int(QDialog::Accepted);
    });
    w.drucken()->click();
    EXPECT_EQ(caption, "Jahresrechnungsdruck: Auswahl");
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(heads(), QList<qint64>{20262});

    // cancelled: nothing chosen, nothing printed
    w.setDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    w.drucken()->click();
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(ui.texts("information"), QStringList{"Keine Jahresrechnungen ausgewählt."});

    w.reject();
    EXPECT_EQ(count("DRUCKKOPF") + count("DRUCKZEILE") + count("DRUCKBLOCK"), 0);
}

TEST_F(InvoicePrintDialogTest, ThePreviewShowsTheInvoiceAsBookedAndNothingWithoutOne) {
    // the invoice as booked, even when the fees changed after the run
    fees("a", "0", "99,00");
    person(3, "Cramer", "Clara");  // no invoice
    TFAbJahresVorschau w(app);
    EXPECT_EQ(w.windowTitle(), "Vorschau Jahresrechnung");
    w.selectPerson(1);
    QStringList rows;
    for (int r = 0; r < w.letter()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c) cells << (w.letter()->item(r, c) ? w.letter()->item(r, c)->text() : QString());
        rows << cells.join(u'|');
    }
    EXPECT_EQ(rows, (QStringList{"Beitrag|||", "  Verein||40,00|", "Gesamtbeitrag|||40,00", "|||", "Rechnungsbetrag|||40,00",
                                 "|||"}));
    EXPECT_EQ(w.total()->text(), "Rechnungsbetrag: 40,00 €");
    w.selectPerson(3);
    EXPECT_EQ(w.letter()->rowCount(), 0);
    EXPECT_EQ(w.total()->text(), "");
    EXPECT_EQ(count("DRUCKKOPF"), 0);
}

}  // namespace
