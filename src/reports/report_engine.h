#pragma once
// Runs a named report of a report file: checks that the file and the report exist and that every
// connection and parameter the report uses is bound, reads the data, and draws the pages as a
// PDF file, on a printer or in the preview, all through one drawing path. Every refusal is a
// German message through the Interaction, and no file is written then.

#include "reports/prepared_report.h"
#include "storage/report_request.h"

#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QPainter;

namespace plvx {
class Clock;
class Interaction;
class SafeOutputFile;
}  // namespace plvx

namespace plvx::reports {

class ReportEngine {
public:
    // `reportsDir`: the folder of the report files (Bin/Reports below the start directory).
    ReportEngine(QString reportsDir, Interaction& ui, const Clock& clock);

    const QString& reportsDir() const { return reportsDir_; }
    Interaction& ui() const { return ui_; }

    // Loads and checks the report and reads its data; nothing after the message.
    std::unique_ptr<PreparedReport> prepare(const ReportRequest& request);

    // Writes the report as a PDF file. The file appears whole or not at all.
    bool writePdf(const ReportRequest& request, const QString& pdfPath, int* pageCount = nullptr);
    bool writePdf(const PreparedReport& report, const QString& pdfPath, int* pageCount = nullptr);
    // The same into `out` (not opened yet), left complete under its temporary name: the caller
    // records what the file holds and then publishes it. False after the message, `out` empty.
    bool writePdf(const ReportRequest& request, SafeOutputFile& out, int* pageCount = nullptr);
    bool writePdf(const PreparedReport& report, SafeOutputFile& out, int* pageCount = nullptr);

    // The report as the bytes of a PDF file, drawn as writePdf draws it (an e-mail's attachment).
    // Nothing after the message.
    std::optional<QByteArray> pdfData(const ReportRequest& request);

    // Lays the report out for `device` and draws it with `painter`, already active on it; the
    // device's page layout must be pageLayout(report). Returns the number of pages.
    static int paint(const PreparedReport& report, QPainter& painter, QPagedPaintDevice& device);
    // Paper, orientation and no margins of its own: the report places everything itself.
    static QPageLayout pageLayout(const PreparedReport& report);

    // The file, read and checked; nothing after the message.
    std::shared_ptr<const ReportFile> loadFile(const QString& fileName);

    // Binds every connection the report uses to the whole table the report file declares for
    // it, in key order (the command line's plain reports). False after the message when a
    // connection names no table of ours.
    bool bindPlainTables(ReportRequest& request, storage::Database& db);

private:
    const ReportDef* findReport(const ReportFile& file, const QString& fileName, const QString& reportName);

    QString reportsDir_;
    Interaction& ui_;
    const Clock& clock_;
};

}  // namespace plvx::reports
