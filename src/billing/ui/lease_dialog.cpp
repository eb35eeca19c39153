/*
 * Shows and edits six per-square-metre prices, one line edit each, with the billing currency below
 * them. The constructor builds the edits from kFields and fills them through reload, which reads
 * loadPrices and formats each value with priceText. saveChanges parses every edit with parsePrice,
 * hands the whole set to savePrices and reloads. Typing in any edit calls setChanged.
 */
#include "billing/ui/lease_dialog.h"

#include "billing/billing_year.h"
#include "billing/prices.h"
#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "widgets/display_mode.h"
#include "common/interaction.h"
#include "storage/program_status.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::billing {

namespace {

// Index i ties four things together: the edit's object name (found again by priceEdit), its label
// in the constructor, its value in reload and its target in saveChanges. Those three arrays hold
// six entries each, so adding or moving a field means changing all of them in step.
const QStringList kFields = {"Pachtpreis1", "Pachtpreis2", "Pachtpreis3", "Pachtpreis4", "Wohnpreis", "Grundsteuerpreis"};

}  // namespace

TFAbStammPacht::TFAbStammPacht(AppContext& app, QWidget* parent) : ui::ChangesDialog(app.ui, parent), app_(app) {
    setObjectName(QStringLiteral("TFAbStammPacht"));
    setWindowTitle(QStringLiteral("Stammdaten Gartenpacht"));

    panel_ = new QGroupBox(QStringLiteral("Grundpreis pro qm:"), this);
    panel_->setObjectName(QStringLiteral("Panel"));
    auto* form = new QFormLayout(panel_);
    const QStringList labels = {"Pacht 1", "Pacht 2", "Pacht 3", "Pacht 4", "Wohnnutzungsentgelt",
                                "öffentlich rechtliche Lasten"};
    for (int i = 0; i < kFields.size(); ++i) {
        auto* edit = new QLineEdit(panel_);
        edit->setObjectName(kFields[i]);
        edit->setAlignment(Qt::AlignRight);
        // textEdited fires only on user input, not on the setText calls in reload, so filling the
        // edits does not count as a change.
        connect(edit, &QLineEdit::textEdited, this, [this] { setChanged(); });
        form->addRow(labels[i], edit);
    }
    auto* unit = new QLabel(billingCurrency(app.db) + QStringLiteral(" / qm"), this);

    const ui::ButtonRow buttons = addConfirmRow();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel_);
    layout->addWidget(unit);
    layout->addLayout(buttons.layout);

    reload();
    ui::openInDisplayMode(app.ui, billingDisplayMode(app.db), {panel_});
}

QLineEdit* TFAbStammPacht::priceEdit(const QString& field) const { return findChild<QLineEdit*>(field); }

void TFAbStammPacht::reload() {
    const LeasePrices p = loadPrices(app_.db);
    const double values[] = {p.Pachtpreis[0], p.Pachtpreis[1], p.Pachtpreis[2], p.Pachtpreis[3], p.Wohnpreis,
                             p.Grundsteuerpreis};
    for (int i = 0; i < kFields.size(); ++i) priceEdit(kFields[i])->setText(priceText(values[i]));
}

// Nothing is saved unless all six texts parse. The first bad text, e.g. "abc" in Pacht 2, stops
// the loop with a message and puts the focus on that edit; the partly filled p is dropped.
bool TFAbStammPacht::saveChanges() {
    LeasePrices p;
    double* targets[] = {&p.Pachtpreis[0], &p.Pachtpreis[1], &p.Pachtpreis[2], &p.Pachtpreis[3], &p.Wohnpreis,
                         &p.Grundsteuerpreis};
    for (int i = 0; i < kFields.size(); ++i) {
        QLineEdit* edit = priceEdit(kFields[i]);
        const auto v = parsePrice(edit->text());
        if (!v) {
            app_.ui.error(QStringLiteral("'%1' ist kein gültiger Preis.").arg(edit->text()));
            edit->setFocus(Qt::OtherFocusReason);
            return false;
        }
        *targets[i] = *v;
    }
    // When savePrices fails, the typed texts stay in the edits.
    if (!savePrices(app_, p)) return false;
    reload();  // shows the rounded prices
    return true;
}

}  // namespace plvx::billing
