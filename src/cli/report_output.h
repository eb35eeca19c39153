#pragma once
// Commands that draw pages: their registration (they need a QGuiApplication for the fonts) and
// the one way they write a report as a PDF file and say so.

#include "cli/cli.h"
#include "common/safe_output.h"
#include "reports/report_request.h"

namespace plvx::reports {
class ReportEngine;
}

namespace plvx::cli {

// Writes the report to `pdf` and prints "<pdf> geschrieben (n Seiten)." (or {"pdf", "pages"}
// with --json). kFailed after the engine's message.
int writeReport(Context& ctx, reports::ReportEngine& engine, const reports::ReportRequest& request, const QString& pdf);
// The same through the report files of the installation, put in place first.
int writeReport(Context& ctx, const reports::ReportRequest& request, const QString& pdf);

// A printout the books record as made (a journal, the account sheets): render() leaves it
// complete under a temporary name while the run's transaction is open, the run commits, and
// publish() puts it in place and says so. A run that does not commit leaves no file.
class RecordedReport {
public:
    RecordedReport(Context& ctx, const QString& pdf) : ctx_(ctx), out_(pdf) {}
    [[nodiscard]] bool render(const reports::ReportRequest& request);
    // kOk, or kFailed after the message.
    int publish();

private:
    Context& ctx_;
    SafeOutputFile out_;
    int pages_ = 0;
};

// Registers a command that draws pages.
struct PageCommand {
    explicit PageCommand(Command c) {
        markDrawsPages(c.words);
        commands().push_back(std::move(c));
    }
};

}  // namespace plvx::cli
