// The invoice run and its take-back on a disk that fails at any write or sync: the books are
// afterwards exactly as before the run or as after it, and the receivables equal the open amounts.
#include "billing/invoice_run.h"
#include "billing/invoice_takeback.h"
#include "invoice_fixture.h"
#include "support/database_dump.h"
#include "support/faulty_disk.h"

#include <functional>
#include <sqlite3.h>

using namespace plvx;
using namespace plvx::billing;
using plvx::test::eur;

namespace {

// Registered before the association is made, so its database goes through the faulty disk.
struct OnAFaultyDisk {
    test::FaultyDisk disk;
};

class InvoiceFaults : protected OnAFaultyDisk, public test::InvoiceTest {
protected:
    void association() {
        fees("a", "20,00", "40,00", "3,00");
        price("Pachtpreis1", 0.0225);
        for (int p = 1; p <= 9; ++p) {
            person(p, QStringLiteral("Name%1").arg(p), "V");
            garden(p, QStringLiteral("%1").arg(p, 4, 10, QChar(u'0')), 200 + 10 * p, 1);
        }
        const int wege = levy("Wegebau", "10,00");
        for (int p : {2, 5, 7}) storage::insertRow(db, "MITGLIED_UMLAGE", {{"MNr", p}, {"UNr", wege}, {"Jahr", 2026}});
    }
    static void copy(sqlite3* to, sqlite3* from) {
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
        ASSERT_NE(b, nullptr);
        sqlite3_backup_step(b, -1);
        ASSERT_EQ(sqlite3_backup_finish(b), SQLITE_OK);
    }
    // The books as on the disk, read by a connection of its own (a hot journal is played back),
    // with the check that the receivables are the open amounts of the posted invoices.
    QStringList onDisk() {
        auto fresh = storage::Database::open(assoc.paths().databaseFile());
        const Money receivables = Money::fromUnits(
            fresh->scalar("SELECT coalesce(sum(Stand), 0) FROM KONTO WHERE KNr = 1401 AND Jahr = 2026").toLongLong());
        const Money open = Money::fromUnits(
            fresh->scalar("SELECT coalesce(sum(Restbetrag), 0) FROM JAHRESRECHNUNG WHERE Sollstellung = 1").toLongLong());
        EXPECT_EQ(receivables, open) << "receivables against open amounts";
        return test::dumpDatabase(*fresh, {"PROTOKOLL"});
    }
    // Runs `work` with the n-th write or sync failing, for every n of a run without faults, each
    // time from the state before: afterwards the books are as before or, where `work` succeeded,
    // as after the run (or in a state `resumable` accepts, one a later run completes).
    void sweep(const char* name, const std::function<bool()>& work,
               const std::function<bool()>& resumable = [] { return false; }) {
        const auto saved = storage::Database::open(QStringLiteral(":memory:"), storage::Database::Mode::CreateNew);
        copy(saved->handle(), db.handle());
        const QStringList before = onDisk();
        disk.count();
        ASSERT_TRUE(work()) << name;
        const int operations = disk.operations();
        const QStringList after = onDisk();
        ASSERT_NE(after, before) << name;
        for (test::FaultyDisk::Fault fault : {test::FaultyDisk::Full, test::FaultyDisk::IoError}) {
            for (int n = 1; n <= operations; ++n) {
                SCOPED_TRACE(QStringLiteral("%1: fault %2 at %3 of %4").arg(name).arg(int(fault)).arg(n).arg(operations).toStdString());
                copy(db.handle(), saved->handle());
                disk.failAt(n, fault);
                const bool done = work();
                disk.off();
                ASSERT_TRUE(disk.fired());
                const QStringList now = onDisk();
                if (done) EXPECT_EQ(now, after);
                else EXPECT_TRUE(now == before || resumable())
                    << "the books are neither before nor after the run";
            }
        }
    }
};

}  // namespace

TEST_F(InvoiceFaults, TakeBackOnAFailingDiskLeavesTheInvoicesWholeOrGone) {
    association();
    ASSERT_TRUE(runInvoiceCreation(app, QStringLiteral("15.03.2026")).has_value());
    ASSERT_EQ(count("JAHRESRECHNUNG", "Sollstellung = 1"), 9);
    sweep("take-back", [&] {
        ui.answerOkCancel(true);
        return takeBackInvoiceRun(app);
    });
}

TEST_F(InvoiceFaults, TheInvoiceRunOnAFailingDiskLeavesNoHalfRun) {
    association();
    // A posting that fails alone leaves the invoices made and none of them posted, by design:
    // they are posted later.
    auto madeNotPosted = [&] {
        auto fresh = storage::Database::open(assoc.paths().databaseFile());
        return fresh->scalar("SELECT count(*) FROM JAHRESRECHNUNG WHERE Sollstellung = 0").toInt() == 9 &&
               fresh->scalar("SELECT count(*) FROM JAHRESRECHNUNG").toInt() == 9 &&
               fresh->scalar("SELECT count(*) FROM BUCHUNG").toInt() == 0 &&
               fresh->scalar("SELECT JErstellung FROM PROGRAMMSTATUS").toInt() == 2026;
    };
    sweep("invoice run", [&] {
        const auto r = runInvoiceCreation(app, QStringLiteral("15.03.2026"));
        return r && r->posted;
    }, madeNotPosted);
}
