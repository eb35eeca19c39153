// The annual and interim settlement dialogs driven offscreen: what they preselect for the
// meter's existing settlements, what "Erstellen", the advance field and "Löschen" write, and their
// refusals. The amounts are the hand-worked standard case (10.4 at 1.50, basic fee 100 over three
// meters, 7 % tax, 50 % advance).
#include "consumption/ui/settlement_dialog.h"
#include "consumption_fixture.h"
#include "support/gui_app.h"
#include "widgets/field_edits.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>

namespace plvx::test {
namespace {

using consumption::SettlementDialog;
using consumption::SettlementType;

class SettlementDialogs : public ConsumptionTest {
protected:
    SettlementDialogs() { guiApp(); }

    // `interim`: a change of tenant read on 26.05.2025, 146 days into the period.
    void standardCase(bool interim = false) {
        settings("o", "1,50", 7);
        terms("100", 50);
        izn = gardenWithMeter(1, 100);
        gardenWithMeter(2);
        gardenWithMeter(3);
        if (interim) reading(izn, "26.05.2025", 104, "z");
        reading(izn, "31.12.2025", 110.4);
    }
    std::unique_ptr<SettlementDialog> open(SettlementDialog::Set set, MeterKind kind = MeterKind::Water) {
        auto d = std::make_unique<SettlementDialog>(app, kind, set, izn, QStringLiteral("15.02.2026"));
        d->showProtocol = [this] { ++protocols; };
        d->output.showPreview = [this](const reports::ReportRequest& r) { previews << r.report; };
        return d;
    }
    void create(SettlementDialog& d, SettlementType type) {
        d.chooseMode(type);
        d.button("Erstellen")->click();
    }
    void typeAdvance(SettlementDialog& d, const QString& text) {
        d.advanceEdit()->setText(text);
        Q_EMIT d.advanceEdit()->editingFinished();
    }

