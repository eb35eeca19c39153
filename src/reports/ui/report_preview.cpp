#include "reports/ui/report_preview.h"

#include "common/interaction.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace plvx::reports::ui {
namespace {

std::unique_ptr<PreparedReport> prepareWithWaitCursor(ReportEngine& engine, const ReportRequest& request) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<PreparedReport> prepared;
    try {
        prepared = engine.prepare(request);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    return prepared;
}

// The printer takes the report's paper and draws from the paper's corner, like the PDF writer.
void setUp(QPrinter& printer, const PreparedReport& report) {
    printer.setFullPage(true);
    printer.setPageLayout(ReportEngine::pageLayout(report));
    printer.setDocName(report.title);
    printer.setCreator(QStringLiteral("PLVX 8.0"));
}

}  // namespace

bool previewReport(QWidget* parent, ReportEngine& engine, const ReportRequest& request) {
    const std::unique_ptr<PreparedReport> prepared = prepareWithWaitCursor(engine, request);
    if (!prepared) return false;
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, *prepared);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(prepared->title);
    dialog.resize(800, 800);
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
        view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        view->setZoomFactor(prepared->previewZoom / 100.0);
    }
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        QPainter painter(target);
        ReportEngine::paint(*prepared, painter, *target);
    });
    dialog.exec();
    return true;
}

bool previewReport(QWidget* parent, const AppContext& app, const ReportRequest& request) {
    ReportEngine engine(app.paths.reportsDir(), app.ui, app.clock);
    return previewReport(parent, engine, request);
}

bool printReport(QWidget* parent, ReportEngine& engine, const ReportRequest& request) {
    const std::unique_ptr<PreparedReport> prepared = prepareWithWaitCursor(engine, request);
    if (!prepared) return false;
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, *prepared);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The dialog may have changed the paper; the report keeps its own.
    setUp(printer, *prepared);
    QPainter painter;
    if (!painter.begin(&printer)) {
        engine.ui().error(QStringLiteral("Der Drucker kann nicht angesprochen werden."));
        return false;
    }
    ReportEngine::paint(*prepared, painter, printer);
    painter.end();
    return true;
}

bool printReport(QWidget* parent, const AppContext& app, const ReportRequest& request) {
    ReportEngine engine(app.paths.reportsDir(), app.ui, app.clock);
    return printReport(parent, engine, request);
}

}  // namespace plvx::reports::ui
