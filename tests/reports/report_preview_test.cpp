// The preview window draws the same pages as the PDF file, the page fitted to the window's width,
// the window wholly on the screen, and opens only for a report that passed its checks.
#include "common/clock.h"
#include "common/scripted_interaction.h"
#include "support/pdf_support.h"
#include "reports/report_engine.h"
#include "reports/ui/report_preview.h"
#include "support/test_support.h"

#include <QAction>
#include <QDir>
#include <QScreen>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

using namespace plvx;
using namespace plvx::reports;

namespace {

TEST(ReportPreview, ShowsThePagesFittedToTheWindowsWidthOnTheScreen) {
    test::guiApp();
    test::TempStartDir dir{QString()};
    const QString reportsDir = dir.path(QStringLiteral("Bin/Reports"));
    ASSERT_TRUE(QDir().mkpath(reportsDir));
    test::writeTextFile(QDir(reportsDir).filePath(QStringLiteral("RvP_Test.rav")), QStringLiteral(R"(<reports>
  <report name="RepZeilen">
    <pagefooter height="8"><text>Seite {page()} von {pages()}</text></pagefooter>
    <data connection="RvTC_Zeilen"><row height="30"><text>{Text}</text></row></data>
  </report>
</reports>)"));
    auto db = storage::Database::open(QStringLiteral(":memory:"), storage::Database::Mode::CreateNew);
    db->exec(QStringLiteral("CREATE TABLE Z (Text TEXT)"));
    for (int i = 1; i <= 20; ++i) db->exec(QStringLiteral("INSERT INTO Z VALUES (?)"), {QStringLiteral("Zeile %1").arg(i)});
    ScriptedInteraction ui;
    FixedClock clock(QDate(2026, 3, 1));
    ReportEngine engine(reportsDir, ui, clock);
    ReportRequest r;
    r.file = QStringLiteral("RvP_Test.rav");
    r.report = QStringLiteral("RepZeilen");
    r.previewZoom = 80;
    r.bindQuery(QStringLiteral("RvTC_Zeilen"), *db, QStringLiteral("SELECT * FROM Z"));

    // 20 rows of 30 mm on pages with 297 - 30 - 8 mm for rows: 8 per page, 3 pages.
    int pages = -1;
    QPrintPreviewWidget::ZoomMode mode = QPrintPreviewWidget::CustomZoom;
    bool fitWidthPressed = false;
    QRect frame;
    QTimer::singleShot(0, [&]() {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        QApplication::processEvents();  // the window is placed again once its frame is known
        auto* view = dialog->findChild<QPrintPreviewWidget*>();
        pages = view ? view->pageCount() : -1;
        mode = view ? view->zoomMode() : mode;
        // the toolbar tells the same: "fit width" pressed, not "fit page"
        auto* fitWidth = dialog->findChild<QAction*>(QStringLiteral("fitWidthAction"));
        fitWidthPressed = fitWidth && fitWidth->isChecked();
        frame = dialog->frameGeometry();
        dialog->reject();
    });
    EXPECT_TRUE(ui::previewReport(nullptr, engine, r));
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(mode, QPrintPreviewWidget::FitToWidth);
    EXPECT_TRUE(fitWidthPressed);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x' << frame.height()
                                        << " on " << screen.width() << 'x' << screen.height();
    EXPECT_GE(frame.width(), std::min(800, screen.width()));

    // Nothing opens for a report that cannot run.
    r.connections.clear();
    bool opened = false;
    QTimer::singleShot(0, [&]() {
        if (auto* w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    EXPECT_FALSE(ui::previewReport(nullptr, engine, r));
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(ui.texts(QStringLiteral("error")),
              QStringList{"Die Datenverbindung \"RvTC_Zeilen\" des Berichts \"RepZeilen\" ist nicht belegt."});
}

// A landscape list fitted to the window's width must stay legible on a laptop's screen: its 8 pt
// text (2.8 mm) at least 9 pixels high, where an 800 pixels wide window drew it at 6 to 7.
TEST(ReportPreview, WiderPagesOpenWiderWindowsAsTheScreenAllows) {
    const QSizeF portrait(210, 297), landscape(297, 210);
    const QSize laptop(1366, 740), small(1024, 700);
    struct Case {
        QSizeF page;
        QSize room;
        QSize expected;
    };
    const Case cases[] = {
        {portrait, laptop, {800, 740}},
        {landscape, laptop, {1131, 740}},
        {landscape, small, {1024, 700}},  // never beyond the screen
        {portrait, QSize(1920, 1050), {800, 800}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::previewWindowSize(c.page, c.room), c.expected) << c.page.width() << " on " << c.room.width();

    const double scrollBarAndMargins = 40;  // pixels of the window's width the page does not get
    const double pixelsPerMm = (ui::previewWindowSize(landscape, laptop).width() - scrollBarAndMargins) / landscape.width();
    EXPECT_GE(8 * 25.4 / 72 * pixelsPerMm, 9.0);
}

}  // namespace
