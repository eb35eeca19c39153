// A day's statement read in, decided and booked: the invoices' remaining amounts, the books
// (checked by `ledger` on the exported journal), the returned debit with its fee and mandate, the
// vouchers waiting in the voucher entry, and a statement that is never read twice.

#include "bankimport/line_decisions.h"
#include "bankimport/statement_booking.h"
#include "bankimport/statement_import.h"
#include "bankimport/statement_queries.h"
#include "bookkeeping/journal_export.h"
#include "bookkeeping/ledger_support.h"
#include "statement_books.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::bankimport;
using test::eur;

namespace {

Decision kind(Decision::Kind k) {
    Decision d;
    d.kind = k;
    return d;
}
Decision account(int knr, const char* taxKey = "0", const char* pattern = "") {
    Decision d;
    d.kind = Decision::Kind::Account;
    d.account = knr;
    d.taxKey = QString::fromLatin1(taxKey);
    d.pattern = QString::fromUtf8(pattern);
    return d;
}
Decision invoiceDecision(qint64 rnr) {
    Decision d;
    d.kind = Decision::Kind::Invoice;
    d.invoice = rnr;
    return d;
}

class StatementBooking : public test::StatementBooks {
protected:
    void SetUp() override {
        StatementBooks::SetUp();
        directDebitFile();
    }

    ImportOutcome read(const char* fixture) {
        const ImportOutcome out = importStatement(app, test::statementFixture(QString::fromLatin1(fixture)));
        return out;
    }

    // AZNr of position `zeile` of statement `kaNr`.
    int line(int kaNr, int zeile) {
        return a.db().scalar(QStringLiteral("SELECT AZNr FROM AUSZUGSZEILE WHERE KANr = ? AND Zeile = ?"), {kaNr, zeile}).toInt();
    }
    QString column(int azNr, const char* field) {
        return a.db().scalar(QStringLiteral("SELECT %1 FROM AUSZUGSZEILE WHERE AZNr = ?").arg(QLatin1String(field)), {azNr}).toString();
    }
    void decide(int azNr, Decision d) { ASSERT_TRUE(decideLine(app, azNr, d)) << a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString(); }

    // KNr → debit minus credit in cents of the year's journal as `ledger` sums it.
    QMap<int, qint64> ledger() {
        const QString journal = QDir(a.paths().startDir).filePath(QStringLiteral("buch.ledger"));
        EXPECT_GT(bookkeeping::writeLedgerJournal(a.db(), year, journal), 0);
        return test::ledgerBalances(journal);
    }
};

TEST_F(StatementBooking, ADayIsReadDecidedAndBookedWithItsReturnAndVouchers) {
    const ImportOutcome in = read("camt053-v02.xml");
    ASSERT_EQ(in.KANr, 1) << a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    EXPECT_EQ(in.lines, 8);
    EXPECT_EQ(in.counts.matched, 3);    // RF reference, invoice number, the batch
    EXPECT_EQ(in.counts.returned, 1);
    EXPECT_EQ(in.counts.suggested, 2);  // by name, by the partner's IBAN
    EXPECT_EQ(in.counts.other, 2);      // the bank's fee, the donation
    // The original kept under the program's own name, byte for byte.
    QFile kept(in.keptFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), test::statementBytes(QStringLiteral("camt053-v02.xml")));
    EXPECT_TRUE(in.keptFile.endsWith(QStringLiteral("Datenaustausch/Kontoauszüge/Kontoauszug-000001.xml")));
    // The account was the association's: it is bank 1 from now on.
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT IBAN FROM ZAHLUNGSSTEUERUNG WHERE Kennzeichen = '1'")).toString(), test::kVereinIban);

    // Nothing is booked while the suggestions wait; the sure lines are.
    decide(line(1, 3), kind(Decision::Kind::Confirm));
    decide(line(1, 4), kind(Decision::Kind::Confirm));
    decide(line(1, 7), account(7030, "0", "Kontofuehrung"));
    decide(line(1, 8), account(2700));
    a.ui.clearRecord();

