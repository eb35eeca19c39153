/*
 * Books payments on annual invoices (JAHRESRECHNUNG) and reverses them. A payment becomes a
 * booking between two accounts, both resolved in the calendar year: the payment account from its
 * PaymentKind's ZAHLUNGSSTEUERUNG row and the receivables account from RECHNUNGSSTEUERUNG. A
 * ZAHLUNG row links the invoice to that booking and carries a kind text in ResString, and the
 * invoice's Restbetrag and Zahlungsdatum are updated. bookPayment checks and confirms, then runs
 * writePayment through inPaymentTransaction, whose run scope finishes or abandons the writes.
 * reversePayment works the same way with a counter-booking and marks the reversed record with a
 * leading "-".
 */
#include "bookkeeping/payments.h"

#include "bookkeeping/accounts.h"
#include "bookkeeping/collective_payment.h"
#include "bookkeeping/posting_rule.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "masterdata/persons.h"
#include "storage/program_status.h"
#include "storage/record_creators.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"
#include "storage/transaction.h"

namespace plvx::bookkeeping {

namespace {

// Compared as it stands with ResString in reversePayment, so the trailing blank matters.
const QString kSammelzahlung = QStringLiteral("Sammelzahlung ");  // stored with its trailing blank

int accountIknr(storage::Database& db, const QVariant& knr) {
    // 0 stands for no account: both a NULL number and a number with no account in the calendar
    // year give it, and callers test for 0.
    if (knr.isNull()) return 0;
    const auto a = accountByNumber(db, calendarYearOf(db), knr.toInt());
    return a ? a->IKNr : 0;
}

// The payment record's own fields; date, text and amount are its booking's, from the join.
PaymentRecord recordFromRow(const storage::Row& r) {
    using storage::field;
    using storage::queryColumn;
    // Built on first use and reused for every row.
    static const storage::RecordBinding<PaymentRecord> b(QStringLiteral("ZAHLUNG"), {
        field("ZNr", &PaymentRecord::ZNr),
        field("RNr", &PaymentRecord::RNr),
        field("ZBNr", &PaymentRecord::ZBNr),
        field("ResString", &PaymentRecord::ResString),
        queryColumn("Datum", &PaymentRecord::Datum),
        queryColumn("Text", &PaymentRecord::Text),
        queryColumn("Betrag", &PaymentRecord::Betrag),
    });
    return b.read(r);
}

// A LEFT JOIN, so a payment record whose booking is not found is still returned.
const QString kRecordSelect = QStringLiteral(
    "SELECT z.ZNr, z.RNr, z.ZBNr, z.ResString, b.Datum, b.Text, b.Betrag FROM ZAHLUNG z"
    " LEFT JOIN BUCHUNG b ON b.BNr = z.ZBNr WHERE z.RNr = ?");

}  // namespace

QString steeringKeyOf(PaymentKind kind) {
    switch (kind) {
    case PaymentKind::Bank1: return QStringLiteral("1");
    case PaymentKind::Bank2: return QStringLiteral("2");
    case PaymentKind::Cash1: return QStringLiteral("5");
    case PaymentKind::Cash2: return QStringLiteral("6");
    }
    return {};
}

std::optional<PaymentKind> paymentKindByName(const QString& name) {
    // Case does not matter: "Kasse1" and "KASSE1" both give Cash1. Any other name gives no kind.
    const QString n = name.toLower();
    if (n == QLatin1String("bank1")) return PaymentKind::Bank1;
    if (n == QLatin1String("bank2")) return PaymentKind::Bank2;
    if (n == QLatin1String("kasse1")) return PaymentKind::Cash1;
    if (n == QLatin1String("kasse2")) return PaymentKind::Cash2;
    return std::nullopt;
}

int calendarYearOf(storage::Database& db) {
    const auto s = storage::readProgramStatus(db);
    // 0 when the program status cannot be read.
    return s ? s->Kalenderjahr : 0;
}

int paymentAccountIknr(storage::Database& db, PaymentKind kind) {
    return accountIknr(db, db.scalar(QStringLiteral("SELECT KontoNr FROM ZAHLUNGSSTEUERUNG WHERE Kennzeichen = ?"),
                                     {steeringKeyOf(kind)}));
}

int receivablesIknr(storage::Database& db) {
    return accountIknr(db, db.scalar(QStringLiteral("SELECT EKontoNr FROM RECHNUNGSSTEUERUNG WHERE Kennzeichen = 'j'")));
}

bool paymentAccountsReady(AppContext& app) {
    // The first kind without an account in the calendar year ends the check with the message.
    for (PaymentKind k : {PaymentKind::Bank1, PaymentKind::Bank2, PaymentKind::Cash1, PaymentKind::Cash2})
        if (!paymentAccountIknr(app.db, k)) {
            app.ui.error(QString::fromUtf8(kPaymentAccountsMissing));
            return false;
        }
    return true;
}

int defaultInvoiceYear(storage::Database& db) {
    const auto s = storage::readProgramStatus(db);
    if (!s) return 0;
    // When Jahresrechnung and Kalenderjahr hold the same year Y, Y − 1 is proposed; otherwise
    // Kalenderjahr.
    return s->Kalenderjahr == s->Jahresrechnung ? s->Kalenderjahr - 1 : s->Kalenderjahr;
}

Invoice Invoice::fromRow(const storage::Row& r) {
    using storage::field;
    static const storage::RecordBinding<Invoice> b(QStringLiteral("JAHRESRECHNUNG"), {
        field("Rechnungsnr", &Invoice::Rechnungsnr),
        // The year is kept as text.
        field<Invoice>(
            "Rechnungsjahr", [](Invoice& i, const QVariant& v) { i.Rechnungsjahr = v.toString().toInt(); },
            [](const Invoice& i) { return QVariant(QString::number(i.Rechnungsjahr)); }),
        field("PNr", &Invoice::PNr),
        field("Bezeichnung", &Invoice::Bezeichnung),
        field("Rechnungsbetrag", &Invoice::Rechnungsbetrag),
        field("Restbetrag", &Invoice::Restbetrag),
        field("Zahlungsdatum", &Invoice::Zahlungsdatum),
    });
    return b.read(r);
}

std::optional<Invoice> invoiceByNumber(storage::Database& db, qint64 rnr) {
    const auto r = db.selectOne(QStringLiteral("SELECT * FROM JAHRESRECHNUNG WHERE Rechnungsnr = ?"), {rnr});
    if (!r) return std::nullopt;
    return Invoice::fromRow(*r);
}

QString payableInvoicesQuery() {
    // Credits with a negative Restbetrag are payable too. The year is bound as text, like the
    // stored column.
    return QStringLiteral("SELECT * FROM JAHRESRECHNUNG WHERE Restbetrag <> 0 AND Rechnungsjahr = ?"
                          " ORDER BY Rechnungsjahr, Bezeichnung COLLATE DE, Rechnungsnr");
}

QString reversibleInvoicesQuery() {
    // A date that starts with a digit sorts after '-', while NULL and empty dates do not, so only
    // invoices with a recorded payment date appear.
    return QStringLiteral("SELECT * FROM JAHRESRECHNUNG WHERE Zahlungsdatum > '-' AND Rechnungsjahr = ?"
                          " ORDER BY Bezeichnung COLLATE DE, Rechnungsnr");
}

std::vector<Invoice> openInvoices(storage::Database& db, int year) {
    std::vector<Invoice> out;
    for (const auto& r : db.select(payableInvoicesQuery(), {QString::number(year)})) out.push_back(Invoice::fromRow(r));
    return out;
}

std::vector<int> yearsWithOpenInvoices(storage::Database& db, int from, int to) {
    std::vector<int> out;
    // Both bounds are inclusive. The text year is cast to a number so that the range compares
    // numerically.
    for (const auto& r : db.select(QStringLiteral("SELECT DISTINCT CAST(Rechnungsjahr AS INTEGER) AS y FROM JAHRESRECHNUNG"
                                                  " WHERE Restbetrag <> 0 AND CAST(Rechnungsjahr AS INTEGER) BETWEEN ? AND ? ORDER BY y"),
                                   {from, to}))
        out.push_back(r.toInt("y"));
    return out;
}

QString noOpenInvoicesText(storage::Database& db, int from, int to) {
    QString text = QStringLiteral("Es sind keine offenen Jahresrechnungen vorhanden.");
    const std::vector<int> years = yearsWithOpenInvoices(db, from, to);
    if (years.empty()) return text;
    // Example: a single year Y is named alone, while years A, B and C become "A, B und C", with
    // the last one split off by takeLast.
    if (years.size() == 1)
        return text + QStringLiteral("\nOffene Jahresrechnungen gibt es im Jahr %1: bitte oben unter „Rechnungsjahr“ %1 wählen.")
                          .arg(years.front());
    QStringList named;
    for (int y : years) named << QString::number(y);
    const QString last = named.takeLast();
    return text + QStringLiteral("\nOffene Jahresrechnungen gibt es in den Jahren %1 und %2: bitte oben unter „Rechnungsjahr“ "
                                 "eines davon wählen.")
                      .arg(named.join(QStringLiteral(", ")), last);
}

std::vector<Invoice> reversibleInvoices(storage::Database& db) {
    std::vector<Invoice> out;
    // Only invoices of the calendar year are offered for reversal.
    for (const auto& r : db.select(reversibleInvoicesQuery(), {QString::number(calendarYearOf(db))}))
        out.push_back(Invoice::fromRow(r));
    return out;
}

QString checkPaymentDate(storage::Database& db, const QString& dateText) {
    const auto d = parseDate(dateText);
    // An empty result means the date is accepted: it must parse and fall in the calendar year.
    if (!d || d->year() != calendarYearOf(db)) return QStringLiteral("Ungültiges Buchungsdatum");
    return {};
}

QString checkPaymentAmount(const std::optional<Money>& amount, const Invoice& invoice) {
    if (!amount) return QStringLiteral("Bitte Betrag eingeben!");
    const Money R = invoice.Restbetrag;
    // The checks run in this order, and the first match decides the message. Example with R = 50:
    // 60 exceeds it, 0 and -10 are refused as not positive, and 30 passes. With a credit R = -20
    // only -20 passes: 5 fails the first check and -10 the last.
    if (*amount > R) return QStringLiteral("Betrag darf Restbetrag nicht überschreiten!");
    if (amount->isZero()) return QStringLiteral("Der Zahlungsbetrag muß größer Null sein!");
    // A payment is positive; a credit is refunded as a whole, never by more than it holds.
    if (!R.isNegative() && amount->isNegative()) return QStringLiteral("Der Zahlungsbetrag muß größer Null sein!");
    if (R.isNegative() && *amount != R) return QStringLiteral("Betrag darf Restbetrag nicht überschreiten!");
    return {};
}

QString paymentConfirmationText(storage::Database& db, const Invoice& invoice, Money amount) {
    QString text = invoice.Bezeichnung + QStringLiteral("\r\n") + amount.toGerman(currencyUnit(invoice.Rechnungsjahr)) +
                   QStringLiteral(" werden gebucht!\r\nRechnung ") + QString::number(invoice.Rechnungsnr);
    // The person's name is added only when one is found.
    if (const QString name = masterdata::personNameVorname(db, invoice.PNr); !name.isEmpty()) text += QStringLiteral(": ") + name;
    return text;
}

std::optional<int> bookPayment(AppContext& app, const PaymentInput& in) {
    storage::Database& db = app.db;
    const auto invoice = invoiceByNumber(db, in.Rechnungsnr);
    if (!invoice) {
        app.ui.error(QStringLiteral("Die Rechnung %1 ist nicht vorhanden.").arg(in.Rechnungsnr));
        return std::nullopt;
    }
    const int calendarYear = calendarYearOf(db);
    if (invoice->Rechnungsjahr > calendarYear) {
        app.ui.information(QStringLiteral("Diese Rechnung kann erst im nächsten Jahr gebucht werden."));
        return std::nullopt;
    }
    // Both texts are computed first. The first non-empty one is shown and stops the booking.
    for (const QString& problem : {checkPaymentDate(db, in.Datum), checkPaymentAmount(in.Betrag, *invoice)})
        if (!problem.isEmpty()) {
            app.ui.error(problem);
            return std::nullopt;
        }
    if (!paymentAccountIknr(db, in.kind) || !receivablesIknr(db)) {
        app.ui.error(QString::fromUtf8(kPaymentAccountsMissing));
        return std::nullopt;
    }
    // The confirmation is asked only when the caller wants it, after every check and before
    // anything is written.
    if (in.confirm && !app.ui.confirmOkCancel(paymentConfirmationText(db, *invoice, in.Betrag))) return std::nullopt;
    return inPaymentTransaction(app, [&]() { return writePayment(app, *invoice, in); });
}

std::optional<int> writePayment(AppContext& app, const Invoice& invoice, const PaymentInput& in) {
    storage::Database& db = app.db;
    const int konto = paymentAccountIknr(db, in.kind), receivables = receivablesIknr(db);
    // The accounts are resolved again inside the transaction. The exception lets
    // inPaymentTransaction report the message through its run scope.
    if (!konto || !receivables) throw PostingRefused(QString::fromUtf8(kPaymentAccountsMissing));
    const Money R = invoice.Restbetrag, B = in.Betrag, RB = invoice.Rechnungsbetrag;

    // "zahlung " / "Zahlung " / "Teilzahlung " / "Restzahlung ", then a blank and the name.
    QString prefix = R.isNegative() ? QStringLiteral("Gutschrift ") : QStringLiteral("zahlung ");
    QString kind = R.isNegative() ? QStringLiteral("GUTSCHRIFT") : QStringLiteral("ZAHLUNG");
    // The cases are tried in order. Example with RB 100: R 100, B 100 gives "Zahlung" and ZAHLUNG;
    // R 40, B 40 gives "Restzahlung" and TZAHLUNG; R 40, B 30 gives "Teilzahlung" and TZAHLUNG; R
    // 40, B 120 gives "Überzahlung" and ZAHLUNG, leaving a Restbetrag of -80.
    if (B == RB) {
        prefix[0] = prefix[0].toUpper();
    } else if (R == B) {
        prefix = QStringLiteral("Rest") + prefix;
        kind = QStringLiteral("T") + kind;
    } else if (R > B) {
        prefix = QStringLiteral("Teil") + prefix;
        kind = QStringLiteral("T") + kind;
    } else if (!R.isNegative()) {
        // More than is open (a payment from a bank statement): the rest stays as a credit.
        prefix = QStringLiteral("Überzahlung ");
    }
    prefix += QLatin1Char(' ');

    BookingInput b;
    b.Jahr = yearOfDate(in.Datum);
    b.Konto = konto;
    b.Gegenkonto = receivables;
    // A negative payment, the refund of a credit, is booked on Haben with its absolute amount, so
    // the booking amount is never negative.
    b.Betrag = B.isNegative() ? -B : B;
    b.Buchungstyp = B.isNegative() ? kHaben : kSoll;
    b.Belegnr = in.Belegnr;
    // The date is parsed and formatted again so the booking holds it in the program's stored form;
    // checkPaymentDate in bookPayment has already accepted it.
    b.Datum = formatDate(*parseDate(in.Datum));
    b.Text = prefix + invoice.Bezeichnung;
    storage::TFTabFunc creators(db, app.ui, app.log);
    const auto booked = createBooking(db, creators, b);
    if (!booked) return std::nullopt;  // the creator reported it
    // The ZAHLUNG row links invoice and booking, and its ResString kind decides whether
    // reversiblePayments offers it later.
    storage::insertRow(db, QStringLiteral("ZAHLUNG"), {{"RNr", invoice.Rechnungsnr}, {"ZBNr", booked->BNr}, {"ResString", kind}});
    // R − B: with a credit R = -20 and B = -20 this gives 0.
    storage::updateRows(db, QStringLiteral("JAHRESRECHNUNG"), {{"Restbetrag", storage::mv(R - B)}, {"Zahlungsdatum", b.Datum}},
                        QStringLiteral("Rechnungsnr = ?"), {invoice.Rechnungsnr});
    return booked->BNr;
}

std::optional<int> inPaymentTransaction(AppContext& app, const std::function<std::optional<int>()>& write,
                                        const QString& failureMessage) {
    // Every write runs inside this scope. Returning without finish() leaves the writes to the
    // scope's rollback.
    storage::RunScope run(app, {.errorContext = QStringLiteral("Zahlung")});
    // When the run cannot be started, nothing is written.
    if (!run.started()) return std::nullopt;
    std::optional<int> bnr;
    try {
        bnr = write();
        if (!bnr) return std::nullopt;  // reported by the creator; the scope rolls back
    } catch (const PostingRefused& e) {
        (void)run.fail(e.message());
        return std::nullopt;
    } catch (const storage::StorageError& e) {
        (void)run.fail(e, failureMessage);
        return std::nullopt;
    }
    // A failed finish also yields no booking number.
    if (!run.finish()) return std::nullopt;
    return bnr;
}

std::vector<PaymentRecord> paymentRecords(storage::Database& db, qint64 rnr) {
    std::vector<PaymentRecord> out;
    // All records of the invoice in ZNr order, reversed and reversal records included.
    for (const auto& r : db.select(kRecordSelect + QStringLiteral(" ORDER BY z.ZNr"), {rnr})) out.push_back(recordFromRow(r));
    return out;
}

std::vector<PaymentRecord> reversiblePayments(storage::Database& db, qint64 rnr) {
    // Reversed records start with "-", which sorts before "ALT"; reversal records are never reversed.
    std::vector<PaymentRecord> out;
    for (const auto& r : db.select(kRecordSelect + QStringLiteral(" AND z.ResString > 'ALT' AND z.ResString NOT LIKE 'STORNO%'"
                                                                  " ORDER BY z.ZNr"),
                                   {rnr}))
        out.push_back(recordFromRow(r));
    return out;
}

std::optional<int> reversePayment(AppContext& app, int zNr, const QString& datum, const QString& belegnr) {
    storage::Database& db = app.db;
    const auto rec = db.selectOne(QStringLiteral("SELECT * FROM ZAHLUNG WHERE ZNr = ?"), {zNr});
    const auto invoice = rec ? invoiceByNumber(db, rec->integer("RNr")) : std::nullopt;
    bool listed = false;
    // A record is reversible only if it exists, its invoice belongs to the calendar year and has a
    // payment date, and it is among reversiblePayments. Every other case gets the same message.
    if (invoice && invoice->Rechnungsjahr == calendarYearOf(db) && !invoice->Zahlungsdatum.isEmpty())
        for (const PaymentRecord& p : reversiblePayments(db, invoice->Rechnungsnr)) listed = listed || p.ZNr == zNr;
    if (!listed) {
        app.ui.error(QStringLiteral("Die Zahlung %1 kann nicht storniert werden.").arg(zNr));
        return std::nullopt;
    }
    const auto reversed = db.selectOne(QStringLiteral("SELECT * FROM BUCHUNG WHERE BNr = ?"), {rec->value("ZBNr")});
    const auto account = reversed ? accountByIknr(db, reversed->toInt("Konto")) : std::nullopt;
    const int calendarYear = calendarYearOf(db);
    // The message names the account's year, else the booking's Jahr, else 0.
    if (!account || account->Jahr != calendarYear) {
        // Its account lies in a closed or earlier year: a reversal there would post into that year.
        app.ui.error(QStringLiteral("Die Zahlung ist im Jahr %1 gebucht und kann im Jahr %2 nicht storniert werden.")
                               .arg(account ? account->Jahr : reversed ? reversed->toInt("Jahr") : 0)
                               .arg(calendarYear));
        return std::nullopt;
    }
    const int receivables = receivablesIknr(db);
    if (!receivables) {
        app.ui.error(QString::fromUtf8(kPaymentAccountsMissing));
        return std::nullopt;
    }

    const QString kind = rec->text("ResString");
    const Money RB = invoice->Rechnungsbetrag, R = invoice->Restbetrag, booked = reversed->money("Betrag");
    Money G;
    // G is what the reversal gives back to the invoice's rest, carrying the invoice's sign. For a
    // collective payment it is the share recorded for this ZNr.
    if (kind == kSammelzahlung) {
        // A share of a collective payment gives back what it settled on this invoice.
        for (const CollectiveShare& sh : collectiveShares(db, rec->toInt("ZBNr")))
            if (sh.ZNr == zNr) G = sh.share;
    } else {
        Money amount = booked;
        // For a record without a kind, or of kind ALT, the amount is what has been paid so far,
        // |RB| − |R|, unless the booking equals the invoice amount. Example: RB 100, R 30, booked
        // 50 gives 70.
        if (kind.isEmpty() || kind == QLatin1String("ALT")) {
            const Money paid = (RB.isNegative() ? -RB : RB) - (R.isNegative() ? -R : R);
            if (RB != booked) amount = paid;
        }
        // A credit invoice with a negative RB gets a negative G, so adding G to R moves the rest
        // back toward the credit.
        G = RB.isNegative() ? -amount : amount;
    }

    BookingInput b;
    b.Jahr = calendarYear;
    b.Konto = reversed->toInt("Konto");
    b.Gegenkonto = receivables;
    // Same account as the reversed booking, on the opposite side, for the absolute amount.
    b.Betrag = G.isNegative() ? -G : G;
    b.Buchungstyp = otherSide(reversed->text("Buchungstyp"));
    // An empty date means today's date from the application clock.
    b.Datum = datum.isEmpty() ? formatDate(app.clock.today()) : datum;
    b.Belegnr = belegnr;
    b.Text = QStringLiteral("STORNO ") + invoice->Bezeichnung;
    // Example: RB 100 and R 40 after a TZAHLUNG of 60 give G 60 and a new rest of 100. Since that
    // equals RB, the payment date is cleared.
    const Money newRest = R + G;
    return inPaymentTransaction(app, [&]() -> std::optional<int> {
        storage::TFTabFunc creators(db, app.ui, app.log);
        const auto done = createBooking(db, creators, b);
        if (!done) return std::nullopt;
        storage::insertRow(db, QStringLiteral("ZAHLUNG"),
                           {{"RNr", invoice->Rechnungsnr}, {"ZBNr", done->BNr}, {"ResString", QStringLiteral("STORNO")}});
        // A record without a kind marks every record of the invoice except STORNO ones. Otherwise
        // only this record gets a leading "-", which sorts before 'ALT' and drops it from
        // reversiblePayments.
        if (kind.isEmpty())
            storage::updateRows(db, QStringLiteral("ZAHLUNG"), {{"ResString", QStringLiteral("-ZAHLUNG")}},
                                QStringLiteral("RNr = ? AND COALESCE(ResString, '') <> 'STORNO'"), {invoice->Rechnungsnr});
        else
            storage::updateRows(db, QStringLiteral("ZAHLUNG"), {{"ResString", QString(QLatin1Char('-') + kind)}},
                                QStringLiteral("ZNr = ?"), {zNr});
        storage::updateRows(db, QStringLiteral("JAHRESRECHNUNG"),
                            {{"Restbetrag", storage::mv(newRest)}, {"Zahlungsdatum", newRest != RB ? b.Datum : QString()}},
                            QStringLiteral("Rechnungsnr = ?"), {invoice->Rechnungsnr});
        return done->BNr;
    });
}

}  // namespace plvx::bookkeeping
