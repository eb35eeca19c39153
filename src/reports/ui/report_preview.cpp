#include "reports/ui/report_preview.h"
#include "widgets/busy_cursor.h"

#include "common/interaction.h"

#include <QAction>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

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

// Wholly on the screen with its frame. The frame is known once the window is shown: placed again then.
void placeOnScreen(QWidget& window, QWidget* parent, const QSizeF& pageMm) {
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window.resize(previewWindowSize(pageMm, QSize(800, 800)));
        return;
    }
    const QRect room = screen->availableGeometry();
    window.winId();  // the window exists: where the platform knows its frame beforehand, it is counted
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    QRect wanted(QPoint(0, 0), previewWindowSize(pageMm, room.size().shrunkBy(frame)).grownBy(frame));
    wanted.moveCenter(room.center());
    window.setGeometry(wanted.marginsRemoved(frame));
}

// The toolbar's own "fit width" button, so that its state tells how the page is shown (the
// dialog starts with "fit page" pressed whatever the view does).
void fitToWidth(QPrintPreviewDialog& dialog) {
    if (auto* fitWidth = dialog.findChild<QAction*>(QStringLiteral("fitWidthAction"))) {
        fitWidth->trigger();
        return;
    }
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) view->setZoomMode(QPrintPreviewWidget::FitToWidth);
}

}  // namespace

QSize previewWindowSize(const QSizeF& pageMm, const QSize& room) {
    // 800 pixels show a portrait A4 page at about its size on a common screen; a wider page gets
    // as much more, so that a landscape list is as legible as a letter.
    constexpr double kPortraitWidthMm = 210.0;
    const double widthFactor = pageMm.width() > kPortraitWidthMm ? pageMm.width() / kPortraitWidthMm : 1.0;
    return QSize(std::min(int(std::lround(800 * widthFactor)), room.width()), std::min(800, room.height()));
}

bool previewReport(QWidget* parent, ReportEngine& engine, const ReportRequest& request) {
    const std::unique_ptr<PreparedReport> prepared = prepareWithWaitCursor(engine, request);
    if (!prepared) return false;
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, *prepared);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(prepared->title);
    const QSizeF pageMm = ReportEngine::pageLayout(*prepared).fullRect(QPageLayout::Millimeter).size();
    placeOnScreen(dialog, parent, pageMm);
    QTimer::singleShot(0, &dialog, [&dialog, parent, pageMm] { placeOnScreen(dialog, parent, pageMm); });
    // The page fills the window's width: readable without zooming, whatever the report's paper.
    fitToWidth(dialog);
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
