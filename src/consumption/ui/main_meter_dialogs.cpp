/*
 * Edits a kind's main meters inside one dialog transaction: the designations on the left, the
 * selected meter's terms in a form, and action buttons at the side. showRow loads a row into the
 * fields and clears dirty_, and user edits set it again. post() writes the shown terms before a
 * row change, "Neu", the overview or OK, and it blocks the step when a value is invalid or storage
 * refuses. reload re-reads the list from the database and selects a meter by IHZNr. The second
 * class creates one main meter and hands back its IHZNr through created().
 */
#include "consumption/ui/main_meter_dialogs.h"

#include "common/interaction.h"
#include "consumption/consumption_settings.h"
#include "consumption/ui/dialog_parts.h"
#include "reports/ui/protocol_preview.h"
#include "widgets/kit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::consumption {

TFAbWasserZVerHWW::TFAbWasserZVerHWW(AppContext& app, MeterKind kind, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind), tx_(app.db) {
    const KindInfo& k = kindInfo(kind);
    setObjectName(QStringLiteral("TFAbWasserZVerHWW"));
    setWindowTitle(k.mainMetersCaption);
    list_ = plvx::ui::named(new QListWidget(this), QStringLiteral("HZBez"));
    basicFee_ = plvx::ui::named(new plvx::ui::MoneyEdit(this), QStringLiteral("Grundpreis"));
    lossCharge_ = plvx::ui::named(new plvx::ui::MoneyEdit(this), QStringLiteral("SchwundPauschale"));
    lossChargeLabel_ = new QLabel(QStringLiteral("Schwundpauschale"), this);
    percentBox_ = new QCheckBox(QStringLiteral("Vorauszahlung in Prozent"), this);
    percent_ = plvx::ui::fieldEdit(this, QStringLiteral("VorausProzent"));
    flatBox_ = new QCheckBox(QStringLiteral("Vorauszahlungspauschale"), this);
    flat_ = plvx::ui::named(new plvx::ui::MoneyEdit(this), QStringLiteral("VorausPauschale"));
    // The flat loss charge only matters to the method that charges it.
    const bool flatLoss = loadSettings(app.db, kind).Abrechnungsverfahren == kMethodFlatLoss;
    lossChargeLabel_->setVisible(flatLoss);
    lossCharge_->setVisible(flatLoss);

    auto* form = new QFormLayout;
    form->addRow(k.basicFeeLabel, basicFee_);
    form->addRow(lossChargeLabel_, lossCharge_);
    form->addRow(percentBox_, percent_);
    form->addRow(flatBox_, flat_);

    auto* side = new QVBoxLayout;
    // The third button's caption is the kind's meterWord, so buttons_ is keyed by that text and
    // button() finds it by the same caption.
    for (const QString& c : {QStringLiteral("Neu"), QStringLiteral("Löschen"), k.meterWord}) {
        auto* b = plvx::ui::makeButton(this, c);
        buttons_.insert(c, b);
        side->addWidget(b);
    }
    side->addStretch(1);
    const plvx::ui::ButtonRow row = plvx::ui::addButtonRow(this);
    buttons_.insert(QStringLiteral("OK"), row.ok);
    buttons_.insert(QStringLiteral("Abbrechen"), row.cancel);

    auto* columns = new QHBoxLayout;
    columns->addWidget(list_, 1);
    columns->addLayout(form, 2);
    columns->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(row.layout);

    // Only textEdited marks a change, so the setMoney and setText calls in showRow never set
    // dirty_.
    for (QLineEdit* e : {static_cast<QLineEdit*>(basicFee_), static_cast<QLineEdit*>(lossCharge_), percent_,
                         static_cast<QLineEdit*>(flat_)})
        connect(e, &QLineEdit::textEdited, this, [this] { dirty_ = true; });
    connect(percentBox_, &QCheckBox::clicked, this, [this](bool on) { advanceRuleChanged(percentBox_, on); });
    connect(flatBox_, &QCheckBox::clicked, this, [this](bool on) { advanceRuleChanged(flatBox_, on); });
    // Comparing with row_ ignores repeats of the current row. If post() fails, the list goes back
    // to row_ under a signal blocker so this handler is not entered again.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int next) {
        if (next == row_) return;
        if (!post()) {
            const QSignalBlocker block(list_);
            list_->setCurrentRow(row_);
            return;
        }
        showRow(next);
    });
    // Pending edits are posted and confirmed before the new-meter dialog runs. Afterwards the new
    // meter is selected, or the previous one when none was made (created() is 0).
    connect(buttons_.value(QStringLiteral("Neu")), &QPushButton::clicked, this, [this] {
        if (!post()) return;
        tx_.confirm();
        TFAbWasserHZNeu dialog(app_, kind_, this);
        (void)plvx::ui::runDialog(runner, dialog);
        reload(dialog.created() ? dialog.created() : current());
    });
    connect(buttons_.value(QStringLiteral("Löschen")), &QPushButton::clicked, this, [this] {
        if (!current() || !post()) return;
        // After a successful delete, reload(0) shows the first remaining main meter.
        tx_.begin();
        if (deleteMainMeter(app_, kind_, current())) reload(0);
    });
    connect(buttons_.value(k.meterWord), &QPushButton::clicked, this, [this] {
        // The overview asks first; cancelling or a failed post() stops it before anything is
        // written or shown.
        if (!current() || !app_.ui.confirmOkCancel(QStringLiteral("Änderungen vorher sichern?")) || !post()) return;
        tx_.confirm();
        writeMainMeterOverview(app_, kind_, current());
        showProtocol();
    });
    connect(row.ok, &QPushButton::clicked, this, [this] {
        if (!post()) return;
        tx_.confirm();
        accept();
    });
    // Any rejection, whether by "Abbrechen" or by closing the window, undoes the changes of the
    // transaction.
    connect(this, &QDialog::rejected, this, [this] { tx_.cancel(); });
    showProtocol = [this] { reports::ui::previewProtocol(this, app_); };
    // The dialog opens on the first main meter, or on empty, disabled fields when there is none.
    reload(0);
}

