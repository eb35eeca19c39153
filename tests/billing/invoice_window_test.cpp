// The run buttons of the invoice window: create and post, take back, close the year; the
// shown invoice follows every run.
#include "billing/ui/invoice_window.h"
#include "invoice_fixture.h"
#include "support/gui_app.h"

#include <QLabel>
#include <QPushButton>

using namespace plvx;
using namespace plvx::billing;

namespace {

class InvoiceWindowTest : public test::InvoiceTest {
protected:
    InvoiceWindowTest() { test::guiApp(); }
};

TEST_F(InvoiceWindowTest, TheRunButtonsCreateTakeBackAndCloseTheYear) {
    fees("a", "0", "40,00");
    person(1, "Adler", "Anna");
    TFAbJahresErstellung w(app);
    int protocols = 0;
    w.setProtocolViewer([&] { ++protocols; });
    w.show();
    w.selectPerson(1);
    EXPECT_EQ(w.invoiceField("Status")->text(), "");

    ui.answerYesNo(true);  // "Rechnungsdatum 01.03.2026"
    w.button("Jahresrechnung", "Erstellen Buchen")->click();
    EXPECT_EQ(w.invoiceField("Status")->text(), "sollgestellt");
    EXPECT_EQ(w.invoiceField("Rechnungsbetrag")->text(), "40,00 €");
    EXPECT_EQ(w.invoiceField("Rechnungsdatum")->text(), "01.03.2026");
    EXPECT_EQ(protocols, 0);

    ui.answerOkCancel(true);
    w.button("Jahresrechnung", "Zurücknehmen")->click();
    EXPECT_EQ(w.invoiceField("Status")->text(), "");
    EXPECT_EQ(w.invoiceField("Rechnungsbetrag")->text(), "");

    // created again, then the year is closed through its dialog
    ui.answerYesNo(true);
    w.button("Jahresrechnung", "Erstellen Buchen")->click();
    QStringList captions;
    w.setDialogRunner([&](QDialog& d) {
        auto* closing = dynamic_cast<TFAbJahresAbschluss*>(&d);
        EXPECT_TRUE(closing);
        if (!closing) return int(QDialog::Rejected);
        captions << d.windowTitle() << closing->closeButton()->text();
        closing->closeButton()->click();
        return int(QDialog::Accepted);
    });
    ui.answerYesNo(true);     // no direct-debit file: go on
    ui.answerYesNo(true);     // no credit-transfer file: go on
    ui.answerOkCancel(true);  // "Achtung: …"
    ui.clearRecord();
    w.button("Jahresrechnung", "Rg Abschliessen")->click();
    EXPECT_EQ(captions, (QStringList{"Jahresrechnung abschliessen", "Abschluss der Jahresrechnung für 2026"}));
    EXPECT_EQ(w.yearLabel()->text(), "2027");
    EXPECT_EQ(ui.texts("information").last(), ">Ende");
    EXPECT_EQ(w.invoiceField("Status")->text(), "");  // the invoices of 2027 do not exist yet
    EXPECT_TRUE(ui.allAnswersUsed());
}

}  // namespace
