// Printing every annual invoice of a demo association to one PDF, as "Drucken" of "Jahresrechnungen
// drucken" does it: selection and order (by name), the letters written line by line into the print
// tables, then the report laid out and drawn, payment codes included. The time and the rate are
// per invoice; counters: the three steps on their own (order_s, prepare_s, render_s), pages,
// ms_per_page (to compare with BM_AddressListPdf), us_per_invoice (to compare sizes), payment
// codes drawn, peak_rss_MB (getrusage: the process's peak so far, the association's set-up
// included; run this benchmark alone for a figure of its own), render_rss_rise_MB (how far the
// report's data, pages and drawing raised that peak) and the PDF's size.
//
// 1,000 and 10,000 members: the time per invoice should stay the same.
#include "bench_app.h"
#include "bench_association.h"
#include "bench_registration.h"
#include "bench_rows.h"
#include "billing/invoice_print.h"
#include "billing/invoice_run.h"
#include "yearly/demo.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"

#include <QDir>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <optional>
#include <sys/resource.h>

using namespace plvx;
using namespace plvx::bench;

namespace {

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_InvoicePrintPdf(benchmark::State& state) {
    ensureApplication();
    const int members = int(state.range(0));
    BenchAssociation a;
    if (!a.create()) {
        state.SkipWithError("the association could not be created");
        return;
    }
    AppContext& app = *a.app;
    if (!yearly::fillDemoAssociation(app, {members, 1})) {
        state.SkipWithError("the demo association was refused");
        return;
    }
    const auto run = billing::runInvoiceCreation(app, QStringLiteral("01.03.2026"));
    if (!run || run->invoices == 0) {
        state.SkipWithError("the invoice run failed");
        return;
    }
    reports::ensureReportFiles(a.paths.startDir);
    reports::ReportEngine engine(a.paths.reportsDir(), a.ui, a.clock);
    const QString pdf = QDir(a.dir.path()).filePath(QStringLiteral("rechnungen.pdf"));
    const billing::InvoicePrintChoice choice{2026, false, 0, billing::InvoicePayment::Alle, billing::InvoiceOrder::NameVorname};

    int invoices = 0, pages = 0, codes = 0;
    double peakBeforeRender = 0;
    Timing order, prepare, render;
    for (auto _ : state) {
        bool ok = true;
        std::optional<int> prepared;
        std::optional<reports::ReportRequest> request;
        const Timing total = timed([&] {
            order = timed([&] { ok = billing::selectInvoicesForPrint(app, choice); });
            if (!ok) return;
            prepare = timed([&] { prepared = billing::prepareInvoicePrint(app); });
            if (!prepared) return;
            peakBeforeRender = peakRssMb();
            render = timed([&] {
                request = billing::invoiceReport(app, choice.year);
                ok = engine.writePdf(*request, pdf, &pages);
            });
        });
        if (!ok || !prepared || !request) {
            state.SkipWithError("the invoices were not printed");
            return;
        }
        invoices = *prepared;
        codes = int(request->connection(QStringLiteral("RvTC_Zahlcode"))->rows.size());
        state.SetIterationTime(total.wall);
        state.counters["order_s"] = order.wall;
        state.counters["prepare_s"] = prepare.wall;
        state.counters["render_s"] = render.wall;
        state.counters["ms_per_page"] = total.wall * 1e3 / pages;
        state.counters["us_per_invoice"] = total.wall * 1e6 / invoices;
        state.counters["cpu_us_per_invoice"] = total.cpu * 1e6 / invoices;
    }
    state.SetItemsProcessed(state.iterations() * invoices);
    state.counters["invoices"] = invoices;
    state.counters["pages"] = pages;
    state.counters["codes"] = codes;
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["render_rss_rise_MB"] = peakRssMb() - peakBeforeRender;
    state.counters["pdf_MB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
}

const bool registered = [] {
    bench::registerWholeRun("BM_InvoicePrintPdf", BM_InvoicePrintPdf, {1000, 10000});
    return true;
}();

}  // namespace
