/*
 * Builds the "Neuer Zähler" dialog and the loss dialog of a meter kind. The new-meter dialog fills
 * its choices from the database once, at construction. On OK it parses the reading, gathers the
 * fields into a NewMeter, asks whether another record follows and passes the meter to createMeter.
 * Only a successful create keeps the new number and the answer and closes the dialog. The loss
 * dialog shows the stored figures of the chosen main meter. Each recompute calls begin on the
 * dialog's transaction before computeLoss; OK confirms the transaction and a rejection cancels it.
 */
#include "consumption/ui/meter_dialogs.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "consumption/consumption_settings.h"
#include "consumption/main_meters.h"
#include "consumption/meters.h"
#include "consumption/ui/dialog_parts.h"
#include "widgets/kit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::consumption {

TFAbWasserZVerNeu::TFAbWasserZVerNeu(AppContext& app, MeterKind kind, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind) {
    setObjectName(QStringLiteral("TFAbWasserZVerNeu"));
    setWindowTitle(kindInfo(kind).dialogPrefix + QStringLiteral("Neuer Zähler"));
    designation_ = plvx::ui::fieldEdit(this, QStringLiteral("ZBez"));
    designation_->setMaxLength(12);
    garden_ = plvx::ui::named(new QComboBox(this), QStringLiteral("GNr"));
    // Only gardens that have no meter of this kind are offered. With index -1 no garden is
    // preselected, so if nothing is picked, save reads currentData of an empty selection.
    for (const auto& g : gardensWithoutMeter(app.db, kind)) garden_->addItem(g.GBez, g.GNr);
    garden_->setCurrentIndex(-1);
    date_ = plvx::ui::named(new plvx::ui::DateEdit(this), QStringLiteral("Ablesedatum"));
    stand_ = plvx::ui::fieldEdit(this, QStringLiteral("Stand"));
    credit_ = plvx::ui::named(new plvx::ui::MoneyEdit(this), QStringLiteral("Guthaben"));
    // The credit starts at a default Money. save also falls back to Money() when the field yields
    // no amount.
    credit_->setMoney(Money());
    priceClass_ = plvx::ui::named(new QComboBox(this), QStringLiteral("VPreis"));
    const KindSettings settings = loadSettings(app.db, kind);
    // Each item carries its class number 1 to 3 as data, and save stores that number in VPreis.
    // For example, the second item shows "2", three spaces and the price text of class 2.
    for (int i = 1; i <= 3; ++i) priceClass_->addItem(QString::number(i) + QStringLiteral("   ") +
                                                          priceClassText(*settings.price(i)), i);
    mainMeter_ = plvx::ui::named(new QComboBox(this), QStringLiteral("HZNr"));
    // The item data is read back with toInt() as HZNr, so the main meter chosen here is stored by
    // its number.
    fillMainMeters(mainMeter_, app.db, kind);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Zählernummer"), designation_);
    form->addRow(QStringLiteral("Garten"), garden_);
    form->addRow(QStringLiteral("Ablesedatum"), date_);
    form->addRow(QStringLiteral("Stand"), stand_);
    form->addRow(QStringLiteral("Guthaben"), credit_);
    form->addRow(kindInfo(kind).unitPriceLabel, priceClass_);
    form->addRow(QStringLiteral("Hauptzähler"), mainMeter_);
    const plvx::ui::ButtonRow row = plvx::ui::addButtonRow(this);
    ok_ = row.ok;
    ok_->setObjectName(QStringLiteral("BitBtnOK"));
    // OK runs save rather than accept. The dialog closes only through the accept at the end of
    // save, so each early return leaves the typed fields in place.
    connect(ok_, &QPushButton::clicked, this, &TFAbWasserZVerNeu::save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row.layout);
}

void TFAbWasserZVerNeu::save() {
    // The credit is checked before the reading. A failed check returns without closing.
    if (!credit_->check(app_.ui)) return;
    bool valid = true;
    // `valid` turns false on text that is not a number. The optional result itself goes into
    // m.reading.
    const auto stand = typedNumber(stand_->text(), &valid);
    if (!valid) {
        app_.ui.error(u'\'' + stand_->text() + QStringLiteral("' ist kein gültiger Zählerstand!"));
        stand_->setFocus();
        return;
    }
    NewMeter m;
    m.designation = designation_->text();
    m.GNr = garden_->currentData().toString();
    m.readingDate = date_->text();
    m.reading = stand;
    m.Guthaben = credit_->money().value_or(Money());
    m.VPreis = priceClass_->currentData().toInt();
    m.HZNr = mainMeter_->currentData().toInt();
    // The question comes with the price class, the last field; either answer saves.
    const bool more = app_.ui.confirmYesNo(kAnotherRecord);
    // createMeter returns the new meter's number as an optional; an empty result means the meter
    // was not created.
    const auto izn = createMeter(app_, kind_, m);
    if (!izn) return;  // the reason was shown; the dialog keeps what was typed
    created_ = *izn;
    // The yes/no answer counts only after a successful create. After a failed create it is
    // dropped, and the next OK asks again.
    next_ = more;
    accept();
}

