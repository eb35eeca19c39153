#include "cli/report_output.h"

#include "reports/report_engine.h"
#include "reports/report_files.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace plvx::cli {

namespace {

void tellWritten(Context& ctx, const QString& pdf, int pages) {
    if (ctx.options().json)
        ctx.out(QString::fromUtf8(QJsonDocument(QJsonObject{{"pdf", pdf}, {"pages", pages}}).toJson(QJsonDocument::Compact)));
    else
        ctx.out(QStringLiteral("%1 geschrieben (%2 %3).").arg(pdf).arg(pages).arg(pages == 1 ? QStringLiteral("Seite") : QStringLiteral("Seiten")));
}

reports::ReportRequest withImages(Context& ctx, const reports::ReportRequest& request) {
    reports::ReportRequest r = request;
    if (r.imageDir.isEmpty()) r.imageDir = ctx.paths().associationDir();
    return r;
}

}  // namespace

int writeReport(Context& ctx, reports::ReportEngine& engine, const reports::ReportRequest& request, const QString& pdf) {
    int pages = 0;
    if (!engine.writePdf(request, pdf, &pages)) return kFailed;
    tellWritten(ctx, pdf, pages);
    return kOk;
}

int writeReport(Context& ctx, const reports::ReportRequest& request, const QString& pdf) {
    reports::ensureReportFiles(ctx.paths().startDir);
    reports::ReportEngine engine(ctx.paths().reportsDir(), ctx.ui(), ctx.clock());
    return writeReport(ctx, engine, withImages(ctx, request), pdf);
}

bool RecordedReport::render(const reports::ReportRequest& request) {
    reports::ensureReportFiles(ctx_.paths().startDir);
    reports::ReportEngine engine(ctx_.paths().reportsDir(), ctx_.ui(), ctx_.clock());
    return engine.writePdf(withImages(ctx_, request), out_, &pages_);
}

int RecordedReport::publish() {
    if (!out_.publish()) {
        ctx_.refuse(out_.errorMessage());
        return kFailed;
    }
    tellWritten(ctx_, out_.target(), pages_);
    return kOk;
}

}  // namespace plvx::cli
