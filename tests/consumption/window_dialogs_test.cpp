// The window's buttons that open dialogs: the loops that go on with the next record and the
// questions asked before a dialog opens.
#include "consumption/ui/consumption_window.h"
#include "consumption/ui/meter_adjust_dialogs.h"
#include "consumption/ui/meter_dialogs.h"
#include "consumption/ui/reading_dialog.h"
#include "consumption_fixture.h"
#include "support/gui_app.h"
#include "widgets/field_edits.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace plvx::test {
namespace {

// Each test builds a window and sets its runner, which receives every dialog the window would open
// and returns that dialog's result.
class WindowDialogs : public ConsumptionTest {
protected:
    WindowDialogs() { guiApp(); }
    // Replaces the protocol and preview hooks with no-ops so nothing is shown.
    void noPreviews(consumption::ui::ConsumptionWindow& w) {
        w.showProtocol = [] {};
        w.output.showPreview = [](const reports::ReportRequest&) {};
    }
};

TEST_F(WindowDialogs, ElectricityCreditsMeterAfterMeterWithOneWarning) {
    std::vector<int> meters;
    for (int n = 1; n <= 4; ++n) meters.push_back(gardenWithMeter(n, 0, MeterKind::Electricity));
    consumption::ui::TFAbStrom w(app);
    noPreviews(w);
    QList<int> seen;
    // The credit typed in is the number of dialogs seen so far, so the third meter gets 3,00.
    w.runner = [&](QDialog& d) {
        auto& credit = dynamic_cast<consumption::TFAbStromZGut&>(d);
        seen << *w.currentMeter();
        credit.creditEdit()->setText(QString::number(seen.size()));
        credit.okButton()->click();
        return credit.result();
    };
    ui.answerYesNo(true);  // the warning, asked once
    // After the warning, the answers to "next meter?" are yes, yes, no, so three dialogs open.
    for (bool more : {true, true, false}) ui.answerYesNo(more);
    w.button("Zähler Anpassung", "Guthaben")->click();
    EXPECT_EQ(seen, (QList<int>{meters[0], meters[1], meters[2]}));
    EXPECT_EQ(ui.texts("confirmYesNo").first(), "true VORSICHT: Soll das Zählerguthaben wirklich geändert werden?");
    // One warning plus three questions.
    EXPECT_EQ(ui.texts("confirmYesNo").size(), 4);
    EXPECT_EQ(credit(meters[2], MeterKind::Electricity), eur("3,00"));
    // The fourth meter is never reached.
    EXPECT_EQ(credit(meters[3], MeterKind::Electricity), Money());
    EXPECT_TRUE(ui.allAnswersUsed());
}

// Garden 1 has a meter, and gardens 2 and 3 are free.
TEST_F(WindowDialogs, NewMetersWhileGardensAreFreeAndReadingsMeterByMeter) {
    gardenWithMeter(1, 100);
    garden("2");
    garden("3");
    consumption::ui::TFAbWasser w(app);
    noPreviews(w);
    int opened = 0;
    w.runner = [&](QDialog& d) {
        auto& meter = dynamic_cast<consumption::TFAbWasserZVerNeu&>(d);
        ++opened;
        meter.designationEdit()->setText(QString::number(opened + 1));
        meter.gardenChoice()->setCurrentIndex(0);
        meter.dateEdit()->setText("31.12.2024");
        meter.standEdit()->setText("0");
        meter.okButton()->click();
        return meter.result();
    };
    ui.answerYesNo(true);  // "another record?": yes, and the next garden is the last free one
    ui.answerYesNo(true);
    w.button("Zähler", "Zhl-Neu")->click();
    // Two dialogs filled the two free gardens, giving three meters.
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(w.meterList()->count(), 3);
    w.button("Zähler", "Zhl-Neu")->click();
    EXPECT_EQ(ui.texts("information"), QStringList{"Es ist bereits allen Gärten ein Zähler zugeordnet."});

    // Readings: "Ja" moves on to the next meter in the list.
    w.showMeter(consumption::meterList(db, consumption::kindInfo(MeterKind::Water)).front().iznr);
    QStringList read;
    w.runner = [&](QDialog& d) {
        auto& r = dynamic_cast<consumption::TFAbWasserZStErf&>(d);
        read << w.meterSearch()->text();
        r.dateEdit()->setText("31.12.2025");
        r.standEdit()->setText("150");
        r.weiterButton()->click();
        return r.result();
    };
    ui.answerYesNo(true);
    ui.answerYesNo(false);
    w.button("Zähler", "Stand-Erfassen")->click();
    // "Ja" after the first reading moves on to meter 2 and "Nein" ends the loop, leaving two
    // consumption rows.
    EXPECT_EQ(read, (QStringList{"1 ", "2 "}));
    EXPECT_EQ(count("WVERBRAUCH"), 2);
}

TEST_F(WindowDialogs, MethodOnlyShownOnceTheYearHasSettlements) {
    settings("p", "1,00", 0);
    const int izn = gardenWithMeter(1);
    reading(izn, "31.12.2025", 5);
    ASSERT_TRUE(settle(izn, consumption::SettlementType::Std));
    consumption::ui::TFAbWasser w(app);
    noPreviews(w);
    // The test fails if any dialog opens.
    w.runner = [](QDialog&) -> int {
        ADD_FAILURE() << "no dialog expected";
        return QDialog::Rejected;
    };
    // With a settlement in the year, the button opens no dialog and a message only names the
    // method.
    w.button("Einstellung", "Rg-Art")->click();
    EXPECT_EQ(ui.texts("information"), QStringList{"Abrechnungsverfahren: Zählerabrechnung mit Schwund pauschal"});
}

}  // namespace
}  // namespace plvx::test
