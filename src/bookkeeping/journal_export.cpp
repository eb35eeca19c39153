/*
 * Turns the posted bookings of a year into a plain-text journal for the ledger program and writes
 * it to a file. ledgerJournal walks BUCHUNG in booking-number order and emits one transaction per
 * row, naming accounts through a per-call cache and formatting amounts through signedFor and
 * ledgerAmount. The year's closing type, read from its closing control, decides whether the tax
 * part is taken off an account. writeLedgerJournal writes that text and derives the transaction
 * count from it.
 */
#include "bookkeeping/journal_export.h"

#include "bookkeeping/accounts.h"
#include "bookkeeping/closing_control.h"
#include "common/dates.h"
#include "common/protocol_log.h"
#include "common/safe_output.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace plvx::bookkeeping {

QString ledgerAmount(Money amount) {
    const std::int64_t u = amount.units();
    const std::int64_t a = u < 0 ? -u : u;
    QString frac = QStringLiteral("%1").arg(a % Money::kScale, 4, 10, QChar(u'0'));
    while (frac.size() > 2 && frac.endsWith(u'0')) frac.chop(1);
    return (u < 0 ? QStringLiteral("-") : QString()) + QString::number(a / Money::kScale) + u'.' + frac;
}

namespace {

// Ledger ends an account name at two blanks and reads ':' as a sub-account and ';' as a note.
QString clean(const QString& text) {
    QString t = text;
    t.replace(u':', u'.').replace(u';', u',').replace(u'\t', u' ');
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Every whitespace run becomes one blank, so a cleaned name can never hold two blanks in a
    // row.
    return t.replace(blanks, QStringLiteral(" ")).trimmed();
}

QString signedFor(const QString& side, Money amount) { return ledgerAmount(side == kSoll ? amount : -amount); }

}  // namespace

QString ledgerJournal(storage::Database& db, int year) {
    QHash<int, QString> names;
    // Each account is looked up once per journal. An IKNr with no account row is named "IKNr n",
    // so the transaction is still written.
    auto nameOf = [&](int iknr) {
        auto it = names.find(iknr);
        if (it != names.end()) return *it;
        const auto a = accountByIknr(db, iknr);
        const QString n = a ? clean(QString::number(a->KNr) + u' ' + a->Bezeichnung)
                            : QStringLiteral("IKNr %1").arg(iknr);
        names.insert(iknr, n);
        return n;
    };
    const auto control = closingControlOf(db, year);
    const bool gross = control && control->Abschlusstyp == QLatin1String("e");

    QString out = QStringLiteral("; Journal %1\n").arg(year);
    for (const auto& r : db.select(
             QStringLiteral("SELECT * FROM BUCHUNG WHERE Jahr = ? AND Gebucht = 1 ORDER BY BNr"), {year})) {
        const auto date = parseDate(r.text(QStringLiteral("Datum")));
        const QString side = r.text(QStringLiteral("Buchungstyp"));
        const Money amount = r.money(QStringLiteral("Betrag"));
        const int taxAccount = r.toInt(QStringLiteral("Steuerkonto"));
        const Money tax = r.money(QStringLiteral("Steuerbetrag"));
        const QString taxSide = r.text(QStringLiteral("Steuertyp"));

        // The posting rule: the account whose side carries the tax part gets the net amount
        // under method b and the gross amount under method e.
        Money onKonto = amount, onGegenkonto = amount;
        const bool split = taxAccount != 0;
        // Example under method b with amount 119, tax 19 and the tax on the booking's own side:
        // Konto gets 100, Gegenkonto gets 119 on the other side, and the tax account gets 19, so
        // the three sum to zero.
        if (split && !gross) (taxSide == side ? onKonto : onGegenkonto) -= tax;

        // A date that does not parse falls back to January 1 of the year. The BNr becomes the
        // transaction code in parentheses.
        out += QStringLiteral("\n%1 * (%2) %3\n")
                   .arg(date ? date->toString(QStringLiteral("yyyy/MM/dd")) : QStringLiteral("%1/01/01").arg(year))
                   .arg(r.toInt(QStringLiteral("BNr")))
                   .arg(clean(r.text(QStringLiteral("Belegnr")) + u' ' + r.text(QStringLiteral("Text"))));
        out += QStringLiteral("    %1  %2\n").arg(nameOf(r.toInt(QStringLiteral("Konto"))), signedFor(side, onKonto));
        out += QStringLiteral("    %1  %2\n")
                   .arg(nameOf(r.toInt(QStringLiteral("Gegenkonto"))), signedFor(otherSide(side), onGegenkonto));
        if (split) {
            // Under method e the tax account only records the tax: a posting outside the balance.
            const QString account = nameOf(taxAccount);
            out += QStringLiteral("    %1  %2\n")
                       .arg(gross ? QString(u'(' + account + u')') : account, signedFor(taxSide, tax));
        }
    }
    return out;
}

int writeLedgerJournal(storage::Database& db, int year, const QString& file) {
    const QString text = ledgerJournal(db, year);
    if (const auto problem = writeFileSafely(file, text.toUtf8())) throw FileError(*problem, file);
    // Each transaction starts with a blank line, and cleaned texts hold no line breaks, so the
    // number of "\n\n" pairs is the number of transactions.
    return int(text.count(QStringLiteral("\n\n")));
}

}  // namespace plvx::bookkeeping
