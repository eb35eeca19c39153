#pragma once
// The payment code printed on the annual invoice of a member who pays by bank transfer: the
// text of an EPC QR code ("GiroCode", EPC069-12, version 002) that a banking app reads into a
// filled-in credit transfer to the association. Drawing it is the report engine's business;
// here is only what it says and who gets one.

#include "common/money.h"

#include <QString>
#include <optional>

namespace plvx::billing {

// The association's account as the code names the payee.
struct EpcPayee {
    QString name;  // the name the bank keeps the account under (VEREIN.Kurzname, else VEREIN.Name)
    QString iban;
    QString bic;   // may be empty
};

// The invoice as far as the code needs it.
struct EpcInvoice {
    Money amount;          // Rechnungsbetrag
    QString paymentKey;    // the person's Zahlungsartschluessel
    QString heading;       // Ueberschrift
    int year = 0;          // Rechnungsjahr: no code for invoices in DM
    qint64 number = 0;     // Rechnungsnr
    QString payer;         // the member as the letter names them ("Vorname Name")
};

// The code's text, its elements joined by "\n": "BCD", "002", "1" (UTF-8), "SCT", BIC, name (at
// most 70 characters), IBAN, "EUR" + amount ("EUR120.50"), empty purpose, the structured creditor
// reference of the invoice number ("RF…", creditor_reference.h), empty unstructured remittance
// (the standard takes one of the two, and the reference is what the bank statement gives back
// for matching), and as the information to the payer "Rechnung <Nr.>, <payer>, <heading>" (at
// most 70 characters; what does not fit gives way from the end). Without a reference (an
// invoice number below 1) that text stands in the unstructured remittance instead. Empty
// elements at the end are left out.
// Nothing unless the person pays by transfer ("u"), the amount is due (> 0, at most
// 999 999 999,99 €, in euro), and the association's IBAN is valid; a BIC that is not one is left
// out (version 002 lets the bank find it from the IBAN).
std::optional<QString> epcPayload(const EpcPayee& payee, const EpcInvoice& invoice);

// "120.50": an amount in whole cents with a point, from the money's integer value.
QString epcAmountText(Money amount);

}  // namespace plvx::billing
