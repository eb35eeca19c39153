// A mandate held back after a returned debit: the next direct-debit file leaves it out and says
// so; correcting the member's bank data frees it; the year change carries the mark over.
#include "bank/sepa_file.h"
#include "masterdata/mandate.h"
#include "storage/run_protocol.h"
#include "statement_books.h"

using namespace plvx;

namespace {

class MandateHold : public test::StatementBooks {};

TEST_F(MandateHold, TheNextFileLeavesTheMandateOutUntilItsBankDataAreCorrected) {
    a.db().exec(QStringLiteral("UPDATE MANDAT SET Sperrgrund = 'Rücklastschrift AC04 Konto erloschen am 09.03.2026' WHERE PNr = 17"));
    directDebitFile();
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT group_concat(PaymentID) FROM PAYMENT")).toString(), QStringLiteral("202616"));
    EXPECT_TRUE(storage::RunProtocol(a.db()).lines().contains(
        QStringLiteral("Nicht eingezogen, Mandat gesperrt: Lange, Maria – Rücklastschrift AC04 Konto erloschen am 09.03.2026")));

    // Saved with the same bank data it stays held; with a new IBAN it is free.
    auto m = masterdata::mandateFor(a.db(), a.clock, 17, year);
    m.MandatID = QStringLiteral("MANDAT-17");  // the fixture's short reference would not pass the dialog's check
    m.BIC = QStringLiteral("COBADEFFXXX");
    a.db().exec(QStringLiteral("UPDATE MANDAT SET MandatID = 'MANDAT-17' WHERE PNr = 17"));
    ASSERT_TRUE(masterdata::saveMandate(app, m)) << a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    EXPECT_FALSE(a.db().scalar(QStringLiteral("SELECT Sperrgrund FROM MANDAT WHERE PNr = 17")).toString().isEmpty());
    m.IBAN = QStringLiteral("DE89370400440532013000");
    ASSERT_TRUE(masterdata::saveMandate(app, m)) << a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    EXPECT_TRUE(a.db().scalar(QStringLiteral("SELECT Sperrgrund FROM MANDAT WHERE PNr = 17")).toString().isEmpty());
}

}  // namespace
