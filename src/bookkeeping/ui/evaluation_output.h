#pragma once
// What the evaluation windows and the layout editors share: where a finished report, the run
// protocol and an inner dialog go (the preview window, the printer and exec() in the program;
// tests put their own in), the year choice J−4 … J+1 and the search of an account by number.

#include "storage/report_request.h"
#include "storage/app_context.h"
#include "widgets/button_row.h"

#include <functional>
#include <vector>

class QComboBox;
class QTableView;
class QWidget;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::bookkeeping {

struct EvaluationOutput {
    std::function<void(const reports::ReportRequest&)> showPreview;
    std::function<void(const reports::ReportRequest&)> sendToPrinter;
    std::function<void()> showProtocol;
    ui::DialogRunner runDialog;  // empty: exec()
};
EvaluationOutput defaultEvaluationOutput(QWidget* parent, AppContext& app);

// The years J − 4 … J + 1 with J chosen: the open bookkeeping year, or the billing year. The
// combo box's item data is the year.
QComboBox* yearChoice(QWidget* parent, AppContext& app, bool billingYear = false);

// Makes current the first account whose number (column `field`) is not below the typed one,
// or the last account when every number is below it.
void selectNearestNumber(QTableView* view, const ui::QueryModel& model, const QString& field, int typed);

}  // namespace plvx::bookkeeping