int TFAbWasserZVerHWW::current() const {
    // Any row_ out of range, including -1 for an empty list, gives 0, which the buttons treat as
    // "no meter".
    return row_ >= 0 && row_ < int(meters_.size()) ? meters_[size_t(row_)].IHZNr : 0;
}

void TFAbWasserZVerHWW::reload(int select) {
    meters_ = listMainMeters(app_.db, kind_);
    // The blocker keeps clear() and setCurrentRow from firing currentRowChanged, which would run
    // post() while the list is being rebuilt.
    const QSignalBlocker block(list_);
    list_->clear();
    // Example: reload(0) or an unknown IHZNr selects row 0; an empty list gives -1.
    int row = meters_.empty() ? -1 : 0;
    for (int i = 0; i < int(meters_.size()); ++i) {
        list_->addItem(meters_[size_t(i)].HZBez);
        if (meters_[size_t(i)].IHZNr == select) row = i;
    }
    list_->setCurrentRow(row);
    showRow(row);
}

void TFAbWasserZVerHWW::showRow(int row) {
    row_ = row;
    dirty_ = false;
    // Without a valid row, every field is blanked and disabled, so nothing can be edited.
    const bool any = row >= 0 && row < int(meters_.size());
    const MainMeterTerms t = any ? termsOf(meters_[size_t(row)]) : MainMeterTerms{};
    basicFee_->setMoney(any ? std::optional<Money>(t.Grundpreis) : std::nullopt);
    lossCharge_->setMoney(any ? std::optional<Money>(t.SchwundPauschale) : std::nullopt);
    percent_->setText(any ? numberText(t.VorausProzent) : QString());
    flat_->setMoney(any ? std::optional<Money>(t.VorausPauschale) : std::nullopt);
    percentBox_->setChecked(any && t.advance == AdvanceRule::Percent);
    flatBox_->setChecked(any && t.advance == AdvanceRule::Flat);
    for (QWidget* w : std::initializer_list<QWidget*>{basicFee_, lossCharge_, percent_, flat_, percentBox_, flatBox_})
        w->setEnabled(any);
}

