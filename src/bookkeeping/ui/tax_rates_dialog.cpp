/*
 * Shows the two VAT rates read by currentTaxRates in two-digit edits and writes them back through
 * saveTaxRates when OK is pressed. The dialog closes only when saving succeeds; otherwise it stays
 * open and keeps the entered values.
 */
#include "bookkeeping/ui/tax_rates_dialog.h"

#include "widgets/button_row.h"
#include "bookkeeping/tax_rates.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

TFSteuersaetze::TFSteuersaetze(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFSteuersaetze"));
    setWindowTitle(QStringLiteral("Buchhaltung: Steuersätze"));
    const TaxRateTexts rates = currentTaxRates(app_.db);
    auto rateEdit = [this](const QString& name, const QString& value) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        // At most two digits, a blank as placeholder.
        e->setInputMask(QStringLiteral("00; "));
        e->setText(value);
        // Wide enough for about four digit characters, plus a margin for the frame.
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
        return e;
    };
    rate1_ = rateEdit(QStringLiteral("edSteuersatz1"), rates.rate1);
    rate2_ = rateEdit(QStringLiteral("edSteuersatz2"), rates.rate2);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Steuersatz 1:"), rate1_);
    form->addRow(QStringLiteral("Steuersatz 2: "), rate2_);
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    ok_ = buttons.ok;
    // OK goes through the overridden accept, so the rates are saved before the dialog can close.
    connect(ok_, &QPushButton::clicked, this, &TFSteuersaetze::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
}

void TFSteuersaetze::accept() {
    // When saveTaxRates returns false the dialog stays open, and the typed texts stay in place for
    // correction.
    if (saveTaxRates(app_, rate1_->text(), rate2_->text())) QDialog::accept();
}

}  // namespace plvx::bookkeeping
