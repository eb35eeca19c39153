/*
 * Runs an e-mail sending of invoices or reminders. accountMailAction bundles two hooks: one that
 * builds a mail transport for the association's account, and one that opens the protocol preview.
 * runMailAction asks for the due date, gets a transport, and prepares the report files and a
 * ReportEngine. It then calls sendInvoiceMails with a renderer that produces PDFs through that
 * engine, and shows the protocol only when a result came back.
 */
#include "billing/ui/invoice_mail_action.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"
#include "reports/ui/protocol_preview.h"

#include <QGuiApplication>
#include <QWidget>

namespace plvx::billing {

MailAction accountMailAction(QWidget* parent, AppContext& app) {
    // The lambdas hold app by reference and parent by pointer, so the returned action must not be
    // called after either is gone.
    return {[&app] { return accountTransport(app); }, [parent, &app] { reports::ui::previewProtocol(parent, app); }};
}

std::optional<InvoiceMailResult> runMailAction(AppContext& app, InvoiceMailKind kind, int year, const MailAction& action) {
    InvoiceMailChoice choice;
    choice.year = year;
    choice.kind = kind;
    // The due-date text defaults to today plus 14 days, formatted by formatDate; cancelling this
    // prompt ends the run with nothing.
    const auto due = app.ui.askText(kind == InvoiceMailKind::Invoice ? QStringLiteral("Jahresrechnungen per E-Mail")
                                                                     : QStringLiteral("Erinnerung per E-Mail"),
                                    QStringLiteral("Zahlbar bis (für den E-Mail-Text):"),
                                    formatDate(app.clock.today().addDays(14)));
    if (!due) return std::nullopt;
    choice.dueDate = *due;
    const auto transport = action.transport();
    // With no transport the run stops before any report file or mail is touched.
    if (!transport) return std::nullopt;
    reports::ensureReportFiles(app.paths.startDir);
    reports::ReportEngine engine(app.paths.reportsDir(), app.ui, app.clock);
    // The association's logo as in every PDF the program writes.
    const PdfRenderer render = [&](const reports::ReportRequest& request) {
        reports::ReportRequest r = request;
        if (r.imageDir.isEmpty()) r.imageDir = app.paths.associationDir();
        return engine.pdfData(r);
    };
    // The wait cursor covers the whole sending and is restored before any protocol window opens.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto result = sendInvoiceMails(app, choice, *transport, render);
    QGuiApplication::restoreOverrideCursor();
    if (result && action.showProtocol) action.showProtocol();
    return result;
}

}  // namespace plvx::billing
