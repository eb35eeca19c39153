#pragma once
// What the annual invoice says about paying, by the member's payment type: the transfer text
// ("u"), the pre-notification of the direct debit ("l") or the cash text ("b") of the invoice
// texts, with the invoice's values put in for their placeholders. A block left empty stands for
// the shipped wording (storage/invoice_text_blocks.h), so that an association that never wrote
// one still tells its members how to pay. A letter with nothing to pay says nothing about it.

#include "common/money.h"

#include <QString>
#include <QStringList>

namespace plvx::billing {

// The association's side, the same on every letter.
struct PaymentAccount {
    QString payee;       // the name the bank keeps the account under: Kurzname, else Name
    QString iban, bic, bank;
    QString creditorId;  // GlaeubigerID
};

// The values one letter names.
struct PaymentFacts {
    Money amount;  // Rechnungsbetrag
    QString currency = QStringLiteral("€");
    QString date;  // dd.mm.yyyy, see paymentDate
    qint64 invoiceNumber = 0;
    QString mandateId;  // of the member's mandate of the invoice's year
    PaymentAccount account;
};

// Lines of the payment text are broken at blanks to this many characters, so that they stay
// beside the payment code.
inline constexpr int kPaymentLineWidth = 60;

// The block a payment key reads: "l" direct debit, "b" cash, any other the transfer text.
QString paymentBlockCode(const QString& paymentKey);

// The date the payment text names: the block's own (RECHNUNGSTEXT.Termin) when it is one, else
// 14 days after the invoice date; empty when neither is a date.
QString paymentDate(const QString& termin, const QString& rechnungsdatum);

// The lines of the payment text: `stored` (the block's lines), or `shipped` when `stored` holds
// nothing but blanks, with {Betrag} {Fälligkeit} {Empfänger} {IBAN} {BIC} {Bank} {Referenz}
// {Rechnungsnr} {Mandatsreferenz} {Gläubiger-ID} filled in (any other text in braces stays as
// typed). A line whose placeholders all come out empty is left out (no "BIC:" without a BIC);
// long lines are broken; empty lines at the end are dropped. Nothing when the amount is not above
// zero: a credit or a settled invoice asks for no payment.
QStringList paymentTextLines(const QStringList& stored, const QStringList& shipped, const PaymentFacts& facts);

}  // namespace plvx::billing
