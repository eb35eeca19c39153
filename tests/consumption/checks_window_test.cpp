// The water and electricity windows: what opening does, what a meter shows, the two searches,
// the print and check buttons, and the print dialogs handing their requests on.
#include "consumption/ui/consumption_window.h"
#include "prints_fixture.h"
#include "storage/run_protocol.h"
#include "support/gui_app.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace plvx;
using namespace plvx::consumption;
using namespace plvx::consumption::ui;

namespace {

// The water window with meter 1 fully set up: price class 2, a credit, two annual readings, one
// interim reading and one settlement whose print mark the window must clear when it opens.
class WindowTest : public ::testing::Test {
protected:
    // guiApp() comes first because the widgets that open() builds need an application object.
    void SetUp() override {
        test::guiApp();
        auto& db = f.a.db();
        // The window shows meter 1's price as "1,5000", so the stored 15000 is in ten-thousandths
        // of a euro; meter 1 uses this second price because of the next line.
        db.exec("UPDATE VERBRAUCHSABRECHNUNG SET Abrechnungsverfahren = 'o', VPreis2 = 15000 WHERE Kennzeichen = 'w'");
        // In the same units, the credit 261800 is shown as "26,18 €".
        db.exec("UPDATE WASSERZAEHLER SET VPreis = 2, Guthaben = 261800 WHERE IZNr = 1");
        f.reading(1, "01.10.2024", 100.0);
        f.reading(1, "01.10.2025", 110.4);
        // The 'z' reading is an interim one; it fills the Z-Ablesedatum and Z-Zählerstand fields
        // without displacing 01.10.2025 as the last annual reading.
        f.reading(1, "01.06.2025", 105.0, 'z');
        // Keeps the settlement's number so the bill print can be checked against it.
        marked = f.settlement({.znr = 1, .verbrauch = 10.4});
        // Gives every water settlement the print mark 4, so the opening test can see the window
        // reset all marks to 0.
        db.exec("UPDATE WABRECHNUNG SET RFNr = 4");
    }
    // The context sits in a member because the window holds a reference to it and must not outlive
    // it; preview and protocol display are swapped for recorders, so nothing opens on screen.
    std::unique_ptr<TFAbWasser> open() {
        app = std::make_unique<AppContext>(f.a.app());
        auto w = std::make_unique<TFAbWasser>(*app);
        w->output.showPreview = [this](const reports::ReportRequest& r) { previewed.push_back(r); };
        w->showProtocol = [this] { ++protocols; };
        return w;
    }
    test::ConsumptionFixture f{kindInfo(MeterKind::Water)};
    std::unique_ptr<AppContext> app;
    std::vector<reports::ReportRequest> previewed;
    int protocols = 0;
    int marked = 0;
};

// Opening must select the first listed meter, fill every labelled field from the rows prepared in
// SetUp and raise no information box.
TEST_F(WindowTest, OpeningShowsTheFirstMeterAndClearsThePrintMarks) {
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Wasserabrechnung"));
    EXPECT_EQ(f.a.db().scalar("SELECT max(RFNr) FROM WABRECHNUNG").toInt(), 0);
    EXPECT_EQ(w->meterList()->count(), 4);  // the deleted meter 9 is not listed
    EXPECT_EQ(w->currentMeter(), 1);
    const std::vector<std::pair<QString, QString>> expected = {
        {"Hauptzähler", "H1"}, {"Garten Nr", "1"}, {"Kolonie", "2"}, {"Wasserzähler", "1 "},
        {"Guthaben", "26,18 €"}, {"Preis", "1,5000"}, {"Paechter", "Eva Weiß"}, {"Ablesedatum", "01.10.2025"},
        {"Zählerstand", "110,40"}, {"Letzte JRg", "15.01.2026   10,40 cbm"}, {"Z-Ablesedatum", "01.06.2025"},
        {"Z-Zählerstand", "105,00"}, {"Jahresrechnung ", "2026"}, {"Anzahl", "4"}};
    // The label is streamed into a failing check so that the mismatched field can be told apart.
    for (const auto& [label, value] : expected) EXPECT_EQ(w->shown(label), value) << label.toStdString();
    EXPECT_EQ(w->label("Anzahl")->text(), QStringLiteral("Anzahl Wasserzähler "));
    EXPECT_TRUE(f.a.ui.texts("information").isEmpty());

    // Meter 4 has no tenant, no reading and no price class.
    f.a.db().exec("UPDATE WASSERZAEHLER SET VPreis = 0 WHERE IZNr = 4");
    // Switching meters must empty the tenant and price fields instead of keeping meter 1's values,
    // and must write the meter's designation into the search field.
    w->showMeter(4);
    EXPECT_EQ(w->shown("Paechter"), QString());
    EXPECT_EQ(w->shown("Preis"), QString());
    EXPECT_EQ(w->meterSearch()->text(), QStringLiteral("4 "));
}

// With the year's annual bills created but not closed, the window enters display mode: a notice,
// the tenant label in red, every editing group hidden, and only the settings group and Exit left
// visible.
TEST_F(WindowTest, DisplayModeAndMethodWithoutMeterBilling) {
    f.a.db().exec("UPDATE PROGRAMMSTATUS SET JErstellung = Jahresrechnung");
    f.a.db().exec("UPDATE VERBRAUCHSABRECHNUNG SET Abrechnungsverfahren = '-' WHERE Kennzeichen = 'w'");
    auto w = open();
    EXPECT_EQ(f.a.ui.texts("information"), QStringList{"Anzeigemodus: Jahresrechnungen erstellt, aber noch nicht abgeschlossen. "});
    EXPECT_EQ(w->label("Paechter")->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_NE(w->label("Garten Nr")->palette().color(QPalette::WindowText), QColor(Qt::red));
    for (const char* g : {"Zähler", "Abrechnung", "Auswertung", "Prüfen", "Zähler Anpassung"})
        EXPECT_TRUE(w->group(g)->isHidden()) << g;
    EXPECT_FALSE(w->group("Einstellung")->isHidden());
    EXPECT_FALSE(w->button("", "Exit")->isHidden());
}

TEST_F(WindowTest, FindsMetersByDesignationAndByTenant) {
    auto w = open();
    // The window is shown and made active so that focus and the person list's visibility behave as
    // in real use while keys are typed.
    w->show();
    QApplication::setActiveWindow(w.get());
    w->meterSearch()->setFocus();
    w->meterSearch()->clear();
    QTest::keyClicks(w->meterSearch(), "3");
    EXPECT_EQ(w->currentMeter(), 3);

    w->nameSearch()->setFocus();
    w->nameSearch()->clear();
    // Typing "ad" opens the person list on Adam, whose row gives 2 in its third column;
    // findTenant(2) then selects meter 2 and closes the list.
    QTest::keyClicks(w->nameSearch(), "ad");
    ASSERT_TRUE(w->personList()->isVisible());
    EXPECT_EQ(w->personList()->item(w->personList()->currentRow(), 0)->text(), QStringLiteral("Adam"));
    EXPECT_EQ(w->personList()->item(w->personList()->currentRow(), 2)->text(), QStringLiteral("2"));
    w->findTenant(2);
    EXPECT_EQ(w->currentMeter(), 2);
    EXPECT_FALSE(w->personList()->isVisible());

    // A person without tenancy, a garden without water meter.
    f.person(3, "Zorn", "Ute", "1");
    f.a.db().exec("UPDATE GARTEN SET Wasserzaehler = 0 WHERE GNr = '0002'");
    // Each of the two failures leaves one information text and keeps meter 2 selected.
    w->findTenant(3);
    w->findTenant(2);
    EXPECT_EQ(f.a.ui.texts("information"), (QStringList{"Kein Pächter, d.h. keine Wasserabrechnung!", "Kein Wasserzähler zugeordnet!"}));
    EXPECT_EQ(w->currentMeter(), 2);
}

TEST_F(WindowTest, PrintAndCheckButtons) {
    auto w = open();
    // The stub checks that the year choice offers the billing year 2026 and the four years before
    // it, newest first, and then answers 2025.
    w->chooseYear = [](const QString&, const QList<int>& years) {
        EXPECT_EQ(years, (QList<int>{2026, 2025, 2024, 2023, 2022}));
        return std::optional<int>(2025);
    };
    w->button("Auswertung", "Rg Übersicht")->click();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed[0].parameter("P_Ueberschrift"), QStringLiteral("Wasserabrechnungen    2025"));
    // An empty answer ends the evaluation with a notice and adds no preview.
    w->chooseYear = [](const QString&, const QList<int>&) { return std::optional<int>(); };
    w->button("Auswertung", "Verbrauch")->click();
    EXPECT_EQ(f.a.ui.texts("information"), QStringList{"Kein Jahr ausgewählt."});

    // Declining the confirmation cancels the garden check before any protocol is shown; once it is
    // accepted, each of the three checks shows its protocol exactly once.
    f.a.ui.answerOkCancel(false);
    w->button("Prüfen", "Garten")->click();
    EXPECT_EQ(protocols, 0);
    f.a.ui.answerOkCancel(true);
    w->button("Prüfen", "Garten")->click();
    w->button("Prüfen", "Pächter")->click();
    // The readings check asks for its year; meters 2 to 4 have no annual reading of 2025.
    f.a.ui.answerText(QStringLiteral("2025"));
    w->button("Prüfen", "Zählerstände")->click();
    EXPECT_EQ(protocols, 3);
    EXPECT_EQ(storage::RunProtocol(f.a.db()).lines().filter(QStringLiteral("Zählerstand nicht vorhanden")).size(), 3);
    // Confirms that the test used every scripted answer, so none was left waiting for a prompt
    // that never came.
    EXPECT_TRUE(f.a.ui.allAnswersUsed());
}

// The electricity window has no name search and two extra buttons, and it starts with no current
// meter.
TEST_F(WindowTest, ElectricityWindow) {
    AppContext context = f.a.app();
    TFAbStrom w(context);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Stromabrechnung"));
    EXPECT_EQ(w.label("Anzahl")->text(), QStringLiteral("Anzahl Zähler: "));
    EXPECT_EQ(w.label("Preis")->text(), QStringLiteral("KwH-Preis"));
    EXPECT_EQ(w.nameSearch(), nullptr);
    EXPECT_NE(w.button("Zähler", "Stand Löschen"), nullptr);
    EXPECT_NE(w.button("Zähler Anpassung", "kwh Preis"), nullptr);
    EXPECT_EQ(w.currentMeter(), std::nullopt);  // the fixture's meters are water meters

    TFAbStromSuchen search(f.a.db());
    EXPECT_EQ(search.windowTitle(), QStringLiteral("Stromabrechnung: Zählernummer suchen"));
    // Typing in the search dialog's name field picks meter 1.
    QTest::keyClicks(search.name(), "w");
    EXPECT_EQ(search.chosen(), 1);
}

// Each print dialog must pass its requests to the output hooks rather than show or print anything
// itself.
TEST_F(WindowTest, PrintDialogsHandTheirRequestsOn) {
    AppContext context = f.a.app();
    TFAbVerbrauchZStListe list(context, kindInfo(MeterKind::Water));
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Ableseliste zur Zählerstanderfassung"));
    std::vector<reports::ReportRequest> printed;
    list.output = {[&](const reports::ReportRequest& r) { previewed.push_back(r); },
                   [&](const reports::ReportRequest& r) { printed.push_back(r); }};
    list.choosers.mainMeter = [] { return std::optional<int>(11); };
    // Choosing the main meter selection calls the chooser, which answers 11; preview and print
    // then produce one request each.
    list.datenauswahl()->button(int(ReadingSelection::Hauptzaehler))->click();
    list.vorschau()->click();
    list.drucken()->click();
    ASSERT_EQ(previewed.size(), 1u);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(previewed[0].report, kReadingListReport);
    EXPECT_EQ(f.readingListOrder(), QStringLiteral("3:1,4:2"));

    // what "Einrichten" sets up stays with the window for "Drucken"
    list.setDialogRunner([](QDialog& d) {
        if (auto* setUp = dynamic_cast<QPrintDialog*>(&d)) setUp->printer()->setCopyCount(2);
        return int(QDialog::Accepted);
    });
    list.einrichten()->click();
    EXPECT_EQ(list.printer().copyCount(), 2);

    TFAbWasserAbDruck bills(context);
    EXPECT_EQ(bills.windowTitle(), QStringLiteral("Wasserabrechnungen drucken"));
    EXPECT_EQ(bills.jahr()->currentText(), QStringLiteral("2026"));
    bills.output = list.output;
    // Index 1 moves the year away from the preselected 2026; single printing then takes the first
    // candidate, and only the marked settlement gets the print order.
    bills.jahr()->setCurrentIndex(1);
    bills.drucken()->button(int(BillOrder::Einzeldruck))->click();
    bills.chooseSingle = [](const QList<BillCandidate>& c) { return std::optional<int>(c.front().rnr); };
    bills.vorschauButton()->click();
    ASSERT_EQ(previewed.size(), 2u);
    EXPECT_EQ(previewed[1].report, kBillReport);
    EXPECT_EQ(f.billOrder(), QStringLiteral("%1:1").arg(marked));
    EXPECT_EQ(f.a.ui.texts("information"), QStringList{}) << "the preview opens without a box before it";

    // The chooser is built from the candidate list alone, and choosing a row returns the
    // settlement number stored in that row.
    TFAbWasserAbDruckAuswahl chooser(kindInfo(MeterKind::Water), {{5, "1 ", "Wasserabrechnung 2025"}, {6, "2 ", "x"}});
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Wasserabrechnungsdruck: Auswahl"));
    chooser.grid()->selectRow(1);
    EXPECT_EQ(chooser.chosen(), 6);
}

}  // namespace
