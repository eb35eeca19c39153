// The direct-debit file of the demo association's invoice run: made and validated inside the
// program (rows, XML, schema check with libxml2, file written), against `xmllint --schema` alone
// validating the same file, in the same run. The time is the file's creation after the bank-data
// check, which runs first and is counted on its own. Counters: transactions, bankcheck_s,
// xmllint_s, validate_s (the in-program schema check alone), ratio (create / xmllint; the aim is
// below 1) and cpu_ratio (the same over CPU time: ours against xmllint's as a child process).
//
// Then the file booked as one collective payment ("Sz Buchen"), against a raw insert of the
// payment records it wrote: raw_s, ratio and cpu_ratio (the aim is within 3). The booking also
// lowers each invoice's remaining amount, which the raw insert leaves out: raw_all_s writes those
// invoice rows raw as well (by key, the same values), and ratio_all compares with that.
//
// 10,000 members run by default, five times each; the report takes the median.
#include "bank/bank_check.h"
#include "bank/sepa_file.h"
#include "bank/sepa_schema.h"
#include "bench_association.h"
#include "bench_registration.h"
#include "bench_rows.h"
#include "billing/invoice_run.h"
#include "bookkeeping/collective_payment.h"
#include "bookkeeping/payment_accounts.h"
#include "yearly/demo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace plvx;
using namespace plvx::bench;

namespace {

// The program's own copy of the schema, for xmllint.
QString schemaFile(const QString& dir) {
    const QString path = QDir(dir).filePath(QStringLiteral("pain.008.003.02.xsd"));
    QFile::remove(path);
    return QFile::copy(QStringLiteral(":/sepa/pain.008.003.02.xsd"), path) ? path : QString();
}

// The process's children's CPU time so far (xmllint runs as one).
double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The demo association with `members` members, its invoices posted and its bank data checked,
// ready for its direct-debit file; the check's timing in `bankcheck`. False after SkipWithError.
bool preparedForFile(benchmark::State& state, BenchAssociation& a, int members, Timing* bankcheck = nullptr) {
    if (!a.create()) {
        state.SkipWithError("the association could not be created");
        return false;
    }
    AppContext& app = *a.app;
    if (!yearly::fillDemoAssociation(app, {members, 1})) {
        state.SkipWithError("the demo association was refused");
        return false;
    }
    const auto invoices = billing::runInvoiceCreation(app, QStringLiteral("01.03.2026"));
    if (!invoices || !invoices->posted) {
        state.SkipWithError("the invoice run failed");
        return false;
    }
    bank::SepaPrecheck checked = bank::SepaPrecheck::Refused;
    const Timing t = timed([&] { checked = bank::sepaPrecheck(app, bank::SepaKind::DirectDebit); });
    if (bankcheck) *bankcheck = t;
    if (checked != bank::SepaPrecheck::Ok) {
        state.SkipWithError("the bank-data check refused");
        return false;
    }
    return true;
}

void BM_SepaDirectDebit(benchmark::State& state) {
    const int members = int(state.range(0));
    for (auto _ : state) {
        BenchAssociation a;
        Timing bankcheck;
        if (!preparedForFile(state, a, members, &bankcheck)) return;
        AppContext& app = *a.app;
        bank::SepaOutcome file;
        const Timing create = timed([&] { file = bank::createSepaFile(app, bank::SepaKind::DirectDebit, QDate(2026, 3, 15)); });
        if (!file.ok) {
            state.SkipWithError("the direct-debit file was not made");
            return;
        }
        QFile written(file.path);
        if (!written.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the file cannot be read");
            return;
        }
        const QByteArray xml = written.readAll();
        bool valid = false;
        const Timing validate = timed([&] { valid = bank::validateSepa(xml, bank::SepaKind::DirectDebit).empty(); });

        const QString xsd = schemaFile(a.dir.path());
        int lint = -1;
        const double childCpu = childCpuSeconds();
        const Timing xmllint = timed([&] {
            QProcess p;
            p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), xsd, file.path});
            if (p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit) lint = p.exitCode();
        });
        const double xmllintCpu = childCpuSeconds() - childCpu;
        if (!valid || lint != 0) {
            state.SkipWithError("the file is not valid, or xmllint did not run");
            return;
        }

        state.SetIterationTime(create.wall);
        state.counters["transactions"] = file.transactions;
        state.counters["bankcheck_s"] = bankcheck.wall;
        state.counters["xmllint_s"] = xmllint.wall;
        state.counters["validate_s"] = validate.wall;
        state.counters["ratio"] = create.wall / xmllint.wall;
        state.counters["cpu_ratio"] = create.cpu / xmllintCpu;
    }
    state.SetItemsProcessed(state.iterations() * members);
}

