// A bank statement read in, matched and booked against the demo association's invoice run.
//
// BM_StatementMatch (lines, members): a camt.053 statement of `lines` transfers, each paying an
// open invoice by its reference (a third by the RF reference, a third by the invoice number in the
// remittance, a third naming only the member), read in (which matches every line), then matched
// once more on its own. Counters: import_s, match_s, per_line_us (match_s per line) and lines; the
// times grow with the lines and with the invoices, not with their product (compare the sizes).
//
// BM_StatementBooking (members): every line confirmed and the statement booked in one run, against
// a raw insert of the payment records and bookings it wrote: raw_s, ratio (the aim: within the
// invoice run's ratio to its raw write) and cpu_ratio.
#include "bankimport/line_decisions.h"
#include "bankimport/matching.h"
#include "bankimport/rf_reference.h"
#include "bankimport/statement_booking.h"
#include "bankimport/statement_import.h"
#include "bench_association.h"
#include "bench_registration.h"
#include "bench_rows.h"
#include "billing/invoice_run.h"
#include "bookkeeping/payment_accounts.h"
#include "yearly/demo.h"
#include "storage/transaction.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace plvx;
using namespace plvx::bench;

namespace {

// The demo association with its invoices posted and its payment accounts set; false after SkipWithError.
bool prepared(benchmark::State& state, BenchAssociation& a, int members) {
    if (!a.create() || !yearly::fillDemoAssociation(*a.app, {members, 1})) {
        state.SkipWithError("the association could not be made");
        return false;
    }
    const auto invoices = billing::runInvoiceCreation(*a.app, QStringLiteral("01.03.2026"));
    bookkeeping::PaymentAccounts accounts(*a.app);
    accounts.open();
    if (!invoices || !invoices->posted || !accounts.applyDefaults() || !accounts.save()) {
        state.SkipWithError("the invoice run or the payment accounts failed");
        return false;
    }
    return true;
}

// A statement of `lines` transfers on the association's account paying its open invoices.
QString statementFile(BenchAssociation& a, int lines) {
    storage::Database& db = *a.db;
    const QString iban = db.scalar(QStringLiteral("SELECT IBAN FROM VEREIN")).toString();
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:"
                                 "camt.053.001.02\"><BkToCstmrStmt><GrpHdr><MsgId>B</MsgId></GrpHdr><Stmt><Id>BENCH</Id>"
                                 "<Acct><Id><IBAN>%1</IBAN></Id></Acct>")
                      .arg(iban);
    int n = 0;
    for (const auto& r : db.select(QStringLiteral("SELECT j.Rechnungsnr, j.Restbetrag, p.Name, p.Vorname FROM JAHRESRECHNUNG j"
                                                  " JOIN PERSON p ON p.PNr = j.PNr WHERE j.Restbetrag > 0 ORDER BY j.Rechnungsnr LIMIT ?"),
                                   {lines})) {
        const QString rnr = r.text("Rechnungsnr");
        QString remittance;
        switch (n++ % 3) {
        case 0: remittance = QStringLiteral("<Strd><CdtrRefInf><Ref>%1</Ref></CdtrRefInf></Strd>").arg(bankimport::makeRfReference(rnr)); break;
        case 1: remittance = QStringLiteral("<Ustrd>Jahresrechnung %1</Ustrd>").arg(rnr); break;
        default: remittance = QStringLiteral("<Ustrd>Pacht %1 %2</Ustrd>").arg(r.text("Vorname"), r.text("Name")).toHtmlEscaped();
        }
        xml += QStringLiteral("<Ntry><Amt Ccy=\"EUR\">%1</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2026-03-20</Dt>"
                              "</BookgDt><NtryDtls><TxDtls><Refs><EndToEndId>NOTPROVIDED</EndToEndId></Refs><RmtInf>%2</RmtInf>"
                              "</TxDtls></NtryDtls></Ntry>")
                   .arg(r.money("Restbetrag").toPlain().replace(u',', u'.'), remittance);
    }
    xml += QStringLiteral("</Stmt></BkToCstmrStmt></Document>");
    const QString path = QDir(a.dir.path()).filePath(QStringLiteral("auszug.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml.toUtf8()) < 0) return {};
    return path;
}

void BM_StatementMatch(benchmark::State& state) {
    const int lines = int(state.range(0)), members = int(state.range(1));
    for (auto _ : state) {
        BenchAssociation a;
        if (!prepared(state, a, members)) return;
        const QString file = statementFile(a, lines);
        bankimport::ImportOutcome in;
        const Timing read = timed([&] { in = bankimport::importStatement(*a.app, file); });
        if (!in.KANr) {
            state.SkipWithError("the statement was not read");
            return;
        }
        Timing match;
        {
            storage::Transaction tx(*a.db);
            match = timed([&] { bankimport::matchStatement(*a.db, in.KANr); });
        }
        state.SetIterationTime(match.wall);
        state.counters["lines"] = in.lines;
        state.counters["import_s"] = read.wall;
        state.counters["match_s"] = match.wall;
        state.counters["per_line_us"] = match.wall * 1e6 / std::max(1, in.lines);
        state.counters["matched"] = in.counts.matched;
    }
}

void BM_StatementBooking(benchmark::State& state) {
    const int members = int(state.range(0));
    for (auto _ : state) {
        BenchAssociation a;
        if (!prepared(state, a, members)) return;
        const auto in = bankimport::importStatement(*a.app, statementFile(a, members));
        if (!in.KANr) {
            state.SkipWithError("the statement was not read");
            return;
        }
        // Every suggestion confirmed: the run books every line.
        a.db->exec(QStringLiteral("UPDATE AUSZUGSZEILE SET Entscheidung = 'b' WHERE Gruppe IN ('z', 'v')"));
        a.db->exec(QStringLiteral("UPDATE AUSZUGSZEILE SET Entscheidung = 'a' WHERE Gruppe NOT IN ('z', 'v')"));
        const int paymentsBefore = a.db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNG")).toInt();
        bankimport::BookingOutcome out;
        const Timing book = timed([&] { out = bankimport::bookStatement(*a.app, in.KANr); });
        if (!out.ok) {
            state.SkipWithError("the statement was not booked");
            return;
        }
        std::vector<TableRows> tables;
        tables.push_back(takeRows(*a.db, QStringLiteral("ZAHLUNG"), QStringLiteral("ZNr")));
        tables.push_back(takeRows(*a.db, QStringLiteral("BUCHUNG"), QStringLiteral("BNr")));
        bool inserted = false;
        const Timing raw = timed([&] { inserted = rawInsert(*a.db, tables); });
        if (!inserted) {
            state.SkipWithError("the raw insert failed");
            return;
        }
        state.SetIterationTime(book.wall);
        state.counters["payments"] = double(out.payments);
        state.counters["records_before"] = paymentsBefore;
        state.counters["raw_s"] = raw.wall;
        state.counters["ratio"] = book.wall / raw.wall;
        state.counters["cpu_ratio"] = book.cpu / raw.cpu;
    }
}

const bool registered = [] {
    benchmark::internal::Benchmark* match = benchmark::RegisterBenchmark("BM_StatementMatch", BM_StatementMatch);
    for (auto [lines, members] : {std::pair{2500, 10000}, {5000, 10000}, {10000, 10000}, {2500, 2500}, {5000, 5000}})
        match->Args({lines, members});
    match->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    bench::registerWholeRun("BM_StatementBooking", BM_StatementBooking, {10000});
    return true;
}();

}  // namespace
