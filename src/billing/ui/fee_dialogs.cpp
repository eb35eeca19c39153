#include "billing/ui/fee_dialogs.h"

#include "billing/grid_queries.h"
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

using ui::Column;

TFAbJahresVersicherungBeitragStaffel::TFAbJahresVersicherungBeitragStaffel(AppContext& app, int vnr, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TFAbJahresVersicherungBeitragStaffel"));
    setWindowTitle(QStringLiteral("Staffelbeitrag"));
    model_ = new ui::QueryModel(app.db, insuranceStepsQuery(),
                                {vnr},
                                {{QStringLiteral("SNr"), QStringLiteral("Nr."), Column::Kind::Integer},
                                 {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")},
                                 {QStringLiteral("Betrag"), QStringLiteral("Beitrag"), Column::Kind::Money}},
                                this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridStaffel"));
    auto row = ui::addButtonRow(this);
    connect(row.ok, &QPushButton::clicked, this, [this] {
        if (chosenStep()) accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(row.layout);
    ui::selectRow(view_, 0);
}

int TFAbJahresVersicherungBeitragStaffel::chosenStep() const {
    const int row = ui::currentRow(view_);
    return row >= 0 ? model_->rowAt(row).toInt(QStringLiteral("ENr")) : 0;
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
    auto* ok = ui::makeButton(this, QStringLiteral("OK"), QStringLiteral("BitBtnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TFAbJahresVersicherungBeitragInd::confirm);
    auto* form = new QFormLayout;
    form->addRow(insuranceLabel);
    form->addRow(personLabel);
    form->addRow(QStringLiteral("Beitrag (") + billingCurrency(app.db) + u')', fee_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

std::optional<Money> TFAbJahresVersicherungBeitragInd::fee() const { return fee_->money(); }

void TFAbJahresVersicherungBeitragInd::confirm() {
    if (!fee_->check(app_.ui)) return;
    if (!checkIndividualFee(fee(), app_.ui)) {
        fee_->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

std::optional<Money> askIndividualFeeDialog(AppContext& app, QWidget* parent, const ui::DialogRunner& runner,
                                            const QString& insurance, const QString& person) {
    TFAbJahresVersicherungBeitragInd dialog(app, insurance, person, parent);
    if (ui::runDialog(runner, dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.fee();
}

}  // namespace plvx::billing
