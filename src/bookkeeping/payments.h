#pragma once
// Payments of annual invoices: single payments and refunds of credits, and the reversal of a
// payment record. Each is one booking between a payment account and the receivables account of
// annual invoices, made by the posting rule, a ZAHLUNG record and the invoice's remaining amount,
// all in one transaction. Payments are booked in the calendar year.

#include "common/money.h"
#include "storage/app_context.h"
#include "storage/database.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace plvx::bookkeeping {

// The refusal while the four payment accounts are missing, with where to set them up on a line of
// its own.
inline constexpr const char* kPaymentAccountsMissing =
    "Zahlungskonten nicht eingerichtet!\n"
    "Sie werden im Kontenplan unter „Zahlungskonten“ festgelegt (Kommandozeile: plvx-cli payment-accounts).";

// "Bankkonto 1", "Bankkonto 2", "Kasse 1", "Kasse 2": ZAHLUNGSSTEUERUNG rows 1, 2, 5, 6.
enum class PaymentKind { Bank1, Bank2, Cash1, Cash2 };
QString steeringKeyOf(PaymentKind kind);
// "bank1", "bank2", "kasse1", "kasse2".
std::optional<PaymentKind> paymentKindByName(const QString& name);

// The calendar year (PROGRAMMSTATUS.Kalenderjahr).
int calendarYearOf(storage::Database& db);
// IKNr of the payment account of `kind` in the calendar year, or 0 when it is not set up.
int paymentAccountIknr(storage::Database& db, PaymentKind kind);
// IKNr of the receivables account of annual invoices in the calendar year, or 0.
int receivablesIknr(storage::Database& db);
// All four payment accounts exist in the calendar year; else "Zahlungskonten nicht eingerichtet!".
bool paymentAccountsReady(AppContext& app);
// The invoice year the payment window starts with: the calendar year, or the year before while
// the billing year is the calendar year.
int defaultInvoiceYear(storage::Database& db);

struct Invoice {
    qint64 Rechnungsnr = 0;
    int Rechnungsjahr = 0;
    int PNr = 0;
    QString Bezeichnung;
    Money Rechnungsbetrag;
    Money Restbetrag;
    QString Zahlungsdatum;

    static Invoice fromRow(const storage::Row& r);
};

std::optional<Invoice> invoiceByNumber(storage::Database& db, qint64 rnr);
// The queries of the payment window's grids: the open invoices of a year (parameter: the year as
// text), and the invoices of a year with a payment date (the same).
QString payableInvoicesQuery();
QString reversibleInvoicesQuery();
// Remaining amount not 0, of the year, by Bezeichnung.
std::vector<Invoice> openInvoices(storage::Database& db, int year);
// The years from `from` to `to` that hold open invoices, ascending.
std::vector<int> yearsWithOpenInvoices(storage::Database& db, int from, int to);
// "Es sind keine offenen Jahresrechnungen vorhanden." for a year without open invoices and, when
// years from `from` to `to` (those the window offers) hold some, a second line naming them: the
// window may start on the year before while this year's invoices are open.
QString noOpenInvoicesText(storage::Database& db, int from, int to);
// Invoices of the calendar year with a payment date: those a payment of may be reversed.
std::vector<Invoice> reversibleInvoices(storage::Database& db);

// The field checks: an empty text when fine, else the message.
QString checkPaymentDate(storage::Database& db, const QString& dateText);
QString checkPaymentAmount(const std::optional<Money>& amount, const Invoice& invoice);

struct PaymentInput {
    qint64 Rechnungsnr = 0;
    Money Betrag;
    QString Datum;  // dd.mm.yyyy
    PaymentKind kind = PaymentKind::Bank1;
    QString Belegnr;
    bool confirm = true;  // "Buchung der Zahlung bestätigen"
};

// The confirmation of "Buchen": the invoice's name, the amount, and on a line of its own the
// invoice number and the member's name and first name (two members of one surname look alike).
QString paymentConfirmationText(storage::Database& db, const Invoice& invoice, Money amount);

// "Buchen": checks, the confirmation, then booking, record and invoice in one transaction.
// The new booking number, or nothing when refused, cancelled or failed (each with its message).
[[nodiscard]] std::optional<int> bookPayment(AppContext& app, const PaymentInput& in);

// The writing part of "Buchen", inside the caller's transaction and without questions: the
// booking, the payment record and the invoice's remaining amount. An amount beyond the remaining
// amount (a payment read from a bank statement) leaves a credit, booked as "Überzahlung". Throws
// PostingRefused when the payment accounts are not set up; nothing after the creator's report.
[[nodiscard]] std::optional<int> writePayment(AppContext& app, const Invoice& invoice, const PaymentInput& in);

// A payment record as the reversal dialog lists it.
struct PaymentRecord {
    int ZNr = 0;
    qint64 RNr = 0;
    int ZBNr = 0;
    QString ResString;
    QString Datum;
    QString Text;
    Money Betrag;  // the booking's amount
};

// The records of the invoice that may be reversed: not reversed yet, no reversal record.
std::vector<PaymentRecord> reversiblePayments(storage::Database& db, qint64 rnr);
// Every payment record of the invoice, oldest first.
std::vector<PaymentRecord> paymentRecords(storage::Database& db, qint64 rnr);

// "Storno" of the record `zNr`: the opposite booking today (or on `datum`, with `belegnr`: a
// returned debit read from a bank statement), the record marked "-…", a "STORNO" record, the
// remaining amount restored. The new booking number, or nothing (with a message).
[[nodiscard]] std::optional<int> reversePayment(AppContext& app, int zNr, const QString& datum = QString(),
                                                const QString& belegnr = QString());

// Runs `write` (which returns the new booking number, or nothing after the creator's report) as a
// run (RunScope): a refused posting shows its message, a storage failure the storage-error report
// and then `failureMessage` (if any); either way everything is rolled back.
[[nodiscard]] std::optional<int> inPaymentTransaction(AppContext& app, const std::function<std::optional<int>()>& write,
                                                      const QString& failureMessage = QString());

}  // namespace plvx::bookkeeping
