/*
 * Serialises a ParsedStatement as a camt.053.001.02 XML document. camt053Document wraps the output
 * buffer in a Camt writer and calls write once; write emits the group header, the statement
 * header, the account, the balances and then each entry, while private helpers emit the recurring
 * pieces (amount with currency, credit/debit indicator, dated elements, account ids, parties).
 * Amounts are written unsigned, with the sign carried by CdtDbtInd as readCamt expects. The
 * QXmlStreamWriter is the only state, and each element opened must be closed in reverse order.
 */
#include "bankimport/camt_writer.h"

#include <QXmlStreamWriter>

namespace plvx::bankimport {

namespace {

// "1234.56": the amount without its sign, as camt writes it.
QString amountText(Money m) {
    // The absolute value rounded to cents, then Money's units turned into cents by dividing by
    // kScale / 100; e.g. -1234.5 gives 123450 cents and "1234.50", 0.05 gives "0.05".
    const qint64 cents = (m.isNegative() ? -m : m).roundedToCents().units() / (Money::kScale / 100);
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString isoDate(const QDate& d) { return d.toString(Qt::ISODate); }

class Camt {
public:
    // Output is indented for readability.
    explicit Camt(QByteArray* out) : w_(out) { w_.setAutoFormatting(true); }

    void write(const ParsedStatement& s, const QDateTime& created) {
        // One timestamp serves the group header and the statement.
        const QString stamp = created.toString(Qt::ISODate);
        w_.writeStartDocument();
        w_.writeStartElement(QStringLiteral("Document"));
        w_.writeDefaultNamespace(QStringLiteral("urn:iso:std:iso:20022:tech:xsd:camt.053.001.02"));
        w_.writeStartElement(QStringLiteral("BkToCstmrStmt"));
        w_.writeStartElement(QStringLiteral("GrpHdr"));
        // The statement id doubles as the message id.
        w_.writeTextElement(QStringLiteral("MsgId"), s.id);
        w_.writeTextElement(QStringLiteral("CreDtTm"), stamp);
        w_.writeEndElement();

        w_.writeStartElement(QStringLiteral("Stmt"));
        w_.writeTextElement(QStringLiteral("Id"), s.id);
        if (!s.sequence.isEmpty()) w_.writeTextElement(QStringLiteral("ElctrncSeqNb"), s.sequence);
        w_.writeTextElement(QStringLiteral("CreDtTm"), stamp);
        // A period only when both ends are valid, from the start of the first day to the end of
        // the last.
        if (s.from.isValid() && s.to.isValid()) {
            w_.writeStartElement(QStringLiteral("FrToDt"));
            w_.writeTextElement(QStringLiteral("FrDtTm"), isoDate(s.from) + QStringLiteral("T00:00:00"));
            w_.writeTextElement(QStringLiteral("ToDtTm"), isoDate(s.to) + QStringLiteral("T23:59:59"));
            w_.writeEndElement();
        }
        w_.writeStartElement(QStringLiteral("Acct"));
        account(s.accountIban);
        w_.writeTextElement(QStringLiteral("Ccy"), QStringLiteral("EUR"));
        w_.writeEndElement();
        // PRCD, which readCamt reads as the opening balance, is dated at the period's start, CLBD
        // at its end.
        if (s.hasBalances) {
            balance(QStringLiteral("PRCD"), s.openingBalance, s.from);
            balance(QStringLiteral("CLBD"), s.closingBalance, s.to);
        }
        for (const StatementEntry& e : s.entries) entry(e, s.accountIban);
        w_.writeEndElement();  // Stmt
        w_.writeEndElement();  // BkToCstmrStmt
        w_.writeEndElement();  // Document
        w_.writeEndDocument();
    }

private:
    void amount(Money m) {
        w_.writeStartElement(QStringLiteral("Amt"));
        w_.writeAttribute(QStringLiteral("Ccy"), QStringLiteral("EUR"));
        w_.writeCharacters(amountText(m));
        w_.writeEndElement();
    }
    // A zero amount counts as a credit.
    void side(Money m) { w_.writeTextElement(QStringLiteral("CdtDbtInd"), m.isNegative() ? QStringLiteral("DBIT") : QStringLiteral("CRDT")); }
    void dated(const QString& name, const QDate& d) {
        w_.writeStartElement(name);
        w_.writeTextElement(QStringLiteral("Dt"), isoDate(d));
        w_.writeEndElement();
    }
    void account(const QString& iban) {
        w_.writeStartElement(QStringLiteral("Id"));
        w_.writeTextElement(QStringLiteral("IBAN"), iban);
        w_.writeEndElement();
    }
    // Name and account are separate elements and either may be left out; the account element's
    // name is the role plus "Acct", e.g. "DbtrAcct".
    void party(const QString& role, const QString& name, const QString& iban) {
        if (!name.isEmpty()) {
            w_.writeStartElement(role);
            w_.writeTextElement(QStringLiteral("Nm"), name);
            w_.writeEndElement();
        }
        if (!iban.isEmpty()) {
            w_.writeStartElement(role + QStringLiteral("Acct"));
            account(iban);
            w_.writeEndElement();
        }
    }

    void balance(const QString& type, Money m, const QDate& d) {
        w_.writeStartElement(QStringLiteral("Bal"));
        w_.writeStartElement(QStringLiteral("Tp"));
        w_.writeStartElement(QStringLiteral("CdOrPrtry"));
        w_.writeTextElement(QStringLiteral("Cd"), type);
        w_.writeEndElement();
        w_.writeEndElement();
        amount(m);
        side(m);
        dated(QStringLiteral("Dt"), d);
        w_.writeEndElement();
    }

    // Status is written as plain text in Sts, the earlier form, which isBooked accepts; the value
    // date falls back to the booking date.
    void entry(const StatementEntry& e, const QString& ownIban) {
        w_.writeStartElement(QStringLiteral("Ntry"));
        amount(e.amount);
        side(e.amount);
        w_.writeTextElement(QStringLiteral("Sts"), QStringLiteral("BOOK"));
        dated(QStringLiteral("BookgDt"), e.bookingDate);
        dated(QStringLiteral("ValDt"), e.valueDate.isValid() ? e.valueDate : e.bookingDate);
        if (!e.bankReference.isEmpty()) w_.writeTextElement(QStringLiteral("AcctSvcrRef"), e.bankReference);
        w_.writeStartElement(QStringLiteral("BkTxCd"));
        w_.writeStartElement(QStringLiteral("Domn"));
        w_.writeTextElement(QStringLiteral("Cd"), QStringLiteral("PMNT"));
        w_.writeStartElement(QStringLiteral("Fmly"));
        // A credit transfer received or sent; the bank's fee is a charge.
        const bool fee = !e.isCredit() && e.iban.isEmpty();
        // The domain is PMNT throughout; credits are RCDT/ESCT, debits without a counterparty IBAN
        // CCRD/CHRG, other debits ICDT/ESCT.
        w_.writeTextElement(QStringLiteral("Cd"), e.isCredit() ? QStringLiteral("RCDT") : fee ? QStringLiteral("CCRD") : QStringLiteral("ICDT"));
        w_.writeTextElement(QStringLiteral("SubFmlyCd"), fee ? QStringLiteral("CHRG") : QStringLiteral("ESCT"));
        w_.writeEndElement();
        w_.writeEndElement();
        w_.writeEndElement();

        w_.writeStartElement(QStringLiteral("NtryDtls"));
        w_.writeStartElement(QStringLiteral("TxDtls"));
        w_.writeStartElement(QStringLiteral("Refs"));
        // An empty end-to-end id is written as NOTPROVIDED, which readCamt turns back into empty.
        w_.writeTextElement(QStringLiteral("EndToEndId"), e.endToEndId.isEmpty() ? QStringLiteral("NOTPROVIDED") : e.endToEndId);
        w_.writeEndElement();
        // TxAmt repeats the entry's amount, which readCamt prefers as the detail's amount.
        w_.writeStartElement(QStringLiteral("AmtDtls"));
        w_.writeStartElement(QStringLiteral("TxAmt"));
        amount(e.amount);
        w_.writeEndElement();
        w_.writeEndElement();
        // Parties only when there is a name or IBAN; this account fills the other role, so
        // readCamt's counterparty picks the right side.
        if (!e.name.isEmpty() || !e.iban.isEmpty()) {
            // The counterparty pays a credit and is paid by a debit; the association is the other side.
            w_.writeStartElement(QStringLiteral("RltdPties"));
            if (e.isCredit()) {
                party(QStringLiteral("Dbtr"), e.name, e.iban);
                party(QStringLiteral("Cdtr"), QString(), ownIban);
            } else {
                party(QStringLiteral("Dbtr"), QString(), ownIban);
                party(QStringLiteral("Cdtr"), e.name, e.iban);
            }
            w_.writeEndElement();
        }
        if (!e.remittance.isEmpty() || !e.creditorReference.isEmpty()) {
            w_.writeStartElement(QStringLiteral("RmtInf"));
            // 140 characters a line, as the format allows.
            for (int at = 0; at < e.remittance.size(); at += 140)
                w_.writeTextElement(QStringLiteral("Ustrd"), e.remittance.mid(at, 140));
            // The creditor reference goes in a structured block typed SCOR, where
            // creditorReferenceOf finds it.
            if (!e.creditorReference.isEmpty()) {
                w_.writeStartElement(QStringLiteral("Strd"));
                w_.writeStartElement(QStringLiteral("CdtrRefInf"));
                w_.writeStartElement(QStringLiteral("Tp"));
                w_.writeStartElement(QStringLiteral("CdOrPrtry"));
                w_.writeTextElement(QStringLiteral("Cd"), QStringLiteral("SCOR"));
                w_.writeEndElement();
                w_.writeEndElement();
                w_.writeTextElement(QStringLiteral("Ref"), e.creditorReference);
                w_.writeEndElement();
                w_.writeEndElement();
            }
            w_.writeEndElement();
        }
        w_.writeEndElement();  // TxDtls
        w_.writeEndElement();  // NtryDtls
        // Written after NtryDtls, where readCamt reads it as the booking text.
        if (!e.bookingText.isEmpty()) w_.writeTextElement(QStringLiteral("AddtlNtryInf"), e.bookingText);
        w_.writeEndElement();  // Ntry
    }

    // Writes straight into the caller's buffer given to the constructor.
    QXmlStreamWriter w_;
};

}  // namespace

// The buffer is complete once write returns.
QByteArray camt053Document(const ParsedStatement& statement, const QDateTime& created) {
    QByteArray out;
    Camt(&out).write(statement, created);
    return out;
}

}  // namespace plvx::bankimport
