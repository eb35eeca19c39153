#pragma once
// The association of the statement fixtures (tests/bankimport/fixtures): its books ready for
// payments, the members who pay on 09.03.2026 with their open invoices, and the direct-debit file
// whose batch credit and returned debit the statement shows.
//
//   11 Müller, Hans      transfer   202611  120,00   pays with RF16202611
//   12 Schulze, Erna     transfer   202612   80,00   pays 50,00 naming 202612
//   13 Becker, Karl      transfer   202613   95,00   pays naming only himself; member number 45
//   14 Wolf, Peter       transfer   202614   60,00   paid by his partner
//   15 Wolf, Anna        partner of 14, her IBAN known from her mandate
//   16 Krause, Jens      direct debit 202616 100,00  collected in the file
//   17 Lange, Maria      direct debit 202617 120,00  collected, then returned AC04 with 3,50 fee

#include "bank/sepa_file.h"
#include "bookkeeping/payment_books_fixture.h"
#include "statement_files.h"

namespace plvx::test {

class StatementBooks : public PaymentBooks {
protected:
    StatementBooks() : PaymentBooks(QDate(2026, 3, 1)) {}

    void SetUp() override {
        PaymentBooks::SetUp();
        for (int knr : {7030, 2700}) open(knr);  // costs of money transactions, donations
        invoice(11, "Müller", "120", "Hans", "u");
        invoice(12, "Schulze", "80", "Erna", "u");
        invoice(13, "Becker", "95", "Karl", "u");
        a.db().exec(QStringLiteral("UPDATE PERSON SET Mitgliedsnummer = 45 WHERE PNr = 13"));
        invoice(14, "Wolf", "60", "Peter", "u");
        c.person(15, QStringLiteral("Wolf"), QStringLiteral("Anna"), QStringLiteral("u"));
        storage::insertRow(a.db(), QStringLiteral("PARTNERSCHAFT"), {{"PNr1", 14}, {"PNr2", 15}, {"PNrRechnung", 14}});
        c.mandate(15, year, {QStringLiteral("M-15"), QStringLiteral("DE33500105174444444444")});
        c.person(16, QStringLiteral("Krause"), QStringLiteral("Jens"));
        c.mandate(16, year, {QStringLiteral("M-16"), QStringLiteral("DE83500105175555555555")});
        invoice(16, "Krause", "100");
        c.person(17, QStringLiteral("Lange"), QStringLiteral("Maria"));
        c.mandate(17, year, {QStringLiteral("M-17"), QStringLiteral("DE36500105176666666666")});
        invoice(17, "Lange", "120");
        a.ui.clearRecord();
    }

    // The direct-debit file of the year (it holds 202616 and 202617).
    void directDebitFile() {
        const auto file = bank::createSepaFile(app, bank::SepaKind::DirectDebit, bank::earliestDueDate(a.clock));
        ASSERT_TRUE(file.ok) << a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
        a.ui.clearRecord();
    }

    // Money of an invoice's remaining amount.
    Money restOf(qint64 rnr) { return rest(rnr); }
};

}  // namespace plvx::test
