// The registry and settings dialogs driven offscreen: main meters with their exclusive advance
// rule and their one transaction, the adjustments of a meter, the method and period, prices and
// invoice text; each with what it writes and what it refuses.
#include "consumption/ui/main_meter_dialogs.h"
#include "consumption/ui/meter_adjust_dialogs.h"
#include "consumption/ui/settings_dialogs.h"
#include "consumption_fixture.h"
#include "support/gui_app.h"
#include "widgets/field_edits.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace plvx::test {
namespace {

// Fixture for the offscreen dialog tests: the consumption fixture plus two lookups, one for a list
// row by its text and one for a main meter read back from the database.
class RegistryDialogs : public ConsumptionTest {
protected:
    // guiApp() runs before any dialog is built, because QWidget subclasses can only be constructed
    // once an application object exists.
    RegistryDialogs() { guiApp(); }
    // Compares each item's text exactly and returns -1 when none matches, so padding such as the
    // trailing blank in "12 " must be part of the text searched for.
    static int rowOf(QListWidget* list, const QString& text) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == text) return i;
        return -1;
    }
    // A main meter that cannot be loaded gives a default MainMeterData, so a failed lookup shows
    // up as a failed field comparison rather than a dereference of an empty optional.
    consumption::MainMeterData main(int ihznr, MeterKind kind = MeterKind::Water) {
        return consumption::loadMainMeter(db, kind, ihznr).value_or(consumption::MainMeterData{});
    }
};

// Changes made in the water main meter dialog reach the database only through an accepted OK.
// Edits posted before "Abbrechen" are undone, and a main meter still used by a meter cannot be
// deleted.
TEST_F(RegistryDialogs, MainMetersDialogKeepsOnlyWhatOkConfirms) {
    // Creates a garden with a water meter on main meter 1, which is the only main meter, as the
    // single list row and the later HZNr check show.
    const int izn = gardenWithMeter(1);
    {
        // The braces end this dialog before the stored values are read back below.
        consumption::TFAbWasserZVerHWW d(app, MeterKind::Water);
        EXPECT_EQ(d.windowTitle(), "Hauptzähler Wasserwerke");
        ASSERT_EQ(d.list()->count(), 1);
        EXPECT_TRUE(d.flatBox()->isChecked());  // neither advance set
        // Ticking one box unticks the other.
        d.percentBox()->click();
        EXPECT_FALSE(d.flatBox()->isChecked());
        // setText does not emit textEdited in Qt; the signal is emitted by hand so the dialog
        // treats the fee as a user edit.
        d.basicFeeEdit()->setText("73,00");
        Q_EMIT d.basicFeeEdit()->textEdited("73,00");
        // The percent rule is ticked but no percentage is entered, so OK is refused with an
        // information message and the dialog is not accepted.
        d.button("OK")->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(ui.texts("information"), QStringList{"Bitte Prozentzahl erfassen!"});
        d.percentEdit()->setText("50");
        // The same OK succeeds once a percentage of 50 is filled in.
        d.button("OK")->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // Both the fee of 73,00 and the percentage of 50 were stored by the accepted OK.
    EXPECT_EQ(main(1).Grundpreis, eur("73,00"));
    EXPECT_EQ(main(1).VorausProzent, 50);
    {
        // Reopening the dialog reads back the percent rule chosen before.
        consumption::TFAbWasserZVerHWW d(app, MeterKind::Water);
        EXPECT_TRUE(d.percentBox()->isChecked());
        d.basicFeeEdit()->setText("99,00");
        Q_EMIT d.basicFeeEdit()->textEdited("99,00");
        // "Neu" keeps the change before the new main meter is made.
        d.runner = [](QDialog& inner) {
            auto& n = dynamic_cast<consumption::TFAbWasserHZNeu&>(inner);
            EXPECT_EQ(n.windowTitle(), "Wasser: Neuer Hauptzähler");
            n.designationEdit()->setText("12");
            n.okButton()->click();
            return n.result();
        };
        // After "Neu" the list holds the new main meter as its current row, shown with the blank
        // that pads a designation without a letter.
        d.button("Neu")->click();
        ASSERT_EQ(d.list()->count(), 2);
        EXPECT_EQ(d.list()->currentItem()->text(), "12 ");
        // This flat advance on the new main meter is the edit that the row change posts and the
        // reject drops; its VorausPauschale is expected empty afterwards.
        d.flatEdit()->setText("20,00");
        Q_EMIT d.flatEdit()->textEdited("20,00");
        d.list()->setCurrentRow(rowOf(d.list(), main(1).HZBez));  // moving on posts the edit …
        d.reject();                  // … and "Abbrechen" undoes it
        // The meter's main meter cannot go.
        ui.clearRecord();
        // A fresh dialog is used to try to delete main meter 1 while the garden's meter still
        // points to it.
        consumption::TFAbWasserZVerHWW again(app, MeterKind::Water);
        again.list()->setCurrentRow(rowOf(again.list(), main(1).HZBez));
        again.button("Löschen")->click();
        EXPECT_EQ(ui.texts("error"), QStringList{"Löschen nicht möglich: Es sind noch Wasserzaehler zugeordnet."});
        // The confirmation is answered in advance, so the "Wasserzähler" button writes its
        // listing; the last protocol line counts the one assigned meter.
        ui.answerOkCancel(true);
        again.button("Wasserzähler")->click();
        EXPECT_EQ(protocol().last(), "Gefunden Wasserzaehler: 1");
    }
    // The fee of 99,00 was kept because "Neu" stored it before the inner dialog ran; the later
    // reject did not reach it.
    EXPECT_EQ(main(1).Grundpreis, eur("99,00"));
    const auto created = consumption::findMainMeter(db, MeterKind::Water, "12");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->VorausPauschale, Money());
    // The refused deletion left the meter on main meter 1.
    EXPECT_EQ(consumption::loadMeter(db, MeterKind::Water, izn)->HZNr, 1);

    // The electricity main meter dialog has its own title and a "Stromzähler" button where the
    // water one has "Wasserzähler".
    consumption::TFAbStromZVerHEW electricity(app, MeterKind::Electricity);
    EXPECT_EQ(electricity.windowTitle(), "Hauptzähler Stromversorgungsunternehmen");
    EXPECT_NE(electricity.button("Stromzähler"), nullptr);
}