    const BookingOutcome out = bookStatement(app, 1);
    ASSERT_TRUE(out.ok) << a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    EXPECT_EQ(out.payments, 4);
    EXPECT_EQ(out.collectives, 1);
    EXPECT_EQ(out.returns, 1);
    EXPECT_EQ(out.vouchers, 2);
    ASSERT_EQ(out.followUp.size(), 1);
    EXPECT_EQ(out.followUp.front(), QStringLiteral("Rücklastschrift: Lange 2026, Rechnung 202617, 120,00 €, Grund AC04 Konto erloschen, "
                                                   "Gebühr 3,50 €; Mandat gesperrt, bis die Bankverbindung berichtigt ist"));

    // Paid, paid in part, paid by name and by the partner, collected, and returned (open again).
    EXPECT_EQ(restOf(202611), eur("0"));
    EXPECT_EQ(restOf(202612), eur("30"));
    EXPECT_EQ(restOf(202613), eur("0"));
    EXPECT_EQ(restOf(202614), eur("0"));
    EXPECT_EQ(restOf(202616), eur("0"));
    EXPECT_EQ(restOf(202617), eur("120"));
    EXPECT_FALSE(a.db().scalar(QStringLiteral("SELECT Sperrgrund FROM MANDAT WHERE PNr = 17")).toString().isEmpty());
    EXPECT_TRUE(a.db().scalar(QStringLiteral("SELECT Sperrgrund FROM MANDAT WHERE PNr = 16")).toString().isEmpty());

    // The books by `ledger`: the bank has what the statement moved, less the two lines still
    // vouchers; receivables are the open amounts; the fee is an expense.
    const auto books = ledger();
    EXPECT_EQ(books.value(1200), 120'00 + 50'00 + 95'00 + 60'00 + 220'00 - 123'50);
    EXPECT_EQ(books.value(1401), 575'00 - (120'00 + 50'00 + 95'00 + 60'00 + 220'00) + 120'00);
    EXPECT_EQ(books.value(1401), test::centsOf(restOf(202612) + restOf(202617)));
    EXPECT_EQ(books.value(7030), 3'50);

    // The two others wait as vouchers, each with its statement line as voucher number.
    const auto vouchers = a.db().select(QStringLiteral("SELECT Belegnr, Betrag, Buchungstyp, Gebucht FROM VORBUCHUNG ORDER BY Zeile"));
    ASSERT_EQ(vouchers.size(), 2u);
    EXPECT_EQ(vouchers[0].text("Belegnr"), QStringLiteral("KA1/7"));
    EXPECT_EQ(vouchers[0].money("Betrag"), eur("12,90"));
    EXPECT_EQ(vouchers[0].text("Buchungstyp"), QStringLiteral("h"));
    EXPECT_EQ(vouchers[1].text("Belegnr"), QStringLiteral("KA1/8"));
    EXPECT_FALSE(vouchers[1].boolean("Gebucht"));
    // Every line says what became of it and every booking names its line.
    for (int z = 1; z <= 8; ++z) EXPECT_EQ(column(line(1, z), "Gebucht"), QStringLiteral("1")) << z;
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT Belegnr FROM BUCHUNG WHERE BNr = ?"), {column(line(1, 1), "BNr")}).toString(),
              QStringLiteral("KA1/1"));
    EXPECT_TRUE(a.db().scalar(QStringLiteral("SELECT Gebucht FROM KONTOAUSZUG WHERE KANr = 1")).toBool());

    // A learned rule proposes the account for the next statement's fee.
    const MatchContext context(a.db());
    LineToMatch next;
    next.amount = eur("-12,90");
    next.remittance = QStringLiteral("Kontofuehrung Maerz 2026");
    EXPECT_EQ(context.match(next).account, 7030);
}

TEST_F(StatementBooking, AStatementIsNeverReadTwice) {
    ASSERT_TRUE(read("camt053-v02.xml").KANr);
    a.ui.clearRecord();
    struct Again {
        const char* file;
        const char* error;
    } again[] = {
        // The same file, the same statement in the other version, the same day as MT940.
        {"camt053-v02.xml", "Dieser Kontoauszug (STM-2026-031) wurde bereits am 01.03.2026 als Kontoauszug 1 eingelesen."},
        {"camt053-v08.xml", "Dieser Kontoauszug (STM-2026-031) wurde bereits am 01.03.2026 als Kontoauszug 1 eingelesen."},
        {"mt940.sta", "Der Kontoauszug enthält Buchungen, die bereits eingelesen wurden; er wird nicht eingelesen:\n"
                      "Zeile 2 (09.03.2026, 50,00 €, Erna Schulze) steht schon im Kontoauszug 1"},
    };
    for (const Again& g : again) {
        const int before = a.db().scalar(QStringLiteral("SELECT COUNT(*) FROM AUSZUGSZEILE")).toInt();
        EXPECT_EQ(read(g.file).KANr, 0) << g.file;
        ASSERT_FALSE(a.ui.texts(QStringLiteral("error")).isEmpty()) << g.file;
        EXPECT_TRUE(a.ui.texts(QStringLiteral("error")).back().startsWith(QString::fromUtf8(g.error)))
            << a.ui.texts(QStringLiteral("error")).back().toStdString();
        EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT COUNT(*) FROM AUSZUGSZEILE")).toInt(), before) << g.file;
        a.ui.clearRecord();
    }
}

