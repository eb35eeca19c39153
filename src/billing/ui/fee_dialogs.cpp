/*
 * Provides the two follow-up questions of an insurance assignment: choosing one step of an
 * insurance from a grid, and entering an individual fee. Both dialogs accept only after their own
 * check passes. askIndividualFeeDialog wraps the fee dialog for callers that run dialogs through a
 * DialogRunner.
 */
#include "billing/ui/fee_dialogs.h"

#include "billing/ui/step_grid.h"
#include "widgets/kit.h"
#include "billing/assignments.h"
#include "billing/billing_year.h"
#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "common/interaction.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

TFAbJahresVersicherungBeitragStaffel::TFAbJahresVersicherungBeitragStaffel(AppContext& app, int vnr, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TFAbJahresVersicherungBeitragStaffel"));
    setWindowTitle(QStringLiteral("Staffelbeitrag"));
    // The shared step-grid helper builds both the model and the view; chosenStep reads the current
    // row's "ENr" from them.
    std::tie(model_, view_) = insuranceStepGrid(app, vnr, this);
    auto row = ui::addButtonRow(this);
    connect(row.ok, &QPushButton::clicked, this, [this] {
        // OK does nothing while no step is current (chosenStep gives 0), as with an insurance that
        // has no steps.
        if (chosenStep()) accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(row.layout);
    ui::selectRow(view_, 0);
}

int TFAbJahresVersicherungBeitragStaffel::chosenStep() const {
    return ui::currentKeyInt(view_, *model_, QStringLiteral("ENr"));
}

TFAbJahresVersicherungBeitragInd::TFAbJahresVersicherungBeitragInd(AppContext& app, const QString& insurance,
                                                                   const QString& person, QWidget* parent)
    : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFAbJahresVersicherungBeitragInd"));
    setWindowTitle(QStringLiteral("Individualbeitrag"));
    auto* insuranceLabel = new QLabel(insurance, this);
    insuranceLabel->setObjectName(QStringLiteral("LabelVersicherung"));
    auto* personLabel = new QLabel(person, this);
    personLabel->setObjectName(QStringLiteral("LabelPerson"));
    fee_ = new ui::MoneyEdit(this);
    fee_->setObjectName(QStringLiteral("Betrag"));
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    connect(buttons.ok, &QPushButton::clicked, this, &TFAbJahresVersicherungBeitragInd::confirm);
    auto* form = new QFormLayout;
    form->addRow(insuranceLabel);
    form->addRow(personLabel);
    form->addRow(QStringLiteral("Beitrag (") + billingCurrency(app.db) + u')', fee_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
}

std::optional<Money> TFAbJahresVersicherungBeitragInd::fee() const { return fee_->money(); }

void TFAbJahresVersicherungBeitragInd::confirm() {
    // Two checks run in order: first the field's own money check, then the individual-fee rule on
    // the parsed value. Only the second needs focus put back, for the first is handled by check
    // itself.
    if (!fee_->check(app_.ui)) return;
    if (!checkIndividualFee(fee(), app_.ui)) {
        fee_->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

std::optional<Money> askIndividualFeeDialog(AppContext& app, QWidget* parent, const ui::DialogRunner& runner,
                                            const QString& insurance, const QString& person) {
    // The dialog lives on the stack, so its fee is read after the runner returns and before it is
    // destroyed.
    TFAbJahresVersicherungBeitragInd dialog(app, insurance, person, parent);
    // Anything other than Accepted, including a closed window, yields no fee, so the caller does
    // not make the assignment.
    if (ui::runDialog(runner, dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.fee();
}

}  // namespace plvx::billing
