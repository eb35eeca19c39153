// Payments of annual invoices: single payments, credits, reversals and the collective payment of a
// SEPA file, with their texts and remaining amounts; the receivables account stays equal to the
// open invoices, also as `ledger` reads the exported journal.
#include "bank/bank_check.h"
#include "bank/sepa_file.h"
#include "bank/sepa_maintenance.h"
#include "bookkeeping/collective_payment.h"
#include "bookkeeping/journal_export.h"
#include "bookkeeping/payment_accounts.h"
#include "bookkeeping/payments.h"
#include "bookkeeping/posting_rule.h"
#include "payment_books_fixture.h"
#include "ledger_support.h"
#include "storage/record_creators.h"
#include "storage/run_protocol.h"
#include "support/collection_fixture.h"

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

class Payments : public test::PaymentBooks {
protected:
    Payments() : test::PaymentBooks(QDate(2026, 3, 1)) {}

    QString lastText() { return a.db().scalar(QStringLiteral("SELECT Text FROM BUCHUNG ORDER BY BNr DESC LIMIT 1")).toString(); }
    QString kindOf(int bnr) { return a.db().scalar(QStringLiteral("SELECT ResString FROM ZAHLUNG WHERE ZBNr = ?"), {bnr}).toString(); }

    // Receivables (debit minus credit) equal to the open amounts, in KONTO and as ledger sums it.
    void expectReceivablesMatchOpenInvoices() {
        const Money open = Money::fromUnits(a.db().scalar(QStringLiteral("SELECT COALESCE(SUM(Restbetrag), 0) FROM JAHRESRECHNUNG")).toLongLong());
        const auto r = acc(1401);
        EXPECT_EQ(r.Soll - r.Haben, open);
        const QString journal = a.paths().startDir + QStringLiteral("/buch.ledger");
        writeLedgerJournal(a.db(), 2026, journal);
        EXPECT_EQ(test::ledgerBalances(journal).value(1401), divRoundHalfAway(open.units(), 100));
    }

    std::optional<int> pay(qint64 rnr, const char* amount, PaymentKind kind = PaymentKind::Bank1) {
        return bookPayment(app, {rnr, eur(amount), QStringLiteral("10.03.2026"), kind, QStringLiteral("B1"), false});
    }
};

TEST_F(Payments, SinglePaymentsCreditsAndReversalsWithTheirTexts) {
    const qint64 r1 = invoice(1, "Albers", "120,00");
    const qint64 r2 = invoice(2, "Brandt", "80,50");
    const qint64 r3 = invoice(3, "Claus", "-25,50");
    struct Step {
        qint64 rnr;
        const char* amount;
        const char* text;
        const char* kind;
        const char* restAfter;
    };
    for (const Step& s : {Step{r1, "50,00", "Teilzahlung  Albers 2026", "TZAHLUNG", "70,00"},
                          Step{r1, "70,00", "Restzahlung  Albers 2026", "TZAHLUNG", "0,00"},
                          Step{r2, "80,50", "Zahlung  Brandt 2026", "ZAHLUNG", "0,00"},
                          Step{r3, "-25,50", "Gutschrift  Claus 2026", "GUTSCHRIFT", "0,00"}}) {
        SCOPED_TRACE(s.text);
        const auto bnr = pay(s.rnr, s.amount);
        ASSERT_TRUE(bnr);
        EXPECT_EQ(lastText(), QString::fromUtf8(s.text));
        EXPECT_EQ(kindOf(*bnr), QString::fromUtf8(s.kind));
        EXPECT_EQ(rest(s.rnr), eur(s.restAfter));
        expectReceivablesMatchOpenInvoices();
    }
    // the refund of the credit is on the credit side of the bank account
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT Buchungstyp FROM BUCHUNG ORDER BY BNr DESC LIMIT 1")).toString(), kHaben);
    EXPECT_EQ(acc(1200).Soll - acc(1200).Haben, eur("175,00"));

    // reversal of the part payment: the opposite booking, the record marked, the rest back
    const auto records = reversiblePayments(a.db(), r1);
    ASSERT_EQ(records.size(), 2u);
    ASSERT_TRUE(reversePayment(app, records.front().ZNr));
    EXPECT_EQ(lastText(), QStringLiteral("STORNO Albers 2026"));
    EXPECT_EQ(rest(r1), eur("50,00"));
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT ResString FROM ZAHLUNG WHERE ZNr = ?"), {records.front().ZNr}).toString(),
              QStringLiteral("-TZAHLUNG"));
    EXPECT_EQ(reversiblePayments(a.db(), r1).size(), 1u);
    ASSERT_TRUE(reversePayment(app, records.back().ZNr));
    EXPECT_EQ(rest(r1), eur("120,00"));
    EXPECT_EQ(invoiceByNumber(a.db(), r1)->Zahlungsdatum, QString());
    // the credit's refund reversed: the credit is open again
    ASSERT_TRUE(reversePayment(app, reversiblePayments(a.db(), r3).front().ZNr));
    EXPECT_EQ(rest(r3), eur("-25,50"));
    expectReceivablesMatchOpenInvoices();
}

