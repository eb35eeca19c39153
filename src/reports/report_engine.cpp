/*
 * Turns a report request into drawn pages. prepare loads the report file from the report folder
 * and finds the named report. It checks that every connection and parameter the report needs is
 * bound, then reads only the used fields of each connection and bundles the result into a
 * PreparedReport. paint lays out and draws that report on any paged device, and the writePdf
 * overloads route it into a SafeOutputFile that is completed only after the painter has ended.
 * Each refusal goes to the Interaction as one message and yields null, nullopt or false.
 */
#include "reports/report_engine.h"

#include "common/clock.h"
#include "common/interaction.h"
#include "common/safe_output.h"
#include "reports/page_builder.h"
#include "reports/page_painter.h"
#include "reports/report_check.h"
#include "storage/catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace plvx::reports {

ReportEngine::ReportEngine(QString reportsDir, Interaction& ui, const Clock& clock)
    : reportsDir_(std::move(reportsDir)), ui_(ui), clock_(clock) {}

// QFileInfo::fileName keeps only the part after the last '/', so "x/a.rav" yields "a.rav", fails
// the comparison and is refused. Backslashes are refused on their own because QFileInfo does not
// treat them as separators on every platform. A LayoutError from reading or checking the file
// becomes the message. The returned file is shared with every PreparedReport made from it.
std::shared_ptr<const ReportFile> ReportEngine::loadFile(const QString& fileName) {
    // The name may come from the command line: a bare file name in the report folder, nothing else.
    if (fileName.isEmpty() || QFileInfo(fileName).fileName() != fileName || fileName.contains(u'\\') ||
        fileName == QLatin1String("..") || fileName == QLatin1String(".")) {
        ui_.error(QStringLiteral("Ungültiger Name einer Berichtsdatei: \"%1\"").arg(fileName));
        return nullptr;
    }
    const QString path = QDir(reportsDir_).filePath(fileName);
    // isFile is false both for a missing path and for a folder of that name, so either case gets
    // the same message.
    if (!QFileInfo(path).isFile()) {
        ui_.error(QStringLiteral("Die Berichtsdatei \"%1\" ist nicht vorhanden.").arg(QDir::toNativeSeparators(path)));
        return nullptr;
    }
    try {
        return std::make_shared<const ReportFile>(readReportFile(path));
    } catch (const LayoutError& e) {
        ui_.error(e.message());
        return nullptr;
    }
}

const ReportDef* ReportEngine::findReport(const ReportFile& file, const QString& fileName, const QString& name) {
    const ReportDef* def = file.report(name);
    if (!def)
        ui_.error(QStringLiteral("Der Bericht \"%1\" ist in der Berichtsdatei \"%2\" nicht vorhanden.").arg(name, fileName));
    return def;
}

// All missing connections and parameters are gathered into one message before any data is read, so
// an incomplete request runs no query. Each connection's rows are stored under its lower-case
// name, which is also how usedFields keys its sets.
std::unique_ptr<PreparedReport> ReportEngine::prepare(const ReportRequest& request) {
    std::shared_ptr<const ReportFile> file = loadFile(request.file);
    if (!file) return nullptr;
    const ReportDef* def = findReport(*file, request.file, request.report);
    if (!def) return nullptr;

    ReportNeeds needs;
    try {
        needs = reportNeeds(*def);
    } catch (const LayoutError& e) {
        ui_.error(e.message());
        return nullptr;
    }
    QStringList missing;
    for (const QString& c : needs.connections)
        if (!request.hasConnection(c))
            missing << QStringLiteral("Die Datenverbindung \"%1\" des Berichts \"%2\" ist nicht belegt.").arg(c, def->name);
    for (const QString& p : needs.parameters)
        if (!request.hasParameter(p))
            missing << QStringLiteral("Der Parameter \"%1\" des Berichts \"%2\" ist nicht gesetzt.").arg(p, def->name);
    if (!missing.isEmpty()) {
        ui_.error(missing.join(u'\n'));
        return nullptr;
    }

    auto prepared = std::make_unique<PreparedReport>();
    prepared->file = file;
    prepared->def = def;
    // value() gives an empty set for a connection that has no used fields listed.
    const QHash<QString, QSet<QString>> used = usedFields(*def);
    for (const QString& c : needs.connections) {
        // The dereference relies on the loop above, which has already refused every needed
        // connection the request does not bind.
        const ConnectionBinding& binding = *request.connection(c);
        try {
            prepared->data.insert(c.toLower(), fetchConnection(binding, used.value(c.toLower())));
        } catch (const storage::StorageError& e) {
            ui_.error(QStringLiteral("Die Daten der Datenverbindung \"%1\" können nicht gelesen werden: %2")
                          .arg(c, QString::fromStdString(e.what())));
            return nullptr;
        }
    }
    // This check can only run now, because it compares the report's field references with the
    // columns the fetched data actually has.
    const QStringList fields = missingFields(*def, prepared->data);
    if (!fields.isEmpty()) {
        ui_.error(fields.join(u'\n'));
        return nullptr;
    }
    prepared->parameters = request.parameters;
    prepared->currency = request.currency;
    // Two-digit day and month and a four-digit year, separated by dots; this is fixed once here,
    // so every page of one run shows the same day.
    prepared->today = clock_.today().toString(QStringLiteral("dd.MM.yyyy"));
    // An empty request title falls back to the report's own name.
    prepared->title = request.title.isEmpty() ? def->name : request.title;
    prepared->previewZoom = request.previewZoom;
    // Order of the search: the request's image folder, when given, comes before the report folder.
    if (!request.imageDir.isEmpty()) prepared->imageDirs << request.imageDir;
    prepared->imageDirs << reportsDir_;
    return prepared;
}

