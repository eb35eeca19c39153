#pragma once
// Books ready for payments of annual invoices: the closing method confirmed, the bank, cash,
// receivables and contribution accounts open, the four payment accounts set to their defaults,
// and posted invoices of direct-debit payers with their mandates.

#include "bookkeeping/payment_accounts.h"
#include "bookkeeping/payments.h"
#include "bookkeeping/posting_rule.h"
#include "books_fixture.h"
#include "storage/record_creators.h"
#include "support/collection_fixture.h"

namespace plvx::test {

class PaymentBooks : public Books {
protected:
    explicit PaymentBooks(QDate today) : Books(today), c(a.db(), today.year()) {}

    void SetUp() override {
        confirm("b");
        for (int knr : {1000, 1200, 1401, 2100}) open(knr);
        bookkeeping::PaymentAccounts pa(app);
        pa.open();
        ASSERT_TRUE(pa.applyDefaults());
        ASSERT_TRUE(pa.save());
        a.ui.clearRecord();
    }

    // A posted invoice: its receivable booked by the posting rule. A direct-debit payer ("l") gets a
    // mandate; a person of an earlier invoice is not made again.
    qint64 invoice(int pnr, const char* name, const char* amount, const char* vorname = "Vorname", const char* method = "l",
                   int invoiceYear = 0) {
        if (!a.db().selectOne(QStringLiteral("SELECT PNr FROM PERSON WHERE PNr = ?"), {pnr})) {
            c.person(pnr, QString::fromUtf8(name), QString::fromUtf8(vorname), QString::fromLatin1(method));
            if (QLatin1String(method) == QLatin1String("l")) c.mandate(pnr, QStringLiteral("M-%1").arg(pnr));
        }
        const Money m = eur(amount);
        const qint64 rnr = c.invoice(pnr, m, true, invoiceYear);
        storage::TFTabFunc creators(a.db(), a.ui, a.log());
        bookkeeping::BookingInput b{.Jahr = year, .Konto = acc(2100).IKNr, .Gegenkonto = acc(1401).IKNr,
                                    .Betrag = m.isNegative() ? -m : m,
                                    .Buchungstyp = m.isNegative() ? bookkeeping::kSoll : bookkeeping::kHaben,
                                    .Belegnr = QString::number(rnr), .Datum = QStringLiteral("01.03.%1").arg(year),
                                    .Text = QString::fromUtf8(name)};
        EXPECT_TRUE(bookkeeping::createBooking(a.db(), creators, b));
        return rnr;
    }

    Money rest(qint64 rnr) { return bookkeeping::invoiceByNumber(a.db(), rnr)->Restbetrag; }

    Collection c;
};

}  // namespace plvx::test
