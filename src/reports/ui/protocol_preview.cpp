/*
 * Both functions build a fresh ReportEngine over the application's report folder, user and clock,
 * and pass it the protocol request that protocolReport builds from the database.
 */
#include "reports/ui/protocol_preview.h"

#include "reports/protocol_print.h"
#include "reports/ui/report_preview.h"

namespace plvx::reports::ui {

bool previewProtocol(QWidget* parent, AppContext& app) {
    ReportEngine engine(app.paths.reportsDir(), app.ui, app.clock);
    return previewReport(parent, engine, protocolReport(app.db));
}

bool printProtocol(QWidget* parent, AppContext& app) {
    ReportEngine engine(app.paths.reportsDir(), app.ui, app.clock);
    return printReport(parent, engine, protocolReport(app.db));
}

}  // namespace plvx::reports::ui
