/*
 * Builds the fee-step grid of one insurance: a query model over insuranceStepsQuery, bound to the
 * insurance number, and a read-only table view on it, both owned by the caller's widget.
 */
#include "billing/ui/step_grid.h"

#include "billing/grid_queries.h"
#include "widgets/query_model.h"

#include <QTableView>

namespace plvx::billing {

std::pair<ui::QueryModel*, QTableView*> insuranceStepGrid(AppContext& app, int vnr, QWidget* parent) {
    using ui::Column;
    // vnr is the query's only parameter; SNr is shown as an integer and Betrag as money, under the
    // headers "Nr." and "Beitrag".
    auto* model = new ui::QueryModel(app.db, insuranceStepsQuery(), {vnr},
                                     {{QStringLiteral("SNr"), QStringLiteral("Nr."), Column::Kind::Integer},
                                      {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")},
                                      {QStringLiteral("Betrag"), QStringLiteral("Beitrag"), Column::Kind::Money}},
                                     parent);
    return {model, ui::readOnlyGrid(parent, model, QStringLiteral("DBGridStaffel"))};
}

}  // namespace plvx::billing