TEST_F(Payments, RefusedPaymentsChangeNothing) {
    const qint64 r1 = invoice(1, "Albers", "120,00");
    const qint64 r3 = invoice(3, "Claus", "-25,50");
    const int bookings = count(QStringLiteral("SELECT COUNT(*) FROM BUCHUNG"));
    EXPECT_FALSE(pay(r1, "120,01"));
    EXPECT_FALSE(pay(r1, "0,00"));
    EXPECT_FALSE(pay(r3, "-10,00"));  // a credit is refunded whole
    EXPECT_FALSE(bookPayment(app, {r1, eur("10,00"), QStringLiteral("10.03.2025"), PaymentKind::Bank1, {}, false}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUCHUNG")), bookings);
    std::vector<QString> texts;
    for (const auto& s : a.ui.shown()) texts.push_back(s.text);
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Betrag darf Restbetrag nicht überschreiten!"),
                                           QStringLiteral("Der Zahlungsbetrag muß größer Null sein!"),
                                           QStringLiteral("Betrag darf Restbetrag nicht überschreiten!"),
                                           QStringLiteral("Ungültiges Buchungsdatum")}));
    // the confirmation, answered with Cancel: two members of one surname are told apart by the
    // invoice number and the first name
    const qint64 bernd = invoice(4, "Albers", "30,00", "Bernd");
    a.ui.clearRecord();
    for (qint64 r : {r1, bernd}) {
        a.ui.answerOkCancel(false);
        EXPECT_FALSE(bookPayment(app, {r, eur("10,00"), QStringLiteral("10.03.2026"), PaymentKind::Bank1, {}, true}));
    }
    EXPECT_EQ(a.ui.texts(QStringLiteral("confirmOkCancel")),
              (QStringList{QStringLiteral("Albers 2026\r\n10,00 € werden gebucht!\r\nRechnung 20261: Albers, Vorname"),
                           QStringLiteral("Albers 2026\r\n10,00 € werden gebucht!\r\nRechnung 20264: Albers, Bernd")}));
    EXPECT_EQ(rest(r1), eur("120,00"));
}

// Two invoices in one direct-debit file: one booking of what the file settles; its reversal gives
// each invoice back its remaining amount, earlier part payments included.
TEST_F(Payments, CollectiveBookingAndItsReversal) {
    a.clock.set(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    const qint64 r1 = invoice(1, "Albers", "120,00");
    const qint64 r2 = invoice(2, "Brandt", "80,50");
    ASSERT_EQ(bank::sepaPrecheck(app, bank::SepaKind::DirectDebit), bank::SepaPrecheck::Ok);
    ASSERT_TRUE(bank::createSepaFile(app, bank::SepaKind::DirectDebit, QDate(2026, 3, 15)).ok);
    const auto s = collectivePaymentOf(a.db(), 2026, QStringLiteral("L"));
    ASSERT_TRUE(s);

    ASSERT_TRUE(bookCollective(app, {s->SZNr, PaymentKind::Bank1, QStringLiteral("16.03.2026"), QStringLiteral("K1")}));
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT Betrag FROM BUCHUNG ORDER BY BNr DESC LIMIT 1")).toLongLong(),
              eur("200,50").units());
    EXPECT_EQ(rest(r1), Money());
    EXPECT_EQ(rest(r2), Money());
    EXPECT_TRUE(collectivePaymentOf(a.db(), 2026, QStringLiteral("L"))->Ausgefuehrt);
    expectReceivablesMatchOpenInvoices();

    ASSERT_TRUE(reverseCollective(app, {s->SZNr, PaymentKind::Bank1, {}, {}}));
    EXPECT_EQ(rest(r1), eur("120,00"));
    EXPECT_EQ(rest(r2), eur("80,50"));
    EXPECT_FALSE(collectivePaymentOf(a.db(), 2026, QStringLiteral("L"))->Ausgefuehrt);
    expectReceivablesMatchOpenInvoices();

    // with a part payment before: what the bank collects is booked, and the reversal restores it
    ASSERT_TRUE(pay(r1, "50,00"));
    ASSERT_TRUE(bookCollective(app, {s->SZNr, PaymentKind::Bank1, QStringLiteral("17.03.2026"), {}}));
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT Betrag FROM BUCHUNG ORDER BY BNr DESC LIMIT 1")).toLongLong(),
              eur("200,50").units());
    EXPECT_EQ(rest(r1), eur("-50,00"));
    expectReceivablesMatchOpenInvoices();
    // one payer's debit comes back: that share is reversed on its own
    const auto share = reversiblePayments(a.db(), r2);
    ASSERT_EQ(share.size(), 1u);
    ASSERT_TRUE(reversePayment(app, share.front().ZNr));
    EXPECT_EQ(rest(r2), eur("80,50"));
    expectReceivablesMatchOpenInvoices();
    ASSERT_TRUE(reverseCollective(app, {s->SZNr, PaymentKind::Bank1, {}, {}}));
    EXPECT_EQ(rest(r1), eur("70,00"));
    EXPECT_EQ(rest(r2), eur("80,50"));
    expectReceivablesMatchOpenInvoices();
}