// Each meter dialog changes one field of a single water meter: its main meter, its price class, a
// free invoice item and its credit.
TEST_F(RegistryDialogs, MeterAdjustments) {
    // The first price class is 1,45, which the price dialog lists first below.
    settings("o", "1,45", 7);
    const int izn = gardenWithMeter(1);
    const auto second = consumption::createMainMeter(app, MeterKind::Water, "2", Money());
    ASSERT_TRUE(second);
    {
        consumption::TFAbWasserZVHZZu d(app, MeterKind::Water, izn);
        EXPECT_EQ(d.windowTitle(), "Wasserabrechnung");
        // The combo box stores main meter numbers as item data; the meter starts on main meter 1.
        EXPECT_EQ(d.choice()->currentData().toInt(), 1);
        // The entry is chosen by its data rather than its position, so the order of the entries
        // does not matter.
        d.choice()->setCurrentIndex(d.choice()->findData(*second));
        d.okButton()->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // The reassignment moves the meter's count from main meter 1 to the new one: 0 and 1.
    EXPECT_EQ(consumption::loadMeter(db, MeterKind::Water, izn)->HZNr, *second);
    EXPECT_EQ(main(*second).Anzahl_Zaehler, 1);
    EXPECT_EQ(main(1).Anzahl_Zaehler, 0);
    {
        auto s = consumption::loadSettings(db, MeterKind::Water);
        // Money::fromUnits(14525) is shown as "1,4525 €", so one unit is a ten-thousandth of a
        // euro.
        s.VPreis[1] = Money::fromUnits(14525);
        ASSERT_TRUE(consumption::saveSettings(app, MeterKind::Water, s));
        consumption::TFAbWasserZVPreis d(app, MeterKind::Water, izn);
        EXPECT_EQ(d.choice()->itemText(0), "1,45 €");
        EXPECT_EQ(d.choice()->itemText(1), "1,4525 €");
        // An unset third price class is still listed, as "0,00 €".
        EXPECT_EQ(d.choice()->itemText(2), "0,00 €");
        EXPECT_EQ(d.choice()->currentIndex(), 0);
        d.choice()->setCurrentIndex(1);
        d.okButton()->click();
    }
    // The combo box index is zero-based and VPreis is one-based: index 1 is stored as class 2.
    EXPECT_EQ(consumption::loadMeter(db, MeterKind::Water, izn)->VPreis, 2);
    {
        consumption::TFAbWasserZFRP d(app, MeterKind::Water, izn);
        EXPECT_EQ(d.windowTitle(), "Wasserabrechnung: Freie Rechnungsposten");
        // An amount for item 2 without its text is refused; the same amount is accepted once text
        // 2 is filled in.
        d.amountEdit(2)->setText("5,00");
        d.okButton()->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(ui.texts("information"), QStringList{"Bitte Rechnungstext 2 pflegen!"});
        d.textEdit(2)->setText("Schlüssel");
        d.okButton()->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(consumption::loadMeter(db, MeterKind::Water, izn)->BetragInd2, eur("5,00"));
    {
        // An empty credit is refused with an error, and 12,50 is then accepted and stored.
        consumption::TFAbWasserZGut d(app, MeterKind::Water, izn);
        d.creditEdit()->clear();
        d.okButton()->click();
        EXPECT_EQ(ui.texts("error"), QStringList{"Bitte einen Wert eingeben!"});
        d.creditEdit()->setText("12,50");
        d.okButton()->click();  // water does not ask for the next meter
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.nextRequested());
    }
    EXPECT_EQ(credit(izn), eur("12,50"));
}

// The method-and-period dialog creates a missing period and stores the method letter. The master
// data dialog refuses prices with more than four decimals, and the invoice text is kept separately
// for each kind.
TEST_F(RegistryDialogs, MethodPricesAndInvoiceText) {
    // With all WZEITRAUM rows gone, the period of 2026 can only come from opening the dialog.
    db.exec("DELETE FROM WZEITRAUM");
    {
        consumption::TFAbWasserStammAb d(app, MeterKind::Water);
        EXPECT_EQ(d.windowTitle(), "Wasser: Abrechnungsverfahren");
        // Opening created the default period of 2026.
        const auto p = consumption::loadPeriod(db, MeterKind::Water, 2026);
        ASSERT_TRUE(p);
        // The default period created for 2026 starts its first reading in 2024, two years earlier.
        EXPECT_EQ(p->Zaehler1, 2024);
        EXPECT_EQ(d.readingLabel(1), "1. Ablesung im Jahr 2024");
        // Choosing the current year relabels the second reading as 2026 at once; OK then stores
        // Zaehler2 = 2026.
        d.periods()->button(int(consumption::PeriodChoice::CurrentYear))->click();
        EXPECT_EQ(d.readingLabel(2), "2. Ablesung im Jahr 2026");
        // Method button 2 is stored as "p".
        d.methods()->button(2)->click();  // "Zählerabrechnung mit Schwundpauschale"
        d.okButton()->click();
    }
    EXPECT_EQ(consumption::loadSettings(db, MeterKind::Water).Abrechnungsverfahren, "p");
    EXPECT_EQ(consumption::loadPeriod(db, MeterKind::Water, 2026)->Zaehler2, 2026);
    consumption::TFAbStromStammAb electricity(app, MeterKind::Electricity);
    // The electricity dialog offers a fourth method that the water test does not use.
    EXPECT_EQ(electricity.methods()->button(3)->text(), "Zählerabrechnung mit verbrauchsabhängiger Aufteilung");

    {
        consumption::TFAbWasserStammStamm d(app, MeterKind::Water);
        EXPECT_EQ(d.windowTitle(), "Wasserabrechnung: Stammdaten");
        // Prices are shown with four decimals, so an unset price reads "0,0000".
        EXPECT_EQ(d.priceEdit(1)->text(), "0,0000");
        d.priceEdit(1)->setText("1,4525");
        // "1,23456" has five decimals and is refused with exactly one error, while "1,4525" in the
        // first field is valid.
        d.priceEdit(2)->setText("1,23456");
        d.okButton()->click();
        EXPECT_NE(d.result(), QDialog::Accepted);  // five decimals
        EXPECT_EQ(ui.texts("error").size(), 1);
        // A whole number is stored as 2,00, and a tax rate with one decimal is kept as 7.5.
        d.priceEdit(2)->setText("2");
        d.taxEdit()->setText("7,5");
        d.annualInvoiceBox()->setChecked(true);
        d.okButton()->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    const auto s = consumption::loadSettings(db, MeterKind::Water);
    EXPECT_EQ(s.VPreis[0], Money::fromUnits(14525));
    EXPECT_EQ(s.VPreis[1], eur("2,00"));
    EXPECT_EQ(s.Mehrwertsteuersatz, 7.5);
    EXPECT_TRUE(s.Jahresrechnung);
    {
        // Text entered for electricity leaves the water invoice text empty.
        consumption::TFAbStromAbText d(app, MeterKind::Electricity);
        EXPECT_EQ(d.windowTitle(), "Strom: Rechnungstext (Zwischenabrechnung und entkoppelte Jahresrechnung)");
        d.textEdit()->setPlainText("Zahlbar bis\nEnde März");
        d.okButton()->click();
    }
    EXPECT_EQ(consumption::loadSettings(db, MeterKind::Electricity).Rechnungstext, "Zahlbar bis\nEnde März");
    EXPECT_EQ(consumption::loadSettings(db, MeterKind::Water).Rechnungstext, "");
}

}  // namespace
}  // namespace plvx::test
