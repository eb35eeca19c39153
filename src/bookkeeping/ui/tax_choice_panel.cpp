/*
 * Builds the tax panel: a combo box of tax keys, each shown by its rate rounded to whole percent
 * (key "0" as a plain "0") and carrying the key as item data, with the "Automatisch" check box
 * beneath. setKind refills the keys and shows the panel only for the kinds "m" and "v". choice and
 * setChoice read and write a TaxChoice. keyChanged runs on every index change and after each
 * refill or set, and keeps the check box off and disabled while no key, or key "0", is current.
 */
#include "bookkeeping/ui/tax_choice_panel.h"

#include "bookkeeping/tax_rates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

namespace plvx::bookkeeping {

TaxChoicePanel::TaxChoicePanel(storage::Database& db, QWidget* parent) : QWidget(parent), db_(db) {
    keys_ = new QComboBox(this);
    keys_->setObjectName(QStringLiteral("Steuerschluessel"));
    automatic_ = new QCheckBox(QStringLiteral("Automatisch"), this);
    automatic_->setObjectName(QStringLiteral("Automatisch"));
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Steuer (Prozent)"), keys_);
    form->addRow(QString(), automatic_);
    connect(keys_, &QComboBox::currentIndexChanged, this, &TaxChoicePanel::keyChanged);
    // Starts with kind "-", so the panel stays hidden and the check box disabled until a caller
    // sets a kind.
    setKind(QStringLiteral("-"));
}

void TaxChoicePanel::setKind(const QString& steuerart) {
    // Index signals are blocked while the list is cleared and refilled; keyChanged is called once
    // at the end instead.
    const QSignalBlocker block(keys_);
    keys_->clear();
    for (const QString& key : ChartOfAccounts::allowedTaxKeys(steuerart)) {
        keys_->addItem(key == QLatin1String("0") ? QStringLiteral("0")
                                                 : QString::number(taxRateOfKey(db_, key), 'f', 0) + QStringLiteral(" %"),
                       key);
    }
    setVisible(steuerart == QLatin1String("m") || steuerart == QLatin1String("v"));
    keyChanged();
}

TaxChoice TaxChoicePanel::choice() const {
    TaxChoice c;
    c.key = keys_->currentData().toString();
    // An empty combo has no item data, so the choice then falls back to key "0".
    if (c.key.isEmpty()) c.key = QStringLiteral("0");
    // Automatic is reported only with a real key, whatever the check box shows.
    c.automatic = automatic_->isChecked() && c.key != QLatin1String("0");
    return c;
}

void TaxChoicePanel::setChoice(const TaxChoice& c) {
    const int i = keys_->findData(c.key);
    // An unknown key selects the first item, so the combo is not left without a selection.
    keys_->setCurrentIndex(i < 0 ? 0 : i);
    automatic_->setChecked(c.automatic);
    // Called again after the check box is set: the index signal ran before it, and c.automatic may
    // have rechecked the box for key "0".
    keyChanged();
}

void TaxChoicePanel::keyChanged() {
    // Without a key there is nothing to take off automatically.
    const bool none = keys_->currentData().toString() == QLatin1String("0") || keys_->currentIndex() < 0;
    if (none) automatic_->setChecked(false);
    automatic_->setEnabled(!none);
}

}  // namespace plvx::bookkeeping