    int izn = 0;
    int protocols = 0;
    QStringList previews;
};

TEST_F(SettlementDialogs, AnnualDialogCreatesEditsAndDeletesTheTenantsSettlement) {
    standardCase();
    {
        auto d = open(SettlementDialog::Set::Annual);
        EXPECT_EQ(d->windowTitle(), "Wasser: Jahresrechnung");
        EXPECT_FALSE(d->modeLocked());
        EXPECT_FALSE(d->lossChargeEdit()->isVisibleTo(d.get()));  // method "o" has no flat loss charge
        d->button("Löschen")->click();
        EXPECT_EQ(ui.texts("error"), QStringList{"Keine Abrechnung vorhanden, Löschen nicht möglich"});

        create(*d, SettlementType::Std);
        ASSERT_TRUE(d->shownSettlement()) << protocol().join('\n').toStdString();
        EXPECT_EQ(d->shown("Rechnungsbetrag"), "78,54");
        EXPECT_EQ(d->shown("Bruttobetrag"), "52,36");
        EXPECT_EQ(d->advanceEdit()->text(), "26,18");
        EXPECT_EQ(row(*d->shownSettlement()).RDatum, "15.02.2026");
        EXPECT_TRUE(d->modeLocked());
        ui.clearRecord();
        d->button("Datum")->click();
        EXPECT_EQ(ui.texts("error"), QStringList{"Abrechnung bereits erstellt, Datumsänderung nicht möglich!"});

        // A changed advance recomputes the invoice amount and becomes the meter's credit.
        typeAdvance(*d, "30");
        EXPECT_EQ(d->shown("Rechnungsbetrag"), "82,36");
        EXPECT_EQ(credit(izn), eur("30,00"));
        EXPECT_EQ(protocol().last(), "Vorauszahlung geändert: 26,18 -> 30,00");
        typeAdvance(*d, "-1");
        EXPECT_EQ(d->advanceEdit()->text(), "30,00");  // refused, the stored value is back

        d->button("Vorschau")->click();
        EXPECT_EQ(previews, QStringList{"RepAbrechnung"});
        d->button("Protokoll")->click();
        EXPECT_EQ(protocols, 1);
    }
    // Opened again: the standard settlement is shown, its date taken, the choice locked.
    auto again = open(SettlementDialog::Set::Annual);
    ASSERT_TRUE(again->shownSettlement());
    EXPECT_EQ(again->modes()->checkedId(), int(SettlementType::Std));
    EXPECT_TRUE(again->modeLocked());
    EXPECT_EQ(again->invoiceDate(), "15.02.2026");
    ui.answerYesNo(true);  // "Wasserabrechnung wirklich löschen?"
    again->button("Löschen")->click();
    EXPECT_FALSE(again->shownSettlement());
    EXPECT_FALSE(again->modeLocked());
    EXPECT_EQ(count("WABRECHNUNG"), 0);
    EXPECT_EQ(credit(izn), Money());
}

TEST_F(SettlementDialogs, AnnualDialogFollowsTheSettlementsOfTheFormerTenant) {
    standardCase();
    ASSERT_TRUE(settle(izn, SettlementType::End));  // the old tenant's final settlement
    const QString gnr = db.scalar("SELECT GNr FROM WASSERZAEHLER WHERE IZNr = ?", {izn}).toString();
    endTenancy(1, gnr);
    person(7, "Neumann");
    tenancy(7, gnr);

    auto d = open(SettlementDialog::Set::Annual);
    // Someone else's End: the first settlement without interim reading is chosen and locked.
    EXPECT_EQ(d->modes()->checkedId(), int(SettlementType::EoZ));
    EXPECT_TRUE(d->modeLocked());
    EXPECT_FALSE(d->shownSettlement());
    d->button("Erstellen")->click();
    ASSERT_TRUE(d->shownSettlement()) << protocol().join('\n').toStdString();
    EXPECT_EQ(row(*d->shownSettlement()).RTyp, "EoZ");
    EXPECT_EQ(row(*d->shownSettlement()).PNr, 7);
    EXPECT_EQ(d->shown("Rechnungsbetrag"), "26,18");  // only the advance of the full gross
}

TEST_F(SettlementDialogs, InterimDialogsOfOldAndNewTenant) {
    standardCase(true);
    {
        auto d = open(SettlementDialog::Set::Interim);
        EXPECT_EQ(d->windowTitle(), "Wasser: Zwischenabrechnung");
        EXPECT_EQ(d->modes()->checkedId(), -1);
        create(*d, SettlementType::ZwV);
        ASSERT_TRUE(d->shownSettlement()) << protocol().join('\n').toStdString();
        EXPECT_FALSE(d->advanceEdit()->isEnabled());  // no advance for the leaving tenant
        EXPECT_EQ(row(*d->shownSettlement()).VerbrTage, 146);
    }
    const QString gnr = db.scalar("SELECT GNr FROM WASSERZAEHLER WHERE IZNr = ?", {izn}).toString();
    endTenancy(1, gnr);
    person(7, "Neumann");
    tenancy(7, gnr);
    {
        auto d = open(SettlementDialog::Set::Interim);
        EXPECT_EQ(d->modes()->checkedId(), int(SettlementType::ZwN));  // the predecessor's exists
        d->button("Erstellen")->click();
        ASSERT_TRUE(d->shownSettlement()) << protocol().join('\n').toStdString();
        EXPECT_EQ(row(*d->shownSettlement()).PNr, 7);
        EXPECT_TRUE(d->advanceEdit()->isEnabled());
        ui.clearRecord();
        d->button("Drucken")->click();
        EXPECT_EQ(ui.texts("information"), QStringList{"Druck Wasser > ZwN"});
        EXPECT_EQ(previews, QStringList{"RepAbrechnungVoraus"});
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM WABRECHNUNG WHERE RFNr <> 0").toInt(), 0);
    }
    // A third tenant finds both interim settlements taken.
    endTenancy(7, gnr);
    person(8, "Dritter");
    tenancy(8, gnr);
    ui.clearRecord();
    auto d = open(SettlementDialog::Set::Interim);
    EXPECT_EQ(ui.texts("error"), QStringList{"Keine weitere Zwischenabrechnung mehr möglich!"});
    EXPECT_EQ(d->modes()->checkedId(), -1);
    EXPECT_FALSE(d->button("Erstellen")->isEnabled());
}

TEST_F(SettlementDialogs, ElectricityDialogsHaveTheirOwnTexts) {
    settings("o", "0,30", 19, MeterKind::Electricity);  // method "o": water would hide the loss charge
    izn = gardenWithMeter(1, 0, MeterKind::Electricity);
    struct Case {
        SettlementDialog::Set set;
        const char* caption;
    };
    for (const Case& c : {Case{SettlementDialog::Set::Annual, "Strom: Jahresabrechnung"},
                          Case{SettlementDialog::Set::Interim, "Strom: Zwischenabrechnung"}}) {
        auto d = open(c.set, MeterKind::Electricity);
        EXPECT_EQ(d->windowTitle(), c.caption);
        EXPECT_TRUE(d->lossChargeEdit()->isVisibleTo(d.get()));  // always offered for electricity
    }
}

}  // namespace
}  // namespace plvx::test
