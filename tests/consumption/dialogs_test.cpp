// The readings, new-meter and loss dialogs driven offscreen: what they write, and that a refused
// input keeps the dialog open with what was typed.
#include "consumption/ui/invoice_date_dialog.h"
#include "consumption/ui/meter_dialogs.h"
#include "consumption/ui/reading_dialog.h"
#include "consumption_fixture.h"
#include "support/gui_app.h"
#include "widgets/field_edits.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace plvx::test {
namespace {

// The constructor calls guiApp() before any test body runs, so every test here can create its
// dialogs as widgets.
class ConsumptionDialogs : public ConsumptionTest {
protected:
    ConsumptionDialogs() { guiApp(); }
};

TEST_F(ConsumptionDialogs, ReadingDialogKeepsARefusedReading) {
    // The meter's last reading is 100, so a stand of 99 must be refused, and 110,5 yields 110.5 −
    // 100 = 10.5 for 2025.
    const int izn = gardenWithMeter(1, 100);
    consumption::TFAbWasserZStErf d(app, MeterKind::Water, izn);
    EXPECT_EQ(d.windowTitle(), "Wasser: Zählerstand erfassen");
    d.dateEdit()->setText("31.12.2025");
    d.standEdit()->setText("99");
    QTest::mouseClick(d.weiterButton(), Qt::LeftButton);
    // A refusal leaves the dialog unaccepted and keeps the typed stand, so the user can correct it
    // in place.
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.standEdit()->text(), "99");
    EXPECT_EQ(ui.texts("error"), QStringList{"Der Zählerstand muß größer oder gleich der letzten Ablesung sein!"});
    // Refused before the question about the next record is asked.
    EXPECT_TRUE(ui.texts("confirmYesNo").isEmpty());
    // Only the reading made by the setup exists; the refused stand was not written.
    EXPECT_EQ(count("WZAEHLERSTAND"), 1);

    d.standEdit()->setText("110,5");
    // The answer is queued before the click because the dialog asks about another record after
    // saving; yes sets nextRequested().
    ui.answerYesNo(true);
    QTest::mouseClick(d.weiterButton(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.nextRequested());
    // value_or(-1) turns a missing consumption into a failing comparison instead of an empty
    // optional.
    EXPECT_EQ(consumption::consumptionOfYear(db, MeterKind::Water, izn, 2025).value_or(-1), 10.5);
    // The next capture proposes the date entered last.
    consumption::TFAbStromZStErf next(app, MeterKind::Water, izn);
    EXPECT_EQ(next.dateEdit()->text(), "31.12.2025");
}

TEST_F(ConsumptionDialogs, NewMeterDialogShowsWhyItCannotSaveAndStaysOpen) {
    gardenWithMeter(1);
    garden("2");
    // The title follows the kind passed in: Electricity gives "Strom".
    consumption::TFAbWasserZVerNeu d(app, MeterKind::Electricity);
    EXPECT_EQ(d.windowTitle(), "Strom: Neuer Zähler");
    d.designationEdit()->setText("1");
    d.gardenChoice()->setCurrentIndex(0);
    d.dateEdit()->setText("01.02.2026");
    d.standEdit()->setText("5");
    ui.answerYesNo(true);  // another record: the window would open the dialog again
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    ASSERT_EQ(d.result(), QDialog::Accepted) << ui.texts("information").join('|').toStdString();
    // The designation typed as "1" is stored as "1 ", with a trailing blank.
    EXPECT_EQ(consumption::loadMeter(db, MeterKind::Electricity, d.createdMeter())->ZBez, "1 ");
    EXPECT_TRUE(d.nextRequested());

    consumption::TFAbStromZVerNeu again(app, MeterKind::Electricity);
    again.designationEdit()->setText("1");
    again.gardenChoice()->setCurrentIndex(0);
    again.dateEdit()->setText("01.02.2026");
    // Clearing the recorded texts lets the error check below see only this attempt; the queued yes
    // does not lead to nextRequested(), since the save is refused.
    ui.clearRecord();
    ui.answerYesNo(true);
    QTest::mouseClick(again.okButton(), Qt::LeftButton);
    EXPECT_NE(again.result(), QDialog::Accepted);
    EXPECT_FALSE(again.nextRequested());
    EXPECT_EQ(ui.texts("error"), QStringList{"Zählernummer bereits vorhanden!"});
    EXPECT_EQ(again.designationEdit()->text(), "1");
}

TEST_F(ConsumptionDialogs, LossDialogComputesAndKeepsOnlyWhatOkConfirms) {
    // Three gardens each get one meter read at 10.01 on 31.12.2025: the dialog sums 3 × 10.01 =
    // 30.03 over 3 meters, and 40.03 − 30.03 = 10 is the loss.
    settings("s", "1", 0);
    for (int n = 1; n <= 3; ++n) reading(gardenWithMeter(n), "31.12.2025", 10.01);
    {
        consumption::TFAbWasserAbSchwund d(app, MeterKind::Water);
        EXPECT_EQ(d.recomputeButton()->text(), "Neu Berechnen");
        d.consumptionEdit()->setText("40,03");
        QTest::mouseClick(d.recomputeButton(), Qt::LeftButton);
        EXPECT_EQ(d.sumLabel()->text(), "30,03");
        EXPECT_EQ(d.countLabel()->text(), "3");
        // Rejecting after a recompute leaves the stored loss at 0; the OK click below stores it.
        d.reject();
    }
    EXPECT_EQ(consumption::loadMainMeter(db, MeterKind::Water, 1)->Schwund, 0);
    consumption::TFAbWasserAbSchwund d(app, MeterKind::Water);
    d.consumptionEdit()->setText("40,03");
    QTest::mouseClick(d.recomputeButton(), Qt::LeftButton);
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    // EXPECT_NEAR is used because 40.03 − 30.03 in doubles is not exactly 10.
    EXPECT_NEAR(consumption::loadMainMeter(db, MeterKind::Water, 1)->Schwund, 10, 1e-9);
}

}  // namespace
}  // namespace plvx::test

namespace plvx::test {
namespace {

TEST_F(ConsumptionDialogs, InvoiceDateDialogTakesTheEnteredDate) {
    // With 01.03.2026 passed in, the message names 2025 and 2026 as the allowed years, so
    // 15.12.2024 is refused and the dialog stays open.
    consumption::TFAbWasserAbDatum d(app, MeterKind::Water, "01.03.2026");
    EXPECT_EQ(d.windowTitle(), "Wasserabrechnung");
    d.dateEdit()->setText("15.12.2024");
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(ui.texts("error"), QStringList{"Rechnungsdatum muß in 2025 oder 2026 liegen!"});
    d.dateEdit()->setText("15.12.2025");
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.invoiceDate(), "15.12.2025");
}

}  // namespace
}  // namespace plvx::test
