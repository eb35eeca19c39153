// Reading and booking a statement on a disk that fails at any write or sync: the books are
// afterwards exactly as before the run or as after it, and the receivables equal the open amounts.
#include "bankimport/line_decisions.h"
#include "bankimport/statement_booking.h"
#include "bankimport/statement_import.h"
#include "statement_books.h"
#include "support/database_dump.h"
#include "support/fault_sweep.h"

using namespace plvx;
using namespace plvx::bankimport;

namespace {

// Registered before the association is made, so its database goes through the faulty disk.
struct OnAFaultyDisk {
    test::FaultyDisk disk;
};

class BookingFaults : protected OnAFaultyDisk, public test::StatementBooks {
protected:
    QStringList onDisk() {
        auto fresh = storage::Database::open(a.paths().databaseFile());
        const Money receivables = Money::fromUnits(
            fresh->scalar(QStringLiteral("SELECT coalesce(sum(Stand), 0) FROM KONTO WHERE KNr = 1401 AND Jahr = 2026")).toLongLong());
        const Money open = Money::fromUnits(
            fresh->scalar(QStringLiteral("SELECT coalesce(sum(Restbetrag), 0) FROM JAHRESRECHNUNG WHERE Sollstellung = 1")).toLongLong());
        EXPECT_EQ(receivables, open) << "receivables against open amounts";
        return test::dumpDatabase(*fresh, {"PROTOKOLL"});
    }
};

TEST_F(BookingFaults, BookingAStatementOnAFailingDiskLeavesItWholeOrNotBookedAtAll) {
    directDebitFile();
    ASSERT_EQ(importStatement(app, test::statementFixture(QStringLiteral("camt053-v02.xml"))).KANr, 1);
    for (int zeile : {3, 4}) {
        Decision d;
        const int az = a.db().scalar(QStringLiteral("SELECT AZNr FROM AUSZUGSZEILE WHERE Zeile = ?"), {zeile}).toInt();
        ASSERT_TRUE(decideLine(app, az, d));
    }
    Decision fee;
    fee.kind = Decision::Kind::Account;
    fee.account = 7030;
    ASSERT_TRUE(decideLine(app, a.db().scalar(QStringLiteral("SELECT AZNr FROM AUSZUGSZEILE WHERE Zeile = 7")).toInt(), fee));
    test::sweepFailingDisk(disk, a.db(), "Kontoauszug buchen", [this] { return onDisk(); },
                           [this] { return bookStatement(app, 1).ok; });
}

// Reading a statement in is a run of its own: on a failing disk the statement is afterwards read
// whole, with every line matched, or not at all, so that reading it again is never refused as a
// statement read before.
TEST_F(BookingFaults, ReadingAStatementOnAFailingDiskLeavesItWholeOrNotReadAtAll) {
    directDebitFile();
    test::sweepFailingDisk(disk, a.db(), "Kontoauszug einlesen", [this] { return onDisk(); },
                           [this] { return importStatement(app, test::statementFixture(QStringLiteral("camt053-v02.xml"))).KANr == 1; });
}

}  // namespace