TEST_F(StatementBooking, AnAccountThatIsNoPaymentAccountIsRefused) {
    // The association banks elsewhere, and bank 1 is taken by another account.
    c.verein("IBAN", QStringLiteral("DE89370400440532013000"));
    EXPECT_EQ(read("camt053-v02.xml").KANr, 0);
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("Das Konto DE02120300000000202051 des Kontoauszugs ist keinem Zahlungskonto zugeordnet. "
                                         "Bitte angeben, ob es Bank 1 oder Bank 2 ist.")});
    a.db().exec(QStringLiteral("UPDATE ZAHLUNGSSTEUERUNG SET IBAN = 'DE89370400440532013000' WHERE Kennzeichen = '1'"));
    a.ui.clearRecord();
    EXPECT_EQ(importStatement(app, test::statementFixture(QStringLiteral("camt053-v02.xml")), bookkeeping::PaymentKind::Bank1).KANr, 0);
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("Bank 1 ist dem Konto DE89370400440532013000 zugeordnet; der Kontoauszug ist vom Konto "
                                         "DE02120300000000202051.")});
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT COUNT(*) FROM KONTOAUSZUG")).toInt(), 0);
    // Named as bank 2 it is read, and bank 2 keeps its IBAN.
    EXPECT_EQ(importStatement(app, test::statementFixture(QStringLiteral("camt053-v02.xml")), bookkeeping::PaymentKind::Bank2).KANr, 1);
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT IBAN FROM ZAHLUNGSSTEUERUNG WHERE Kennzeichen = '2'")).toString(), test::kVereinIban);
}

TEST_F(StatementBooking, DecisionsThatCannotBeBookedAreRefusedAndChangeNothing) {
    ASSERT_EQ(read("camt053-v02.xml").KANr, 1);
    a.ui.clearRecord();
    struct Refused {
        int zeile;
        Decision d;
        const char* error;
    } cases[] = {
        {7, kind(Decision::Kind::Confirm), "Die Zeile %1 hat keinen Vorschlag zum Bestätigen; bitte eine Rechnung oder ein Gegenkonto zuordnen."},
        {7, account(9999), "Das Konto 9999 gibt es im Jahr 2026 nicht."},
        {7, account(1200), "Das Gegenkonto ist das Bankkonto des Kontoauszugs selbst."},
        {7, account(7030, "7"), "Steuerschlüssel 7 nicht vorhanden!"},
        {7, account(7030, "0", "Miete"), "Das Muster „Miete“ steht nicht in der Zeile %1."},
        {7, invoiceDecision(202611), "Die Zeile %1 ist eine Abbuchung; sie kann nur ein Guthaben von genau 12,90 € auszahlen."},
        {3, invoiceDecision(999), "Die Rechnung 999 ist nicht vorhanden."},
    };
    for (const Refused& r : cases) {
        const int az = line(1, r.zeile);
        const QString before = column(az, "Entscheidung") + column(az, "KontoNr") + column(az, "RNr");
        EXPECT_FALSE(decideLine(app, az, r.d)) << r.error;
        const QString expected = QString::fromUtf8(r.error).replace(QStringLiteral("%1"), QString::number(az));
        EXPECT_EQ(a.ui.texts(QStringLiteral("error")), QStringList{expected});
        EXPECT_EQ(column(az, "Entscheidung") + column(az, "KontoNr") + column(az, "RNr"), before) << r.error;
        a.ui.clearRecord();
    }
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZUORDNUNGSREGEL")).toInt(), 0);
}

}  // namespace