void TFAbWasserZVerHWW::advanceRuleChanged(QCheckBox* ticked, bool on) {
    // The two boxes are exclusive: ticking one unticks the other, unticking one ticks the other.
    QCheckBox* other = ticked == percentBox_ ? flatBox_ : percentBox_;
    other->setChecked(!on);
    // The focus goes to the edit of whichever box is now ticked: unticking the percent box focuses
    // the flat field.
    QCheckBox* chosen = on ? ticked : other;
    (chosen == percentBox_ ? static_cast<QWidget*>(percent_) : flat_)->setFocus();
    dirty_ = true;
}

bool TFAbWasserZVerHWW::post() {
    // When nothing was changed or no meter is shown, there is nothing to write, so moving on is
    // allowed.
    if (!dirty_ || !current()) return true;
    for (plvx::ui::MoneyEdit* e : {basicFee_, lossCharge_, flat_})
        if (!e->check(app_.ui)) {
            e->setFocus();
            return false;
        }
    // The percent is a plain number field, and an empty one counts as 0.
    double percent = 0;
    if (!numberOfField(percent_, app_.ui, &percent)) return false;
    MainMeterTerms t;
    t.Grundpreis = basicFee_->money().value_or(Money());
    t.SchwundPauschale = lossCharge_->money().value_or(Money());
    // If neither box is ticked, the rule is stored as Flat.
    t.advance = percentBox_->isChecked() ? AdvanceRule::Percent : AdvanceRule::Flat;
    t.VorausProzent = percent;
    t.VorausPauschale = flat_->money().value_or(Money());
    tx_.begin();
    if (!setMainMeterTerms(app_, kind_, current(), t)) {
        (t.advance == AdvanceRule::Percent && t.VorausProzent == 0 ? percent_ : static_cast<QWidget*>(basicFee_))->setFocus();
        return false;
    }
    // Re-reading makes meters_ hold the stored terms; showRow then shows them and clears dirty_.
    meters_ = listMainMeters(app_.db, kind_);
    showRow(row_);
    return true;
}

TFAbWasserHZNeu::TFAbWasserHZNeu(AppContext& app, MeterKind kind, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind) {
    setObjectName(QStringLiteral("TFAbWasserHZNeu"));
    setWindowTitle(kindInfo(kind).dialogPrefix + QStringLiteral("Neuer Hauptzähler"));
    designation_ = plvx::ui::fieldEdit(this, QStringLiteral("HZBez"));
    // The designation is limited to 12 characters.
    designation_->setMaxLength(12);
    basicFee_ = plvx::ui::named(new plvx::ui::MoneyEdit(this), QStringLiteral("Grundpreis"));
    basicFee_->setMoney(Money());
    // A negative basic fee becomes 0 as soon as the field is left.
    connect(basicFee_, &QLineEdit::editingFinished, this, [this] {
        const auto fee = basicFee_->money();
        if (fee && fee->isNegative()) {
            basicFee_->setMoney(Money());
            app_.ui.information(QStringLiteral("Der Grundpreis kann nicht negativ sein."));
        }
    });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Zählernummer"), designation_);
    form->addRow(QStringLiteral("Grundpreis"), basicFee_);
    const plvx::ui::ButtonRow row = plvx::ui::addButtonRow(this);
    ok_ = row.ok;
    connect(ok_, &QPushButton::clicked, this, [this] {
        // An invalid fee or a refused createMainMeter leaves created_ at 0 and the dialog open.
        if (!basicFee_->check(app_.ui)) return;
        const auto ihznr = createMainMeter(app_, kind_, designation_->text(), basicFee_->money().value_or(Money()));
        if (!ihznr) return;  // the reason was shown; what was typed stays
        created_ = *ihznr;
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row.layout);
}

}  // namespace plvx::consumption
