// Transfer forms: who gets one and in which order, the refusals of a single form, the printer
// alignment, and the forms read back from the PDF with pdftotext.
#include "billing/transfer_forms.h"
#include "billing/ui/invoice_choice_dialog.h"
#include "billing/ui/transfer_forms_dialog.h"
#include "invoice_fixture.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"
#include "support/pdf_support.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace plvx;
using namespace plvx::billing;

namespace {

class TransferFormsTest : public test::InvoiceTest {
protected:
    void billed(int pnr, const QString& name, const QString& pay, const QString& plz, const char* amount) {
        // The invoice text "<name> 2026" reappears on the form's purpose line, e.g. "Rechnung
        // 2026002 Adam 2026".
        InvoiceTest::billed(pnr, name, pay, plz, amount, {{"Bezeichnung", QString(name + " 2026")}});
    }
    // Only persons 1, 2 and 5 pay by transfer with something to pay, so only they get forms.
    // Person 3 holds a credit and person 4 pays by direct debit.
    void SetUp() override {
        billed(1, "Zeller", "u", "10115", "120,50");
        billed(2, "Adam", "u", "80331", "33,00");
        billed(3, "Meier", "u", "01067", "-5,00");  // a credit
        billed(4, "Kunz", "l", "50667", "60,00");   // direct debit
        billed(5, "Otto", "u", "20095", "12,00");   // no garden
        garden(2, "0001", 300, 1);
        garden(1, "0002", 300, 1);
        // Person 5 becomes a second tenant of garden 0002, whose first tenant is person 1, and so
        // sorts right after person 1 by garden.
        storage::insertRow(db, "PAECHTER", {{"MNr", 5}, {"GNr", "0002"}});  // second tenant only
        db.exec("UPDATE VEREIN SET Kurzname = 'KGV Sonnenschein', IBAN = 'DE89370400440532013000', BIC = 'COBADEFFXXX'");
        ui.clearRecord();
    }
};

TEST_F(TransferFormsTest, TransferPayersWithSomethingToPayInTheChosenOrder) {
    struct Case {
        TransferMode mode;
        QList<int> expected;
    } cases[] = {{TransferMode::NameVorname, {2, 5, 1}},
                 {TransferMode::Postleitzahl, {1, 5, 2}},
                 {TransferMode::KolonieGarten, {2, 1, 5}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(selectTransferForms(app, c.mode));
        EXPECT_EQ(marked(), c.expected) << int(c.mode);
    }
    // A single form is chosen by invoice number. 2026005 belongs to person 5, as the refusals for
    // 2026003 (the credit) and 2026004 (direct debit) show.
    ASSERT_TRUE(selectTransferForms(app, TransferMode::Einzeldruck, 2026005));
    EXPECT_EQ(marked(), QList<int>{5});

    EXPECT_FALSE(selectTransferForms(app, TransferMode::Einzeldruck, 2026003));
    EXPECT_FALSE(selectTransferForms(app, TransferMode::Einzeldruck, 2026004));
    EXPECT_EQ(ui.texts("error"), (QStringList{"Kein Überweisungsträger notwendig: Gutschrift!",
                                              "Mitglied bekommt keine Überweisungsträger (s.Bankdaten)!"}));
    EXPECT_EQ(marked(), QList<int>{5});  // a refusal changes nothing
}

TEST_F(TransferFormsTest, TheAlignmentKeepsItsRangesAndMovesTheFormsOnPaper) {
    // The alignment row is created on the first load, with zero offsets.
    EXPECT_EQ(count("DRUCKAUSRICHTUNG"), 0);
    PrintAlignment a = loadAlignment(db);
    EXPECT_EQ(count("DRUCKAUSRICHTUNG"), 1);
    EXPECT_EQ(a.PosLinks, 0);
    // Each value is one past its allowed range: left -70..70 mm, top -100..900 mm. Both are
    // refused with their own message.
    EXPECT_FALSE(saveAlignment(app, {71, 0}));
    EXPECT_FALSE(saveAlignment(app, {0, -101}));
    EXPECT_EQ(ui.texts("error"), (QStringList{"Der linke Rand muss zwischen -70 und 70 mm liegen.",
                                              "Der obere Rand muss zwischen -100 und 900 mm liegen."}));

    test::guiApp();
    reports::ensureReportFiles(assoc.paths().startDir);
    // Saves the alignment, builds the forms in name order and writes them to the same
    // ueberweisung.pdf, overwriting the previous one.
    auto printed = [&](const PrintAlignment& alignment) {
        EXPECT_TRUE(saveAlignment(app, alignment));
        const auto request = runTransferForms(app, TransferMode::NameVorname);
        EXPECT_TRUE(request);
        const QString pdf = assoc.paths().startDir + "/ueberweisung.pdf";
        reports::ReportEngine engine(assoc.paths().reportsDir(), ui, assoc.clock);
        EXPECT_TRUE(engine.writePdf(*request, pdf));
        return pdf;
    };
    QString pdf = printed({0, 0});
    const QStringList pages = test::pdfPages(pdf);
    // One page per form in name order: Adam (33,00), Otto, Zeller (120,50).
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains("KGV Sonnenschein"));
    EXPECT_TRUE(pages[0].contains("DE89370400440532013000"));
    EXPECT_TRUE(pages[0].contains("COBADEFFXXX"));
    EXPECT_TRUE(pages[0].contains("33,00"));
    EXPECT_TRUE(pages[2].contains("120,50"));
    // the purpose begins with the reference the letter asks for (as python-stdnum prints it)
    EXPECT_TRUE(pages[0].contains("RF33 2026 002"));
    EXPECT_TRUE(pages[1].contains("RF49 2026 005"));
    EXPECT_TRUE(pages[2].contains("RF60 2026 001"));
    EXPECT_TRUE(pages[0].contains("Rechnung 2026002 Adam 2026"));
    // Returns the bounding box of the IBAN word, or an empty word if the IBAN is not found.
    auto ibanBox = [](const QString& file) {
        for (const test::PdfWord& w : test::pdfWords(file))
            if (w.text == "DE89370400440532013000") return w;
        return test::PdfWord{};
    };
    const test::PdfWord before = ibanBox(pdf);
    pdf = printed({10, -5});
    const test::PdfWord after = ibanBox(pdf);
    // 10 mm to the right and 5 mm up, in points
    EXPECT_NEAR(after.xMin - before.xMin, 10 * 72 / 25.4, 0.5);
    EXPECT_NEAR(after.yMin - before.yMin, -5 * 72 / 25.4, 0.5);
}

TEST_F(TransferFormsTest, TheWindowAlignsPreviewsAndRefusesACreditChosenSingly) {
    test::guiApp();
    TFAbJahresBankDruck w(app);
    EXPECT_EQ(w.windowTitle(), "Überweisungsträger drucken");
    // Mode 0 is checked at start. The preview below marks persons 2, 5, 1, the name order.
    EXPECT_EQ(w.modes()->checkedId(), 0);
    // The runner stands in for showing the dialog. It sets left 4 and top -3 within the checked
    // ranges, presses OK and returns the dialog's result.
    w.setDialogRunner([](QDialog& d) {
        auto& a = dynamic_cast<TFAbJahresBankDruckAusrichtung&>(d);
        EXPECT_EQ(a.windowTitle(), "Druckausgabe ausrichten");
        EXPECT_EQ(a.links()->minimum(), -70);
        EXPECT_EQ(a.oben()->maximum(), 900);
        a.links()->setValue(4);
        a.oben()->setValue(-3);
        a.ok()->click();
        return a.result();
    });
    w.ausrichten()->click();
    EXPECT_EQ(loadAlignment(db).PosLinks, 4);
    EXPECT_EQ(loadAlignment(db).PosOben, -3);

    std::vector<reports::ReportRequest> previews;
    // Previews are collected here instead of being shown, so the request's parameters can be
    // checked.
    w.showPreview = [&](const reports::ReportRequest& r) { previews.push_back(r); };
    w.vorschau()->click();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].parameter("P_IBAN"), "DE89370400440532013000");
    EXPECT_EQ(marked(), (QList<int>{2, 5, 1}));

    // Button 3 switches to the single form. The choice dialog is searched for the credit and
    // accepted, which gives the credit refusal and no second preview.
    w.modes()->button(3)->click();
    w.setDialogRunner([](QDialog& d) {
        auto& pick = dynamic_cast<InvoiceChoiceDialog&>(d);
        EXPECT_EQ(pick.windowTitle(), "Überweisungsträgerdruck: Auswahl");
        QTest::keyClicks(pick.search(), "Meier");
        return int(QDialog::Accepted);
    });
    ui.clearRecord();
    w.vorschau()->click();
    EXPECT_EQ(previews.size(), 1u);
    EXPECT_EQ(ui.texts("error"), QStringList{"Kein Überweisungsträger notwendig: Gutschrift!"});
}

}  // namespace