// Zero margins in millimetres: the painter's origin is the paper's corner, the same for PDF,
// printer and preview.
QPageLayout ReportEngine::pageLayout(const PreparedReport& report) {
    return QPageLayout(QPageSize(report.def->pageSize), report.def->orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Layout and drawing share one page list, so the returned count is exactly the number of pages
// drawn.
int ReportEngine::paint(const PreparedReport& report, QPainter& painter, QPagedPaintDevice& device) {
    const std::vector<Page> pages = layoutPages(report, &device);
    paintPages(pages, painter, device);
    return int(pages.size());
}

bool ReportEngine::writePdf(const ReportRequest& request, const QString& pdfPath, int* pageCount) {
    const std::unique_ptr<PreparedReport> prepared = prepare(request);
    return prepared && writePdf(*prepared, pdfPath, pageCount);
}

// The file lives in a QTemporaryDir that is removed when this function returns, so only the
// returned bytes remain.
std::optional<QByteArray> ReportEngine::pdfData(const ReportRequest& request) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("bericht.pdf"));
    if (!scratch.isValid() || !writePdf(request, path)) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui_.error(QStringLiteral("Die PDF-Datei kann nicht gelesen werden: ") + file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

// If the write fails, no publish happens, and the target path is left untouched.
bool ReportEngine::writePdf(const PreparedReport& report, const QString& pdfPath, int* pageCount) {
    // Written beside the target and renamed at the end: a failed run leaves no half file.
    SafeOutputFile out(pdfPath);
    if (!writePdf(report, out, pageCount)) return false;
    if (!out.publish()) {
        ui_.error(out.errorMessage());
        return false;
    }
    return true;
}

bool ReportEngine::writePdf(const ReportRequest& request, SafeOutputFile& out, int* pageCount) {
    const std::unique_ptr<PreparedReport> prepared = prepare(request);
    return prepared && writePdf(*prepared, out, pageCount);
}

// The steps run in this order: open, begin, paint, end, complete. Every failure after open cancels
// `out`, so no partial content stays behind.
bool ReportEngine::writePdf(const PreparedReport& report, SafeOutputFile& out, int* pageCount) {
    if (!out.open()) {
        ui_.error(out.errorMessage());
        return false;
    }
    const QString unwritable =
        QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(out.target()));
    QPdfWriter writer(&out.device());
    writer.setPageLayout(pageLayout(report));
    // At 1200 dots per inch, an A4 page 210 mm wide is 210 / 25.4 × 1200 ≈ 9921 device units
    // across.
    writer.setResolution(1200);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("PLVX 8.0"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        out.cancel();
        ui_.error(unwritable);
        return false;
    }
    const int pages = paint(report, painter, writer);
    // The writer's end writes the cross-reference table and the trailer: without them the file
    // is no PDF, whatever came before.
    if (!painter.end()) {
        out.cancel();
        ui_.error(unwritable);
        return false;
    }
    if (!out.complete()) {
        ui_.error(out.errorMessage());
        return false;
    }
    // The count is stored only on success; on failure the caller's variable keeps its value.
    if (pageCount) *pageCount = pages;
    return true;
}

// Each connection gets a query whose table comes from the catalogue entry the file's declaration
// names. Rows are ordered by the quoted primary-key columns: a key of A and B gives ORDER BY
// "A","B". A table without a key is ordered by rowid.
bool ReportEngine::bindPlainTables(ReportRequest& request, storage::Database& db) {
    std::shared_ptr<const ReportFile> file = loadFile(request.file);
    if (!file) return false;
    const ReportDef* def = findReport(*file, request.file, request.report);
    if (!def) return false;
    ReportNeeds needs;
    try {
        needs = reportNeeds(*def);
    } catch (const LayoutError& e) {
        ui_.error(e.message());
        return false;
    }
    for (const QString& c : needs.connections) {
        const ConnectionDecl* decl = file->connection(c);
        const storage::TableDef* table = decl ? storage::findTable(decl->table) : nullptr;
        if (!table) {
            ui_.error(QStringLiteral("Die Datenverbindung \"%1\" des Berichts \"%2\" ist keine Tabelle.").arg(c, def->name));
            return false;
        }
        // Table and key names come from our catalogue, never from the file's text.
        QStringList order;
        for (const QString& k : table->primaryKey) order << u'"' + k + u'"';
        const QString sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2")
                                .arg(table->name, order.isEmpty() ? QStringLiteral("rowid") : order.join(u','));
        request.bindQuery(c, db, sql);
    }
    return true;
}

}  // namespace plvx::reports
