// The invoice run and its take-back on a disk that fails at any write or sync: the books are
// afterwards exactly as before the run or as after it, and the receivables equal the open amounts.
#include "billing/invoice_run.h"
#include "billing/invoice_takeback.h"
#include "invoice_fixture.h"
#include "support/database_dump.h"
#include "support/fault_sweep.h"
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
    // Runs `work` with each of its writes and syncs failing in turn (support/fault_sweep.h).
    void sweep(const char* name, const std::function<bool()>& work,
               const std::function<bool()>& resumable = [] { return false; }) {
        test::sweepFailingDisk(disk, db, name, [this] { return onDisk(); }, work, resumable);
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
