/*
 * Lists the special functions that member pnr can still be given, through a query that takes pnr
 * as its parameter, and assigns the chosen one. OK starts enabled only when the query found rows.
 * A click assigns the current row's Nr, and the dialog closes only when assignFunction succeeds.
 */
#include "masterdata/ui/function_dialog.h"

#include "widgets/kit.h"
#include "masterdata/relations.h"
#include "widgets/grid_rows.h"

#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::masterdata {

TFStammMitgliedFunktion::TFStammMitgliedFunktion(AppContext& app, int pnr, QWidget* parent)
    : QDialog(parent), app_(app), pnr_(pnr) {
    setObjectName(QStringLiteral("TFStammMitgliedFunktion"));
    setWindowTitle(QStringLiteral("Sonderfunktion"));
    model_ = new ui::QueryModel(app.db, availableFunctionQuery(), {pnr},
                                {{QStringLiteral("Bezeichnung"), QStringLiteral("Sonderfunktion")}}, this);
    view_ = ui::choiceGrid(this, model_, QStringLiteral("DBGridFunktion"));
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    buttons.ok->setEnabled(model_->rowCount() > 0);
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        const int row = ui::currentRow(view_);
        // With no current row, or when the assignment fails, the dialog stays open so the user can
        // choose again or cancel.
        if (row >= 0 && assignFunction(app_, pnr_, model_->rowAt(row).toInt(QStringLiteral("Nr")))) accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons.layout);
}

}  // namespace plvx::masterdata
