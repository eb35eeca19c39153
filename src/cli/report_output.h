#pragma once
// Commands that draw pages: their registration (they need a QGuiApplication for the fonts) and
// the one way they write a report as a PDF file and say so.

#include "cli/cli.h"
#include "common/safe_output.h"
#include "billing/invoice_mail.h"
#include "storage/report_request.h"

namespace plvx::reports {
class ReportEngine;
}

namespace plvx::cli {

// Writes the report to `pdf` and prints "<pdf> geschrieben (n Seiten)." (or {"pdf", "pages"}
// with --json). kFailed after the engine's message.
int writeReport(Context& ctx, reports::ReportEngine& engine, const reports::ReportRequest& request, const QString& pdf);
// The same through the report files of the installation, put in place first.
int writeReport(Context& ctx, const reports::ReportRequest& request, const QString& pdf);

// Draws a report as PDF bytes through the report files of the installation, as writeReport
// draws its files (the attachments of the invoices by e-mail).
billing::PdfRenderer pdfRenderer(Context& ctx);

// A printout the books record as made (a journal, the account sheets). The books hold the run
// only with its file in place: inside the run's transaction render() leaves the file complete
// under a temporary name and place() puts it in place, keeping the file it replaces aside; the
// run commits, and kept() drops that and says so. Unless kept() came, the destructor withdraws
// the file and puts the replaced one back, so a run that does not commit leaves the folder as
// it was. A kill between place() and the commit leaves the printout without its run: the next
// run writes it again, whereas a recorded run without its printout would go unnoticed.
class RecordedReport {
public:
    RecordedReport(Context& ctx, const QString& pdf) : ctx_(ctx), out_(pdf) {}
    ~RecordedReport();
    RecordedReport(const RecordedReport&) = delete;
    RecordedReport& operator=(const RecordedReport&) = delete;

    [[nodiscard]] bool render(const reports::ReportRequest& request);
    // False after the message (the file that was there is kept).
    [[nodiscard]] bool place();
    // The run committed: kOk.
    int kept();

private:
    void withdraw();

    Context& ctx_;
    SafeOutputFile out_;
    int pages_ = 0;
    bool placed_ = false;
    QString previous_;  // the replaced file, kept aside until kept()
};

// Registers a command that draws pages.
struct PageCommand {
    explicit PageCommand(Command c) {
        markDrawsPages(c.words);
        commands().push_back(std::move(c));
    }
};

}  // namespace plvx::cli
