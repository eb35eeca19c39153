#include "cli/report_output.h"

#include "reports/report_engine.h"
#include "reports/report_files.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace plvx::cli {

int writeReport(Context& ctx, reports::ReportEngine& engine, const reports::ReportRequest& request, const QString& pdf) {
    int pages = 0;
    if (!engine.writePdf(request, pdf, &pages)) return kFailed;
    if (ctx.options().json)
        ctx.out(QString::fromUtf8(QJsonDocument(QJsonObject{{"pdf", pdf}, {"pages", pages}}).toJson(QJsonDocument::Compact)));
    else
        ctx.out(QStringLiteral("%1 geschrieben (%2 %3).").arg(pdf).arg(pages).arg(pages == 1 ? QStringLiteral("Seite") : QStringLiteral("Seiten")));
    return kOk;
}

int writeReport(Context& ctx, const reports::ReportRequest& request, const QString& pdf) {
    reports::ensureReportFiles(ctx.paths().startDir);
    reports::ReportEngine engine(ctx.paths().reportsDir(), ctx.ui(), ctx.clock());
    reports::ReportRequest r = request;
    if (r.imageDir.isEmpty()) r.imageDir = ctx.paths().associationDir();
    return writeReport(ctx, engine, r, pdf);
}

}  // namespace plvx::cli
