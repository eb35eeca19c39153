/*
 * Builds bank statement entries for the demo year and reads them in as a real statement would be.
 * demoTransfer and demoDebit each make one entry. readDemoStatement numbers the next statement,
 * sorts its entries by booking day and writes them as a camt.053 file into the given folder. It
 * then imports that file for the first bank account and removes it.
 */
#include "yearly/demo_statement.h"

#include "bankimport/camt_writer.h"
#include "bankimport/rf_reference.h"
#include "bankimport/statement_import.h"
#include "bookkeeping/payments.h"
#include "common/clock.h"
#include "common/interaction.h"
#include "common/safe_output.h"
#include "yearly/demo.h"

#include <QDir>
#include <algorithm>
#include <QFile>

namespace plvx::yearly {

bankimport::StatementEntry demoTransfer(const billing::InvoiceSummary& invoice, int invoiceYear, PaidBy how, const QDate& day) {
    bankimport::StatementEntry e;
    e.bookingDate = e.valueDate = day;
    // The whole open remainder is paid, so a matched transfer leaves the invoice settled.
    e.amount = invoice.Restbetrag;
    e.name = invoice.Vorname + u' ' + invoice.Name;
    // Each payer's own account, the same in every statement.
    e.iban = demoIban(QStringLiteral("43060967"), QStringLiteral("%1").arg(invoice.PNr, 10, 10, QLatin1Char('0')));
    e.bookingText = QStringLiteral("GUTSCHR. UEBERWEISUNG");
    const QString number = QString::number(invoice.Rechnungsnr);
    switch (how) {
    case PaidBy::Number: e.remittance = QStringLiteral("Rechnung %1 Garten").arg(number); break;
    // The structured creditor reference is made from the invoice number, so the import can match
    // it without any remittance text.
    case PaidBy::Reference: e.creditorReference = bankimport::makeRfReference(number); break;
    // Only the invoice year is named here, so a match has to rest on the payer's name or account.
    case PaidBy::PayerOnly: e.remittance = QStringLiteral("Pacht und Beitrag %1").arg(invoiceYear); break;
    }
    return e;
}

bankimport::StatementEntry demoDebit(const QString& payee, const QString& iban, const QString& text, Money amount, const QDate& day) {
    bankimport::StatementEntry e;
    e.bookingDate = e.valueDate = day;
    // Negated so the debit leaves the account; a positive amount gives a negative entry.
    e.amount = -amount;
    e.name = payee;
    e.iban = iban;
    e.remittance = text;
    e.bookingText = QStringLiteral("LASTSCHRIFT");
    return e;
}

int readDemoStatement(AppContext& app, const QString& folder, std::vector<bankimport::StatementEntry> entries) {
    const QDate today = app.clock.today();
    // The next number follows the count of stored statements: with four stored, this is 5 and the
    // id ends in "-005".
    const int number = app.db.scalar(QStringLiteral("SELECT COUNT(*) FROM KONTOAUSZUG")).toInt() + 1;
    bankimport::ParsedStatement s;
    s.id = QStringLiteral("AUSZUG-%1-%2").arg(today.year()).arg(number, 3, 10, QLatin1Char('0'));
    s.sequence = QString::number(number);
    const auto bank1 = app.db.scalar(QStringLiteral("SELECT IBAN FROM ZAHLUNGSSTEUERUNG WHERE Kennzeichen = ?"),
                                     {bookkeeping::steeringKeyOf(bookkeeping::PaymentKind::Bank1)});
    // Falls back to the association's own IBAN when the Bank1 payment steering has none.
    s.accountIban = bank1.toString().isEmpty() ? app.db.scalar(QStringLiteral("SELECT IBAN FROM VEREIN LIMIT 1")).toString()
                                               : bank1.toString();
    s.accountIban = s.accountIban.remove(u' ').toUpper();
    // The bank lists its entries by the day they were booked.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const bankimport::StatementEntry& a, const bankimport::StatementEntry& b) { return a.bookingDate < b.bookingDate; });
    s.entries = std::move(entries);
    s.spanEntries();

    const QString path = QDir(folder).filePath(QStringLiteral("%1.xml").arg(s.id));
    SafeOutputFile file(path);
    // Any failed step (open, write, complete, publish) reports the file's error and returns 0
    // before anything is imported.
    if (!file.open() || !file.write(bankimport::camt053Document(s, QDateTime(today, QTime(6, 0)))) || !file.complete() ||
        !file.publish()) {
        app.ui.error(file.errorMessage());
        return 0;
    }
    const bankimport::ImportOutcome read = bankimport::importStatement(app, path, bookkeeping::PaymentKind::Bank1);
    // The file is removed whatever the import did; its outcome's KANr is the result.
    QFile::remove(path);
    return read.KANr;
}

}  // namespace plvx::yearly
