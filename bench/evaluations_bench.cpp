// The evaluations of a large year. The trial balance over a year of 200,000 postings (vouchers
// generated through the posting rule) against `ledger -f JOURNAL bal` on the journal the
// program exports for the same year, both timed in the same run: the counter "ratio" is
// ledger's time over the trial balance's (the aim is at least 10), "cpu_ratio" the same in CPU
// time; "first_s" is the year's first
// list, which also writes every booking's date value. The account sheets of every
// account and a journal run over the same year at growing sizes show whether they stay linear
// ("us_per_posting" should hold still as the year grows).
#include "bookkeeping/account_sheets.h"
#include "bookkeeping/accounts.h"
#include "bookkeeping/chart_of_accounts.h"
#include "bookkeeping/closing_control.h"
#include "bookkeeping/journal.h"
#include "bookkeeping/journal_export.h"
#include "bookkeeping/opening_balances.h"
#include "bookkeeping/posting_rule.h"
#include "bookkeeping/trial_balance.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/protocol_log.h"
#include "common/scripted_interaction.h"
#include "storage/association_setup.h"
#include "storage/database.h"
#include "storage/record_creators.h"
#include "storage/transaction.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <random>
#include <sys/resource.h>

using namespace plvx;
using namespace plvx::bookkeeping;

namespace {

constexpr int kYear = 2026;

// One association whose year holds `n` generated postings.
struct BookedYear {
    QTemporaryDir dir;
    AssociationPaths paths{dir.path(), QStringLiteral("Bench")};
    FixedClock clock{QDate(2027, 1, 15)};
    ScriptedInteraction ui;
    std::unique_ptr<ProtocolLog> log;
    std::unique_ptr<storage::Database> db;
    QString error;

    AppContext app() { return AppContext{*db, ui, *log, clock, paths}; }

