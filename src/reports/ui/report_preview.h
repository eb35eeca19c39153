#pragma once
// Preview and print of a report, through the same drawing code as the PDF files. Both check and
// read the report first, so a missing file, report, connection or parameter is reported before
// any window opens.

#include "reports/report_engine.h"
#include "storage/app_context.h"

#include <QSize>

class QPrinter;
class QWidget;

namespace plvx::reports::ui {

// The preview window, of previewWindowSize() and wholly on the screen, the page fitted to the
// window's width; it may print and save the report. False when the report could not be prepared
// (after the message).
// The preview window's inner size for a page of `pageMm` millimetres in `room` pixels: 800 × 800
// for a portrait page, wider in proportion for a wider page, never more than the room.
QSize previewWindowSize(const QSizeF& pageMm, const QSize& room);

bool previewReport(QWidget* parent, ReportEngine& engine, const ReportRequest& request);

// The preview over the report files of the association's installation (Bin/Reports).
bool previewReport(QWidget* parent, const AppContext& app, const ReportRequest& request);

// The printer set-up dialog first; "Abbrechen" there prints nothing. False when nothing was
// printed. With `printer`, a window's printer set up before ("Einrichten"): the dialog opens with
// its choice, and what is chosen now is kept in it for the next print.
bool printReport(QWidget* parent, ReportEngine& engine, const ReportRequest& request, QPrinter* printer = nullptr);
bool printReport(QWidget* parent, const AppContext& app, const ReportRequest& request, QPrinter* printer = nullptr);

}  // namespace plvx::reports::ui