void BM_SepaCollectiveBooking(benchmark::State& state) {
    const int members = int(state.range(0));
    for (auto _ : state) {
        BenchAssociation a;
        if (!preparedForFile(state, a, members)) return;
        AppContext& app = *a.app;
        storage::Database& db = *a.db;
        if (!bank::createSepaFile(app, bank::SepaKind::DirectDebit, QDate(2026, 3, 15)).ok) {
            state.SkipWithError("the direct-debit file was not made");
            return;
        }

        // The collective booking of the file, then its rows written again raw.
        bookkeeping::PaymentAccounts accounts(app);
        accounts.open();
        if (!accounts.applyDefaults() || !accounts.save()) {
            state.SkipWithError("the payment accounts could not be set");
            return;
        }
        const auto collective = bookkeeping::collectivePaymentOf(db, 2026, QStringLiteral("L"));
        // The file's invoices as the booking finds them and as it leaves them.
        const QString invoicesOfFile = QStringLiteral(
            "SELECT j.Restbetrag, j.Zahlungsdatum, j.rowid FROM ZAHLUNGSPOSTEN z JOIN JAHRESRECHNUNG j"
            " ON j.Rechnungsnr = z.JRNr WHERE z.SZNr = ? ORDER BY j.rowid");
        const std::string setInvoice = "UPDATE JAHRESRECHNUNG SET Restbetrag = ?, Zahlungsdatum = ? WHERE rowid = ?";
        const QVariantList file{collective ? collective->SZNr : 0};
        const TableRows invoicesBefore = rowsFor(db, invoicesOfFile, file, setInvoice);
        std::optional<int> booked;
        const Timing book = timed([&] {
            booked = bookkeeping::bookCollective(
                app, {collective ? collective->SZNr : 0, bookkeeping::PaymentKind::Bank1, QStringLiteral("20.03.2026"), {}});
        });
        if (!booked) {
            state.SkipWithError("the collective booking failed");
            return;
        }
        std::vector<TableRows> tables;
        tables.push_back(takeRows(db, QStringLiteral("ZAHLUNG"), QStringLiteral("ZNr")));
        bool inserted = false;
        const Timing raw = timed([&] { inserted = rawInsert(db, tables); });
        if (!inserted) {
            state.SkipWithError("the raw insert failed");
            return;
        }
        // Again with the invoices: they go back to where the booking found them (not timed), then
        // the payment records and the invoices' new values are written raw in one transaction.
        const TableRows invoicesAfter = rowsFor(db, invoicesOfFile, file, setInvoice);
        std::vector<TableRows> all;
        all.push_back(takeRows(db, QStringLiteral("ZAHLUNG"), QStringLiteral("ZNr")));
        all.push_back(invoicesAfter);
        Timing rawAll;
        if (rawInsert(db, {invoicesBefore})) rawAll = timed([&] { inserted = rawInsert(db, all); });
        if (!inserted || rawAll.wall <= 0) {
            state.SkipWithError("the raw insert with the invoices failed");
            return;
        }

        state.SetIterationTime(book.wall);
        state.counters["payments"] = double(tables.front().rows.size());
        state.counters["raw_s"] = raw.wall;
        state.counters["ratio"] = book.wall / raw.wall;
        state.counters["cpu_ratio"] = book.cpu / raw.cpu;
        state.counters["raw_all_s"] = rawAll.wall;
        state.counters["ratio_all"] = book.wall / rawAll.wall;
    }
    state.SetItemsProcessed(state.iterations() * members);
}

const bool registered = [] {
    // A third of a second on a shared machine varies by half from run to run: the median of five.
    for (auto* b : {bench::registerWholeRun("BM_SepaDirectDebit", BM_SepaDirectDebit, {10000}),
                    bench::registerWholeRun("BM_SepaCollectiveBooking", BM_SepaCollectiveBooking, {10000})})
        b->Repetitions(5)->ReportAggregatesOnly(true);
    return true;
}();

}  // namespace