    explicit BookedYear(int n) {
        // The association is made in the year it books, then the clock moves past its end.
        FixedClock made(QDate(kYear, 3, 1));
        ui.answerYesNo(true);  // "Jahr … korrekt?"
        if (!storage::createAssociation(paths, made, ui)) {
            error = QStringLiteral("the association could not be created");
            return;
        }
        db = storage::Database::open(paths.databaseFile());
        log = std::make_unique<ProtocolLog>(paths.associationDir(), clock);
        AppContext a = app();
        ClosingControl control(a);
        if (!control.selectYear(kYear) || !control.setMethod(QStringLiteral("b")) || !control.confirm()) {
            error = QStringLiteral("the closing method could not be confirmed");
            return;
        }
        const std::vector<int> numbers{1000, 1200, 1410, 1600, 2900, 4000, 4001, 5900, 8000, 8001};
        std::vector<Account> accounts;
        ChartOfAccounts chart(a);
        for (int knr : numbers) {
            if (!accountByNumber(*db, kYear, knr)) {
                const auto g = groupContaining(*db, knr);
                if (!g || !(g->Pflegbar ? chart.addNew(kYear, g->Kgr, QString::number(knr), g->Bezeichnung)
                                        : chart.addFromGroup(kYear, g->Kgr))) {
                    error = QStringLiteral("account %1 could not be opened").arg(knr);
                    return;
                }
            }
            accounts.push_back(*accountByNumber(*db, kYear, knr));
        }
        OpeningBalances ob(a);
        if (!ob.open() || !ob.set(accounts[1].IKNr, QStringLiteral("01.01.2026"), QStringLiteral("10000,00"), QStringLiteral("s"))) {
            error = QStringLiteral("the opening balance was refused");
            return;
        }

        std::mt19937 random(17);
        auto pick = [&](int k) { return int(random() % unsigned(k)); };
        storage::TFTabFunc creators(*db, ui, *log);
        storage::Transaction tx(*db);
        for (int i = 0; i < n; ++i) {
            const size_t k = size_t(pick(int(accounts.size())));
            size_t g = k;
            while (g == k) g = size_t(pick(int(accounts.size())));
            const QString kk = accounts[k].steuerart(), kg = accounts[g].steuerart();
            QStringList keys{QStringLiteral("0")};
            if (kk != kg) {
                if (kk == QLatin1String("m") || kg == QLatin1String("m")) keys << QStringLiteral("1") << QStringLiteral("2");
                if (kk == QLatin1String("v") || kg == QLatin1String("v")) keys << QStringLiteral("3") << QStringLiteral("4");
            }
            BookingInput in;
            in.Jahr = kYear;
            in.Konto = accounts[k].IKNr;
            in.Gegenkonto = accounts[g].IKNr;
            in.Betrag = Money::fromCents(1 + pick(300000));
            in.Buchungstyp = pick(2) ? QStringLiteral("s") : QStringLiteral("h");
            in.Datum = formatDate(QDate(kYear, 1, 1).addDays(pick(365)));
            in.Belegnr = QStringLiteral("G%1").arg(i);
            in.Text = QStringLiteral("Generiert");
            in.Steuerschluessel = keys[pick(int(keys.size()))];
            if (!createBooking(*db, creators, in)) {
                error = QStringLiteral("a booking was refused");
                return;
            }
        }
        tx.commit();
    }
};

// CPU seconds of this process, or of its finished children: on a machine shared with builds the
// wall-clock ratio swings with the load, the CPU ratio much less.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TrialBalanceAgainstLedger(benchmark::State& state) {
    const QString ledger = QStandardPaths::findExecutable(QStringLiteral("ledger"));
    if (ledger.isEmpty()) {
        state.SkipWithError("ledger is not installed");
        return;
    }
    const int n = int(state.range(0));
    BookedYear year(n);
    if (!year.error.isEmpty()) {
        state.SkipWithError(year.error.toStdString().c_str());
        return;
    }
    AppContext app = year.app();
    const QString journal = QDir(year.dir.path()).filePath(QStringLiteral("jahr.ledger"));
    writeLedgerJournal(*year.db, kYear, journal);
    // The year's first list also gives every booking its date value; the timed runs are the
    // lists after it.
    const auto firstStart = std::chrono::steady_clock::now();
    if (!TrialBalance(app).create(QDate(kYear, 12, 31))) {
        state.SkipWithError("the trial balance failed");
        return;
    }
    const double first = secondsSince(firstStart);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds(RUSAGE_SELF);
        TrialBalance list(app);
        if (!list.create(QDate(kYear, 12, 31))) {
            state.SkipWithError("the trial balance failed");
            return;
        }
        const double ours = secondsSince(start);
        const double oursCpu = cpuSeconds(RUSAGE_SELF) - cpuStart;
        const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);

        start = std::chrono::steady_clock::now();
        QProcess process;
        process.start(ledger, {QStringLiteral("-f"), journal, QStringLiteral("bal")});
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            state.SkipWithError("ledger failed");
            return;
        }
        const double theirs = secondsSince(start);
        const double theirsCpu = cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
        state.SetIterationTime(ours);
        state.counters["ledger_s"] = theirs;
        state.counters["ratio"] = theirs / ours;
        state.counters["cpu_ratio"] = theirsCpu / oursCpu;
        state.counters["first_s"] = first;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The sheets of every account and one journal run with its printout rows, over one year.
void BM_AccountSheetsAndJournal(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        BookedYear year(n);
        if (!year.error.isEmpty()) {
            state.SkipWithError(year.error.toStdString().c_str());
            return;
        }
        AppContext app = year.app();
        year.ui.answerOkCancel(true);  // "Die Erstellung der Kontenblätter kann einige Minuten dauern. …"
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        const auto sheets = AccountSheets(app).createCurrent(kYear);
        const double sheetSeconds = secondsSince(start);
        start = std::chrono::steady_clock::now();
        Journal journal(app);
        const auto run = journal.create(kYear);
        const bool prepared = run && journal.prepare(run->JNr);
        const double journalSeconds = secondsSince(start);
        if (!sheets || *sheets == 0 || !prepared) {
            state.SkipWithError("sheets or journal failed");
            return;
        }
        state.counters["sheets_s"] = sheetSeconds;
        state.counters["journal_s"] = journalSeconds;
        state.counters["us_per_posting"] = (sheetSeconds + journalSeconds) * 1e6 / n;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_TrialBalanceAgainstLedger)->Arg(200000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccountSheetsAndJournal)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