// The bank collects the whole file, whatever was paid before: 120,00 and 80,50 (control sum
// 200,50) after a part payment of 20,00 on the first. The booking is 200,50, the first invoice is
// left with a credit of 20,00 that the protocol names and that is refunded like any credit; bank,
// receivables and open amounts agree after every step, also as ledger reads the journal.
TEST_F(Payments, CollectiveBookingAfterAPartPaymentBooksWhatTheBankCollects) {
    a.clock.set(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    const qint64 r1 = invoice(1, "Albers", "120,00");
    const qint64 r2 = invoice(2, "Brandt", "80,50");
    ASSERT_EQ(bank::sepaPrecheck(app, bank::SepaKind::DirectDebit), bank::SepaPrecheck::Ok);
    ASSERT_TRUE(bank::createSepaFile(app, bank::SepaKind::DirectDebit, QDate(2026, 3, 15)).ok);
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT ControlSum FROM GROUPHEADER")).toLongLong(), eur("200,50").units());
    ASSERT_TRUE(pay(r1, "20,00"));
    const auto s = collectivePaymentOf(a.db(), 2026, QStringLiteral("L"));
    a.ui.clearRecord();

    const auto bnr = bookCollective(app, {s->SZNr, PaymentKind::Bank1, QStringLiteral("16.03.2026"), {}});
    ASSERT_TRUE(bnr);
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT Betrag FROM BUCHUNG WHERE BNr = ?"), {*bnr}).toLongLong(), eur("200,50").units());
    EXPECT_EQ(rest(r1), eur("-20,00"));
    EXPECT_EQ(rest(r2), Money());
    EXPECT_EQ(acc(1401).Soll - acc(1401).Haben, eur("-20,00"));
    EXPECT_EQ(acc(1200).Soll - acc(1200).Haben, eur("220,50"));
    expectReceivablesMatchOpenInvoices();
    const QString named = QStringLiteral("Überzahlt: Albers 2026, Guthaben 20,00 €");
    EXPECT_TRUE(storage::RunProtocol(a.db()).lines().contains(named));
    EXPECT_EQ(a.ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Sammelzahlung gebucht: 2 Rechnungen, zusammen 200,50 €.\n") + named});

    // the credit is refunded like any credit
    ASSERT_TRUE(pay(r1, "-20,00"));
    EXPECT_EQ(rest(r1), Money());
    EXPECT_EQ(acc(1200).Soll - acc(1200).Haben, eur("200,50"));
    expectReceivablesMatchOpenInvoices();

    // the debits come back: each invoice gets back what the bank had collected on it
    ASSERT_TRUE(reverseCollective(app, {s->SZNr, PaymentKind::Bank1, {}, {}}));
    EXPECT_EQ(rest(r1), eur("120,00"));
    EXPECT_EQ(rest(r2), eur("80,50"));
    EXPECT_EQ(acc(1200).Soll - acc(1200).Haben, Money());
    expectReceivablesMatchOpenInvoices();

    // booked once more, one payer's debit comes back on its own: that share gives back its 120,00
    ASSERT_TRUE(bookCollective(app, {s->SZNr, PaymentKind::Bank1, QStringLiteral("18.03.2026"), {}}));
    ASSERT_TRUE(reversePayment(app, reversiblePayments(a.db(), r1).back().ZNr));
    EXPECT_EQ(rest(r1), eur("120,00"));
    EXPECT_EQ(acc(1200).Soll - acc(1200).Haben, eur("80,50"));
    expectReceivablesMatchOpenInvoices();
}

// A credit refunded by hand and then paid out again by the credit-transfer file: the transfer
// is booked as paid out, and the member owes it back.
TEST_F(Payments, CreditTransferOfARefundedCreditLeavesItOwed) {
    a.clock.set(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    invoice(1, "Albers", "120,00");
    const qint64 r3 = invoice(3, "Claus", "-25,50");
    ASSERT_TRUE(bank::createSepaFile(app, bank::SepaKind::CreditTransfer, QDate(2026, 3, 15)).ok);
    ASSERT_TRUE(pay(r3, "-25,50"));
    const auto s = collectivePaymentOf(a.db(), 2026, QStringLiteral("G"));
    ASSERT_TRUE(s);
    a.ui.clearRecord();
    const auto bnr = bookCollective(app, {s->SZNr, PaymentKind::Bank1, QStringLiteral("16.03.2026"), {}});
    ASSERT_TRUE(bnr);
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT Betrag FROM BUCHUNG WHERE BNr = ?"), {*bnr}).toLongLong(), eur("25,50").units());
    EXPECT_EQ(rest(r3), eur("25,50"));
    EXPECT_EQ(acc(1200).Soll - acc(1200).Haben, eur("-51,00"));
    expectReceivablesMatchOpenInvoices();
    EXPECT_EQ(a.ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Sammelzahlung gebucht: 1 Rechnung, zusammen 25,50 €.\n"
                                         "Zuviel ausgezahlt: Claus 2026, offen 25,50 €")});
}

// A file booked as a collective payment cannot be taken back: its booking would be left without
// its items. Once the collective payment is reversed the take-back goes through, and the
// receivables stay equal to the open invoices at every step.
TEST_F(Payments, TakeBackOfABookedFileIsRefusedUntilItsReversal) {
    a.clock.set(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    const qint64 r1 = invoice(1, "Albers", "120,00");
    invoice(2, "Brandt", "80,50");
    ASSERT_TRUE(pay(r1, "20,00"));
    ASSERT_EQ(bank::sepaPrecheck(app, bank::SepaKind::DirectDebit), bank::SepaPrecheck::Ok);
    ASSERT_TRUE(bank::createSepaFile(app, bank::SepaKind::DirectDebit, QDate(2026, 3, 15)).ok);
    const auto s = collectivePaymentOf(a.db(), 2026, QStringLiteral("L"));
    ASSERT_TRUE(bookCollective(app, {s->SZNr, PaymentKind::Bank1, QStringLiteral("16.03.2026"), {}}));
    expectReceivablesMatchOpenInvoices();
    a.ui.clearRecord();

    EXPECT_FALSE(bank::takeBackSepaFile(app, 2026, bank::SepaKind::DirectDebit));
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("Die Lastschriftdatei ist bereits als Sammelzahlung gebucht.\n"
                                         "Bitte erst die Sammelzahlung stornieren!")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGSPOSTEN")), 2);
    EXPECT_TRUE(collectivePaymentOf(a.db(), 2026, QStringLiteral("L"))->Ausgefuehrt);
    expectReceivablesMatchOpenInvoices();

    ASSERT_TRUE(reverseCollective(app, {s->SZNr, PaymentKind::Bank1, {}, {}}));
    expectReceivablesMatchOpenInvoices();
    ASSERT_TRUE(bank::takeBackSepaFile(app, 2026, bank::SepaKind::DirectDebit));
    EXPECT_FALSE(collectivePaymentOf(a.db(), 2026, QStringLiteral("L")));
    EXPECT_EQ(rest(r1), eur("100,00"));
    expectReceivablesMatchOpenInvoices();
    // the year is collected again and booked: still in step
    ASSERT_TRUE(bank::createSepaFile(app, bank::SepaKind::DirectDebit, QDate(2026, 3, 20)).ok);
    const auto again = collectivePaymentOf(a.db(), 2026, QStringLiteral("L"));
    ASSERT_TRUE(bookCollective(app, {again->SZNr, PaymentKind::Bank1, QStringLiteral("21.03.2026"), {}}));
    EXPECT_EQ(rest(r1), eur("-20,00"));  // the part payment is a credit now
    expectReceivablesMatchOpenInvoices();
}

}  // namespace
