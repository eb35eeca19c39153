/*
 * Builds the trial-balance dialog: a date edit preset to today, plus the buttons OK, Einrichten
 * and Exit. OK and Einrichten both call run. run checks the date with trialBalanceDate, writes the
 * normalised date back, computes the list and passes its report to the output, either as a preview
 * or to the printer. Exit rejects the dialog.
 */
#include "bookkeeping/ui/trial_balance_window.h"

#include "bookkeeping/trial_balance.h"
#include "common/clock.h"
#include "common/dates.h"
#include "widgets/button_row.h"
#include "widgets/field_edits.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

TFBuchSummenSalden::TFBuchSummenSalden(AppContext& app, QWidget* parent)
    : QDialog(parent), output(defaultEvaluationOutput(this, app)), app_(app) {
    setObjectName(QStringLiteral("TFBuchSummenSalden"));
    setWindowTitle(QStringLiteral("Summen- und Saldenliste"));
    date_ = ui::named(new ui::DateEdit(this), QStringLiteral("edDatum"));
    date_->setDateText(formatDate(app.clock.today()));
    ok_ = ui::makeButton(this, QStringLiteral("OK"), QStringLiteral("btnOK"));
    setup_ = ui::makeButton(this, QStringLiteral("Einrichten"), QStringLiteral("btnEinrichten"));
    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("btnExit"));
    connect(ok_, &QPushButton::clicked, this, [this] { run(false); });
    connect(setup_, &QPushButton::clicked, this, [this] { run(true); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Stichtag"), date_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok_);
    buttons->addWidget(setup_);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void TFBuchSummenSalden::run(bool toPrinter) {
    const auto date = trialBalanceDate(app_, date_->text());
    // trialBalanceDate returns no value for an unusable date, and nothing else happens then.
    if (!date) return;
    // The date is written back as formatted, so the edit shows the date the list is actually
    // computed for.
    date_->setDateText(formatDate(*date));
    TrialBalance list(app_);
    // If create fails, nothing is shown or printed.
    if (!list.create(*date)) return;
    if (toPrinter)
        output.sendToPrinter(list.report());
    else
        output.showPreview(list.report());
}

}  // namespace plvx::bookkeeping
