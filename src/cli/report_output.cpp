/*
 * Writes report PDFs for commands and tells the user the file and its page count, as JSON when
 * asked. Before any ReportEngine is built over the reports folder, ensureReportFiles is run, and a
 * request without an image folder gets the association folder. RecordedReport renders into a
 * temporary output, then places it over the target while keeping the replaced file aside as a
 * hidden ".NAME.vorher" file. After that it either keeps the new file, or on withdraw or
 * destruction restores the previous file or removes the new one.
 */
#include "cli/report_output.h"

#include "reports/report_engine.h"
#include "reports/report_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>
#include <cstdio>

namespace plvx::cli {

namespace {

void tellWritten(Context& ctx, const QString& pdf, int pages) {
    // "Seite" only for exactly one page; 0 and 2 give "Seiten".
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

billing::PdfRenderer pdfRenderer(Context& ctx) {
    reports::ensureReportFiles(ctx.paths().startDir);
    auto engine = std::make_shared<reports::ReportEngine>(ctx.paths().reportsDir(), ctx.ui(), ctx.clock());
    // The renderer holds `ctx` by reference, so it must not outlive the context. Its copies share
    // one engine through the shared_ptr.
    return [&ctx, engine](const reports::ReportRequest& request) { return engine->pdfData(withImages(ctx, request)); };
}

bool RecordedReport::render(const reports::ReportRequest& request) {
    reports::ensureReportFiles(ctx_.paths().startDir);
    reports::ReportEngine engine(ctx_.paths().reportsDir(), ctx_.ui(), ctx_.clock());
    return engine.writePdf(withImages(ctx_, request), out_, &pages_);
}

bool RecordedReport::place() {
    const QString target = out_.target();
    const bool renamed = !out_.temporaryPath().isEmpty();  // else written straight (a device)
    if (renamed && QFileInfo(target).isFile() && !QFileInfo(target).isSymLink()) {
        // A hard link keeps the replaced file without a byte written; where the folder's file
        // system has none, a copy.
        const QFileInfo info(target);
        // For /x/liste.pdf the backup is /x/.liste.pdf.vorher. Any old backup is unlinked first,
        // because link() fails when the name exists.
        previous_ = info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".vorher"));
        const QByteArray from = QFile::encodeName(target), to = QFile::encodeName(previous_);
        ::unlink(to.constData());
        // The hard link is tried first and a copy is the fallback. If both fail, a partial copy is
        // removed and placing is refused before publish, so the target stays untouched.
        if (::link(from.constData(), to.constData()) != 0 && !QFile::copy(target, previous_)) {
            QFile::remove(previous_);
            previous_.clear();
            ctx_.refuse(QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden: die bisherige Datei lässt sich "
                                       "nicht beiseitelegen.")
                            .arg(QDir::toNativeSeparators(target)));
            return false;
        }
    }
    const bool published = out_.publish();
    // A rename that went through counts as placed even when the folder could not be synced.
    placed_ = renamed && out_.temporaryPath().isEmpty();
    if (!published) {
        ctx_.refuse(out_.errorMessage());
        return false;
    }
    return true;
}

// Deletes the backup and clears placed_, so the later withdraw in the destructor leaves the new
// file in place.
int RecordedReport::kept() {
    if (!previous_.isEmpty()) QFile::remove(previous_);
    previous_.clear();
    placed_ = false;
    tellWritten(ctx_, out_.target(), pages_);
    return kOk;
}

// A report that was placed but never kept is undone when the object goes away.
RecordedReport::~RecordedReport() { withdraw(); }

void RecordedReport::withdraw() {
    const QByteArray target = QFile::encodeName(out_.target());
    if (placed_) {
        // With no backup the new file is removed; otherwise rename puts the previous file back
        // over the target. The folder is synced afterwards.
        if (previous_.isEmpty()) ::unlink(target.constData());
        else ::rename(QFile::encodeName(previous_).constData(), target.constData());
        (void)syncFolder(QFileInfo(out_.target()).absolutePath());
    } else if (!previous_.isEmpty()) {
        // Not placed: a backup may still exist from place() and is simply removed.
        QFile::remove(previous_);
    }
    placed_ = false;
    previous_.clear();
}

}  // namespace plvx::cli
