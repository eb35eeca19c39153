/*
 * Edits the fee of one insurance. TFAbStammVersicherungBeitrag shows either the uniform amount
 * with OK or the step grid, chosen by the insurance's Beitragsart, and
 * TFAbStammVersicherungStaffel asks for one step's name and amount. Each step button writes its
 * change at once through the billing functions, opening the step dialog through runStep_ for add
 * and change. It then refreshes the grid, keeping the affected step selected. The uniform amount
 * is written only by OK.
 */
#include "billing/ui/rate_dialogs.h"

#include "billing/ui/step_grid.h"
#include "widgets/kit.h"
#include "billing/billing_year.h"
#include "billing/insurance_rates.h"
#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "billing/yearly_items.h"
#include "common/interaction.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

TFAbStammVersicherungBeitrag::TFAbStammVersicherungBeitrag(AppContext& app, int vnr, QWidget* parent)
    : QDialog(parent), app_(app), vnr_(vnr) {
    setObjectName(QStringLiteral("TFAbStammVersicherungBeitrag"));
    setWindowTitle(QStringLiteral("Stammdaten Versicherungsbeitrag"));
    // Without a matching insurance the title is empty, the amount unset and the kind empty, so
    // both panels and OK stay hidden.
    const auto insurance = itemByNr(app.db, ItemKind::Insurance, vnr);
    const QString kind = insurance ? insurance->Beitragsart : QString();
    const QString unit = billingCurrency(app.db);

    auto* title = new QLabel(insurance ? insurance->Bezeichnung : QString(), this);
    title->setObjectName(QStringLiteral("LabelVersicherung"));

    uniform_ = new QGroupBox(QStringLiteral("einheitlicher Beitrag"), this);
    auto* uniformForm = new QFormLayout(uniform_);
    fee_ = new ui::MoneyEdit(uniform_);
    fee_->setObjectName(QStringLiteral("Beitrag"));
    if (insurance) fee_->setMoney(insurance->Betrag);
    uniformForm->addRow(QStringLiteral("Beitrag (") + unit + u')', fee_);

    steps_ = new QGroupBox(QStringLiteral("Staffelbeiträge"), this);
    // Runs before insuranceStepGrid builds the model, so the grid reads the steps as they are
    // after this call.
    renumberSteps(app, vnr);
    std::tie(model_, view_) = insuranceStepGrid(app, vnr, steps_);
    auto* add = ui::makeButton(steps_, QStringLiteral("Anlegen"), QStringLiteral("butAnlegen"));
    auto* change = ui::makeButton(steps_, QStringLiteral("Ändern"), QStringLiteral("butAendern"));
    auto* remove = ui::makeButton(steps_, QStringLiteral("Löschen"), QStringLiteral("butLoeschen"));
    auto* up = ui::makeButton(steps_, QStringLiteral("▲"), QStringLiteral("butHoch"));
    auto* down = ui::makeButton(steps_, QStringLiteral("▼"), QStringLiteral("butRunter"));
    connect(add, &QPushButton::clicked, this, &TFAbStammVersicherungBeitrag::addStep);
    connect(change, &QPushButton::clicked, this, &TFAbStammVersicherungBeitrag::changeStep);
    connect(remove, &QPushButton::clicked, this, &TFAbStammVersicherungBeitrag::deleteStep);
    connect(up, &QPushButton::clicked, this, [this] { moveStep(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveStep(+1); });
    auto* stepButtons = new QHBoxLayout;
    for (QPushButton* b : {add, change, remove, up, down}) stepButtons->addWidget(b);
    auto* stepLayout = new QVBoxLayout(steps_);
    stepLayout->addWidget(view_);
    stepLayout->addLayout(stepButtons);

    // OK goes to confirmUniform, which accepts only after a successful write; Exit rejects.
    const ui::ButtonRow buttons = ui::footButtons(this, {}, QStringLiteral("OK"), QStringLiteral("Exit"));
    ok_ = buttons.ok;
    connect(ok_, &QPushButton::clicked, this, &TFAbStammVersicherungBeitrag::confirmUniform);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(uniform_);
    layout->addWidget(steps_);
    layout->addLayout(buttons.layout);
    // OK is shown only for uniform insurances. For graduated ones each step action is already
    // written, so Exit is the only way to close.
    uniform_->setVisible(kind == kFeeUniform);
    ok_->setVisible(kind == kFeeUniform);
    steps_->setVisible(kind == kFeeGraduated);
    ui::selectRow(view_, 0);
}

// If fee_->check rejects the text, the dialog stays open. An empty amount is written as Money(),
// and the dialog also stays open when setUniformRate fails.
void TFAbStammVersicherungBeitrag::confirmUniform() {
    if (!fee_->check(app_.ui)) return;
    if (setUniformRate(app_, vnr_, fee_->money().value_or(Money()))) accept();
}

int TFAbStammVersicherungBeitrag::currentStep() const {
    return ui::currentKeyInt(view_, *model_, QStringLiteral("ENr"));
}

// Re-queries and then reselects by ENr, so a step stays selected after a move.
void TFAbStammVersicherungBeitrag::refresh(int enr) {
    model_->refresh();
    ui::selectKey(view_, *model_, QStringLiteral("ENr"), enr);
}

// Opens the step dialog with no name and no amount. The billing:: prefix is needed because the
// member addStep hides the free function. The returned ENr of the new step is then selected.
void TFAbStammVersicherungBeitrag::addStep() {
    TFAbStammVersicherungStaffel step(app_, QString(), std::nullopt, this);
    if (ui::runDialog(runStep_, step) != QDialog::Accepted) return;
    if (const auto enr = billing::addStep(app_, vnr_, step.name(), step.fee())) refresh(*enr);
}

// Prefills the dialog with the current step; without a current step the dialog does not open.
void TFAbStammVersicherungBeitrag::changeStep() {
    const auto current = stepByEnr(app_.db, currentStep());
    if (!current) return;
    TFAbStammVersicherungStaffel step(app_, current->Bezeichnung, current->Betrag, this);
    if (ui::runDialog(runStep_, step) != QDialog::Accepted) return;
    if (editStep(app_, current->ENr, step.name(), step.fee())) refresh(current->ENr);
}

void TFAbStammVersicherungBeitrag::deleteStep() {
    const int enr = currentStep();
    // ENr 0 means there is no current step. After a delete, refresh is given 0.
    if (enr && billing::deleteStep(app_, enr)) refresh(0);
}

void TFAbStammVersicherungBeitrag::moveStep(int direction) {
    const int enr = currentStep();
    // direction -1 moves the step up and +1 moves it down; the step stays selected under its ENr.
    if (enr && billing::moveStep(app_, enr, direction)) refresh(enr);
}

TFAbStammVersicherungStaffel::TFAbStammVersicherungStaffel(AppContext& app, const QString& name,
                                                           std::optional<Money> fee, QWidget* parent)
    : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFAbStammVersicherungStaffel"));
    setWindowTitle(QStringLiteral("Beitragssatz gestaffelt"));
    name_ = new QLineEdit(name, this);
    name_->setObjectName(QStringLiteral("Bezeichnung"));
    // Names longer than 15 characters cannot be typed.
    name_->setMaxLength(15);
    fee_ = new ui::MoneyEdit(this);
    fee_->setObjectName(QStringLiteral("Betrag"));
    fee_->setMoney(fee);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Bezeichnung"), name_);
    form->addRow(QStringLiteral("Beitrag (") + billingCurrency(app.db) + u')', fee_);
    auto row = ui::addButtonRow(this);
    connect(row.ok, &QPushButton::clicked, this, &TFAbStammVersicherungStaffel::confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row.layout);
}

// The name is trimmed, so "  Kind " becomes "Kind" for both the check and the stored name.
QString TFAbStammVersicherungStaffel::name() const { return name_->text().trimmed(); }
// With no amount, the fee is Money().
Money TFAbStammVersicherungStaffel::fee() const { return fee_->money().value_or(Money()); }

// Checks the name, then the amount text, then the amount value. The first failure keeps the dialog
// open with the focus on its field, except the text check, which sets no focus here.
void TFAbStammVersicherungStaffel::confirm() {
    if (!checkStepName(name(), app_.ui)) {
        name_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!fee_->check(app_.ui)) return;
    if (!checkStepFee(fee(), app_.ui)) {
        fee_->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

}  // namespace plvx::billing
