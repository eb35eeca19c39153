#include "reports/ui/report_preview.h"
#include "widgets/busy_cursor.h"

#include "common/interaction.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace plvx::reports::ui {
namespace {

std::unique_ptr<PreparedReport> prepareWithWaitCursor(ReportEngine& engine, const ReportRequest& request) {
    const plvx::ui::BusyCursor busy;
    return engine.prepare(request);
}

// The printer takes the report's paper and draws from the paper's corner, like the PDF writer.
void setUp(QPrinter& printer, const PreparedReport& report) {
    printer.setFullPage(true);
    printer.setPageLayout(ReportEngine::pageLayout(report));
    printer.setDocName(report.title);
    printer.setCreator(QStringLiteral("PLVX 8.0"));
}

// 800 × 800 where the screen has room, else as much as it has, and wholly on it with its frame.
// The frame is known once the window is shown: placed again then.
void placeOnScreen(QWidget& window, QWidget* parent) {
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window.resize(800, 800);
        return;
    }
    const QRect room = screen->availableGeometry();
    window.winId();  // the window exists: where the platform knows its frame beforehand, it is counted
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    QRect wanted(0, 0, std::min(800 + frame.left() + frame.right(), room.width()),
                 std::min(800 + frame.top() + frame.bottom(), room.height()));
    wanted.moveCenter(room.center());
    window.setGeometry(wanted.marginsRemoved(frame));
}

}  // namespace

bool previewReport(QWidget* parent, ReportEngine& engine, const ReportRequest& request) {
    const std::unique_ptr<PreparedReport> prepared = prepareWithWaitCursor(engine, request);
    if (!prepared) return false;
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, *prepared);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(prepared->title);
    placeOnScreen(dialog, parent);
    QTimer::singleShot(0, &dialog, [&dialog, parent] { placeOnScreen(dialog, parent); });
    // The page fills the window's width: readable without zooming, whatever the report's paper.
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) view->setZoomMode(QPrintPreviewWidget::FitToWidth);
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

bool printReport(QWidget* parent, ReportEngine& engine, const ReportRequest& request, QPrinter* chosen) {
    const std::unique_ptr<PreparedReport> prepared = prepareWithWaitCursor(engine, request);
    if (!prepared) return false;
    QPrinter own(QPrinter::HighResolution);
    QPrinter& printer = chosen ? *chosen : own;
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
    if (!painter.end()) {
        engine.ui().error(QStringLiteral("Der Druck konnte nicht abgeschlossen werden."));
        return false;
    }
    return true;
}

bool printReport(QWidget* parent, const AppContext& app, const ReportRequest& request, QPrinter* printer) {
    ReportEngine engine(app.paths.reportsDir(), app.ui, app.clock);
    return printReport(parent, engine, request, printer);
}

}  // namespace plvx::reports::ui