TFAbWasserAbSchwund::TFAbWasserAbSchwund(AppContext& app, MeterKind kind, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind), tx_(app.db) {
    setObjectName(QStringLiteral("TFAbWasserAbSchwund"));
    setWindowTitle(kindInfo(kind).dialogPrefix + QStringLiteral("Schwundberechnung"));
    const QString unit = loadSettings(app.db, kind).Einheit;
    mainMeter_ = plvx::ui::named(new QComboBox(this), QStringLiteral("HZBez"));
    fillMainMeters(mainMeter_, app.db, kind);
    consumption_ = plvx::ui::fieldEdit(this, QStringLiteral("Hauptverbrauch"));
    sum_ = plvx::ui::named(new QLabel(this), QStringLiteral("Summenverbrauch"));
    count_ = plvx::ui::named(new QLabel(this), QStringLiteral("Anzahl"));
    of_ = plvx::ui::named(new QLabel(this), QStringLiteral("Anzahl_Zaehler"));
    loss_ = plvx::ui::named(new QLabel(this), QStringLiteral("Schwund"));
    recompute_ = new QPushButton(kindInfo(kind).recomputeButton, this);
    recompute_->setObjectName(QStringLiteral("BitBtnBerechnen"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Hauptzähler"), mainMeter_);
    form->addRow(QStringLiteral("Verbrauch Hauptzähler (") + unit + u')', consumption_);
    form->addRow(QStringLiteral("Summe Verbrauch Einzelzähler (") + unit + u')', sum_);
    auto* counts = new QHBoxLayout;
    counts->addWidget(new QLabel(QStringLiteral("Anzahl"), this));
    counts->addWidget(count_);
    counts->addWidget(new QLabel(QStringLiteral("von"), this));
    counts->addWidget(of_);
    counts->addWidget(new QLabel(QStringLiteral("Zählern"), this));
    form->addRow(QStringLiteral("eingegangen"), counts);
    form->addRow(QStringLiteral("Differenz (Schwund) (") + unit + u')', loss_);
    const plvx::ui::ButtonRow row = plvx::ui::addButtonRow(this);
    ok_ = row.ok;
    ok_->setObjectName(QStringLiteral("BitBtnOK"));
    connect(ok_, &QPushButton::clicked, this, [this] {
        tx_.confirm();
        accept();
    });
    // Closing by cancel or the window's close button cancels the transaction, so losses computed
    // in this session are not kept.
    connect(this, &QDialog::rejected, this, [this] { tx_.cancel(); });
    connect(recompute_, &QPushButton::clicked, this, &TFAbWasserAbSchwund::recompute);
    // Switching the main meter shows its stored figures; nothing is recomputed until the button is
    // pressed, or, for electricity, until the consumption field is left.
    connect(mainMeter_, &QComboBox::currentIndexChanged, this,
            [this](int) { show(mainMeter_->currentData().toInt()); });
    // Electricity recomputes as soon as the main meter's consumption is left.
    if (kind == MeterKind::Electricity)
        connect(consumption_, &QLineEdit::editingFinished, this, &TFAbWasserAbSchwund::recompute);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(recompute_);
    layout->addLayout(row.layout);
    // recountMeters runs before the first show reads the main meter's stored figures.
    recountMeters(app.db, kind);
    show(mainMeter_->currentData().toInt());
}

// Shows the figures stored for main meter `ihznr`. An unknown number leaves every label as it was.
void TFAbWasserAbSchwund::show(int ihznr) {
    const auto m = loadMainMeter(app_.db, kind_, ihznr);
    if (!m) return;
    consumption_->setText(numberText(m->Hauptverbrauch));
    sum_->setText(numberText(m->Summenverbrauch));
    // The number of meters found is known only after a computation, so the stored view shows "?".
    count_->setText(QStringLiteral("?"));
    of_->setText(QString::number(m->Anzahl_Zaehler));
    loss_->setText(numberText(m->Schwund));
}

void TFAbWasserAbSchwund::recompute() {
    bool valid = true;
    const auto typed = typedNumber(consumption_->text(), &valid);
    // A bad number returns before the transaction is begun.
    if (!valid) {
        app_.ui.error(QStringLiteral("Bitte einen Verbrauch > 0 eingeben!"));
        consumption_->setFocus();
        return;
    }
    // begin is called on every recompute, so each computation happens inside the dialog's
    // transaction that OK or cancel later ends.
    tx_.begin();
    const auto result = computeLoss(app_, kind_, mainMeter_->currentData().toInt(), typed);
    if (!result) {
        // When computeLoss fails, the labels go back to the stored figures of the main meter
        // instead of keeping a partial result.
        show(mainMeter_->currentData().toInt());
        return;
    }
    // The labels show the computed result, including how many readings were found out of the main
    // meter's meter count.
    sum_->setText(numberText(result->Summenverbrauch));
    count_->setText(QString::number(result->found));
    of_->setText(QString::number(result->meterCount));
    loss_->setText(numberText(result->Schwund));
}

}  // namespace plvx::consumption
