/*
 * Builds the default output hooks that hand finished reports and the run protocol to the preview
 * and print functions. It also fills a year combo box around a reference year J, and moves a
 * table's current row to the account number nearest a typed one. These functions keep no state of
 * their own.
 */
#include "bookkeeping/ui/evaluation_output.h"

#include "reports/ui/protocol_preview.h"
#include "reports/ui/report_preview.h"
#include "common/clock.h"
#include "storage/program_status.h"
#include "widgets/query_model.h"

#include <QComboBox>
#include <QTableView>

namespace plvx::bookkeeping {

EvaluationOutput defaultEvaluationOutput(QWidget* parent, AppContext& app) {
    EvaluationOutput out;
    // The lambdas hold `app` by reference, so the context must outlive the returned hooks;
    // `runDialog` stays empty, which means exec().
    out.showPreview = [parent, &app](const reports::ReportRequest& r) { reports::ui::previewReport(parent, app, r); };
    out.sendToPrinter = [parent, &app](const reports::ReportRequest& r) { reports::ui::printReport(parent, app, r); };
    out.showProtocol = [parent, &app] { reports::ui::previewProtocol(parent, app); };
    return out;
}

QComboBox* yearChoice(QWidget* parent, AppContext& app, bool billingYear) {
    const auto status = storage::readProgramStatus(app.db);
    // J is the clock's year when no program status is read; otherwise it is `Jahresrechnung` for
    // the billing year, or `Jahresabschluss` in every other case.
    const int j = !status ? app.clock.year() : billingYear ? status->Jahresrechnung : status->Jahresabschluss;
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cbJahr"));
    for (int y = j - 4; y <= j + 1; ++y) box->addItem(QString::number(y), y);
    // For J = 2024 the items are 2020 … 2025, and index 4 is 2024, so J itself starts selected.
    box->setCurrentIndex(4);
    return box;
}

void selectNearestNumber(QTableView* view, const ui::QueryModel& model, const QString& field, int typed) {
    const int rows = model.rowCount();
    for (int row = 0; row < rows; ++row) {
        // This relies on the rows being ascending by `field`. With numbers 1000, 1200 and 1400,
        // typing 1300 selects 1400 and typing 1500 selects the last row. An empty model changes
        // nothing.
        if (model.rowAt(row).toInt(field) >= typed || row == rows - 1) {
            view->setCurrentIndex(model.index(row, 0));
            view->scrollTo(model.index(row, 0));
            return;
        }
    }
}

}  // namespace plvx::bookkeeping
