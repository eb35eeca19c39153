/*
 * Four small dialogs built on MeterFormDialog for meter izn of a kind. Each fills its fields from
 * the stored meter and writes one aspect in save(): the meter's main meter, its price class, its
 * credit, or its two free invoice items.
 */
#include "consumption/ui/meter_adjust_dialogs.h"

#include "common/interaction.h"
#include "consumption/consumption_settings.h"
#include "consumption/meters.h"
#include "storage/row_writer.h"
#include "widgets/kit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace plvx::consumption {

namespace {

// When loadMeter finds no meter, a default MeterData fills the fields.
MeterData meterOf(AppContext& app, MeterKind kind, int izn) { return loadMeter(app.db, kind, izn).value_or(MeterData{}); }

}  // namespace

TFAbWasserZVHZZu::TFAbWasserZVHZZu(AppContext& app, MeterKind kind, int izn, QWidget* parent)
    : MeterFormDialog(QStringLiteral("TFAbWasserZVHZZu"), kindInfo(kind).settlementPrefix, app, kind, izn, parent) {
    choice_ = plvx::ui::named(new QComboBox(this), QStringLiteral("HZNr"));
    fillMainMeters(choice_, app.db, kind);
    // findData returns -1 when the meter's HZNr is not among the main meters. No entry is then
    // chosen, and save() changes nothing.
    choice_->setCurrentIndex(choice_->findData(meterOf(app, kind, izn).HZNr));
    form()->addRow(QStringLiteral("Hauptzähler"), choice_);
}

bool TFAbWasserZVHZZu::save() {
    if (choice_->currentIndex() < 0) return true;  // nothing chosen, nothing changed
    return assignMainMeter(app_, kind_, izn_, choice_->currentData().toInt());
}

TFAbWasserZVPreis::TFAbWasserZVPreis(AppContext& app, MeterKind kind, int izn, QWidget* parent)
    : MeterFormDialog(QStringLiteral("TFAbWasserZVPreis"), kindInfo(kind).settlementPrefix, app, kind, izn, parent) {
    choice_ = plvx::ui::named(new QComboBox(this), QStringLiteral("VPreis"));
    const KindSettings settings = loadSettings(app.db, kind);
    // The combo lists price classes 1 to 3 in order, so combo index = class - 1; settings.price(i)
    // is dereferenced for each of them.
    for (int i = 1; i <= 3; ++i) choice_->addItem(priceClassText(*settings.price(i)));
    // Example: VPreis 2 selects the second entry, index 1.
    choice_->setCurrentIndex(meterOf(app, kind, izn).VPreis - 1);
    form()->addRow(kindInfo(kind).priceClassLabel, choice_);
}

bool TFAbWasserZVPreis::save() {
    if (choice_->currentIndex() < 0) return true;
    // Adding 1 turns the combo index back into the class number, e.g. index 0 becomes class 1.
    return setPriceClass(app_, kind_, izn_, choice_->currentIndex() + 1);
}

TFAbWasserZGut::TFAbWasserZGut(AppContext& app, MeterKind kind, int izn, QWidget* parent)
    : MeterFormDialog(QStringLiteral("TFAbWasserZGut"), kindInfo(kind).settlementPrefix, app, kind, izn, parent) {
    credit_ = plvx::ui::named(new plvx::ui::MoneyEdit(this), QStringLiteral("Guthaben"));
    credit_->setMoney(meterOf(app, kind, izn).Guthaben);
    form()->addRow(QStringLiteral("Guthaben"), credit_);
    credit_->setFocus();
}

bool TFAbWasserZGut::save() {
    if (!credit_->check(app_.ui)) return false;
    const auto credit = credit_->money();
    // Unlike the other money fields, an empty credit is refused instead of taken as 0.
    if (!credit) {
        app_.ui.error(QStringLiteral("Bitte einen Wert eingeben!"));
        credit_->setFocus();
        return false;
    }
    // Electricity goes on meter by meter while the user says yes.
    const bool more = kind_ == MeterKind::Electricity && app_.ui.confirmYesNo(kAnotherRecord);
    if (!setCredit(app_, kind_, izn_, *credit)) return false;
    // The question is asked before the write, but next_ is set only after setCredit succeeds, so a
    // refused credit never moves on to the next meter.
    next_ = more;
    return true;
}

TFAbWasserZFRP::TFAbWasserZFRP(AppContext& app, MeterKind kind, int izn, QWidget* parent)
    : MeterFormDialog(QStringLiteral("TFAbWasserZFRP"),
                      kindInfo(kind).settlementPrefix + QStringLiteral(": Freie Rechnungsposten"), app, kind, izn, parent) {
    const MeterData m = meterOf(app, kind, izn);
    text1_ = plvx::ui::fieldEdit(this, QStringLiteral("TextInd1"));
    amount1_ = plvx::ui::named(new plvx::ui::MoneyEdit(this), QStringLiteral("BetragInd1"));
    text2_ = plvx::ui::fieldEdit(this, QStringLiteral("TextInd2"));
    amount2_ = plvx::ui::named(new plvx::ui::MoneyEdit(this), QStringLiteral("BetragInd2"));
    const storage::TableDef& table = storage::tableDef(kindInfo(kind).meterTable);
    // Each text field gets the width of its column in the kind's meter table, found through the
    // edit's object name.
    for (QLineEdit* e : {text1_, text2_}) e->setMaxLength(table.field(e->objectName())->width);
    text1_->setText(m.TextInd1);
    amount1_->setMoney(m.BetragInd1);
    text2_->setText(m.TextInd2);
    amount2_->setMoney(m.BetragInd2);
    form()->addRow(QStringLiteral("Rechnungstext 1"), text1_);
    form()->addRow(QStringLiteral("Betrag 1"), amount1_);
    form()->addRow(QStringLiteral("Rechnungstext 2"), text2_);
    form()->addRow(QStringLiteral("Betrag 2"), amount2_);
}

bool TFAbWasserZFRP::save() {
    if (!amount1_->check(app_.ui) || !amount2_->check(app_.ui)) return false;
    // Empty amounts are stored as zero.
    const Money a1 = amount1_->money().value_or(Money());
    const Money a2 = amount2_->money().value_or(Money());
    if (setFreeItems(app_, kind_, izn_, text1_->text(), a1, text2_->text(), a2)) return true;
    // The text that the amount lacks gets the focus.
    (!a1.isZero() && text1_->text().trimmed().isEmpty() ? text1_ : text2_)->setFocus();
    return false;
}

}  // namespace plvx::consumption
