// Commands of the payments of annual invoices: single payments and their reversal, the collective
// payment of a SEPA file and its reversal, and the four payment accounts they are booked on.
#include "bookkeeping/collective_payment.h"
#include "bookkeeping/journal_export.h"
#include "bookkeeping/payment_accounts.h"
#include "bookkeeping/payments.h"
#include "cli/cli.h"
#include "common/dates.h"
#include "storage/program_status.h"

#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::bookkeeping;

// Returns the --date text as given, without any check here; without the option it returns today's
// date from the context's clock, formatted by formatDate. Single bookings and collective bookings
// both use it, so they fall back to the same day.
QString dateOr(const ArgParser& parser, const Context& ctx) {
    return parser.has("date") ? parser.value("date") : formatDate(ctx.clock().today());
}

// --- payment book RNR --betrag A --konto K --date D ---------------------------------------------

int paymentBookCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli payment book RNR --betrag BETRAG --konto bank1|bank2|kasse1|kasse2 [--date TT.MM.JJJJ] "
        "[--beleg TEXT]");
    ArgParser parser(args, {"betrag", "konto", "date", "beleg"});
    // Exactly one positional argument, the invoice number, is required, and so is --betrag.
    // --konto may be left out because bank1 is its default.
    if (parser.positional().size() != 1 || !parser.has("betrag")) throw UsageError{usage};
    bool ok = false;
    PaymentInput in;
    // A non-numeric invoice number only clears ok here. The check waits until the account name has
    // been resolved as well, so a bad number and an unknown account both end in the same usage
    // error.
    in.Rechnungsnr = parser.positional().front().toLongLong(&ok);
    // paymentKindByName gives an empty optional for an unknown name, for example "bank3", and that
    // is turned into a usage error on the next line.
    const auto kind = paymentKindByName(parser.value("konto", QStringLiteral("bank1")));
    if (!ok || !kind) throw UsageError{usage};
    // parseTypedAmount gives either a value or a problem text. When it gives neither, the refusal
    // falls back to a general message that quotes the input as typed.
    const TypedAmount amount = parseTypedAmount(parser.value("betrag"));
    if (!amount.value) {
        ctx.refuse(amount.problem.isEmpty() ? QStringLiteral("'%1' ist kein gültiger Betrag.").arg(parser.value("betrag"))
                                            : amount.problem);
        return kFailed;
    }
    in.Betrag = *amount.value;
    // A credit is paid out as a negative amount: a positive one would be refused with the
    // general text only.
    if (const auto invoice = invoiceByNumber(ctx.db(), in.Rechnungsnr);
        invoice && invoice->Restbetrag.isNegative() && !in.Betrag.isNegative() && !in.Betrag.isZero()) {
        ctx.refuse(QStringLiteral("Betrag darf Restbetrag nicht überschreiten!"));
        // With a credit the remaining amount is negative. For a Restbetrag of -12,50 the hint
        // shows the credit as 12,50 and the input to use as --betrag -12,50. This check is skipped
        // when the invoice is not found, and a zero amount is not caught here.
        ctx.err(QStringLiteral("Die Rechnung %1 hat ein Guthaben von %2; seine Auszahlung wird negativ eingegeben: --betrag %3")
                    .arg(in.Rechnungsnr)
                    .arg((-invoice->Restbetrag).toGerman(), invoice->Restbetrag.toGerman()));
        return kFailed;
    }
    in.kind = *kind;
    in.Datum = dateOr(parser, ctx);
    in.Belegnr = parser.value("beleg");
    // bookPayment gives the new booking number. An empty result ends the command with kFailed, and
    // this function prints nothing more.
    AppContext app = ctx.app();
    const auto bnr = bookPayment(app, in);
    if (!bnr) return kFailed;
    // The invoice is read again after booking, so the remaining amount printed is the one after
    // this payment. It is dereferenced without a check once the booking has succeeded.
    const auto invoice = invoiceByNumber(ctx.db(), in.Rechnungsnr);
    ctx.out(QStringLiteral("Zahlung gebucht: Buchung %1, Restbetrag %2").arg(*bnr).arg(invoice->Restbetrag.toGerman()));
    return kOk;
}

// --- payment list [RNR] -------------------------------------------------------------------------

int paymentListCommand(Context& ctx, const QStringList& args) {
    // No options are declared for this parser. JSON output is chosen through ctx.options().json
    // and not through an argument of this command.
    ArgParser parser(args, {});
    if (parser.positional().size() > 1) throw UsageError{QStringLiteral("Aufruf: plvx-cli payment list [RNR] [--json]")};
    std::vector<Invoice> invoices;
    if (parser.positional().size() == 1) {
        // The number is not checked. Non-numeric text converts to 0 and is then looked up as
        // invoice 0.
        const auto one = invoiceByNumber(ctx.db(), parser.positional().front().toLongLong());
        if (!one) {
            ctx.refuse(QStringLiteral("Die Rechnung %1 ist nicht vorhanden.").arg(parser.positional().front()));
            return kFailed;
        }
        invoices.push_back(*one);
    } else {
        // Without an argument the list holds the open invoices of the default invoice year. It
        // then adds those open invoices of the calendar year whose invoice year is a different
        // one, so no invoice is listed twice when both years are the same.
        invoices = openInvoices(ctx.db(), defaultInvoiceYear(ctx.db()));
        for (const Invoice& i : openInvoices(ctx.db(), calendarYearOf(ctx.db())))
            if (i.Rechnungsjahr != defaultInvoiceYear(ctx.db())) invoices.push_back(i);
    }
    // The JSON rows are built for every invoice but are printed only in JSON mode.
    QJsonArray rows;
    for (const Invoice& i : invoices) {
        QJsonArray payments;
        for (const PaymentRecord& p : paymentRecords(ctx.db(), i.Rechnungsnr))
            payments.append(QJsonObject{{"ZNr", p.ZNr},
                                        {"Art", p.ResString},
                                        {"Datum", p.Datum},
                                        {"Text", p.Text},
                                        {"Betrag", jsonMoney(p.Betrag)}});
        rows.append(QJsonObject{{"Rechnungsnr", i.Rechnungsnr},
                                {"Rechnungsjahr", i.Rechnungsjahr},
                                {"Bezeichnung", i.Bezeichnung.trimmed()},
                                {"Rechnungsbetrag", jsonMoney(i.Rechnungsbetrag)},
                                {"Restbetrag", jsonMoney(i.Restbetrag)},
                                {"Zahlungsdatum", i.Zahlungsdatum},
                                {"Zahlungen", payments}});
        // In text mode each invoice line is followed by its payments, indented by four spaces. The
        // payments are queried a second time for this output.
        if (!ctx.options().json) {
            ctx.out(QStringLiteral("%1  %2  Betrag %3  Rest %4  %5")
                        .arg(i.Rechnungsnr)
                        .arg(i.Bezeichnung, i.Rechnungsbetrag.toGerman(), i.Restbetrag.toGerman(), i.Zahlungsdatum));
            for (const PaymentRecord& p : paymentRecords(ctx.db(), i.Rechnungsnr))
                ctx.out(QStringLiteral("    %1  %2  %3  %4  %5").arg(p.ZNr).arg(p.ResString, p.Datum, p.Betrag.toGerman(), p.Text));
        }
    }
    if (ctx.options().json) ctx.printRows(rows);
    return kOk;
}

// --- payment storno ZNR -------------------------------------------------------------------------

int paymentStornoCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    bool ok = false;
    // value(0) gives an empty string when no argument was given, so toInt fails. The size check on
    // the next line also rejects extra arguments.
    const int zNr = parser.positional().value(0).toInt(&ok);
    if (parser.positional().size() != 1 || !ok) throw UsageError{QStringLiteral("Aufruf: plvx-cli payment storno ZNR")};
    AppContext app = ctx.app();
    // The argument is the payment number ZNr that payment list shows. On success the reversal's
    // booking number is printed.
    const auto bnr = reversePayment(app, zNr);
    if (!bnr) return kFailed;
    ctx.out(QStringLiteral("Zahlung %1 storniert: Buchung %2").arg(zNr).arg(*bnr));
    return kOk;
}

// --- payment collective book|storno L|G --konto bank1|bank2 [--date D] ---------------------------

int paymentCollectiveCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli payment collective book|storno L|G --konto bank1|bank2 [--date TT.MM.JJJJ] [--beleg TEXT]");
    ArgParser parser(args, {"konto", "date", "beleg"});
    if (parser.positional().size() != 2) throw UsageError{usage};
    // The type is upper-cased, so "l" and "g" are accepted as L and G.
    const QString action = parser.positional().at(0), typ = parser.positional().at(1).toUpper();
    const auto bank = paymentKindByName(parser.value("konto", QStringLiteral("bank1")));
    // Collective payments accept only the two bank accounts. A valid name such as kasse1 is still
    // a usage error here.
    if ((action != QLatin1String("book") && action != QLatin1String("storno")) ||
        (typ != QLatin1String("L") && typ != QLatin1String("G")) || !bank ||
        (*bank != PaymentKind::Bank1 && *bank != PaymentKind::Bank2))
        throw UsageError{usage};
    // The collective payment is looked up by calendar year and type. When there is none, the
    // command refuses before anything is booked.
    const int year = calendarYearOf(ctx.db());
    const auto s = collectivePaymentOf(ctx.db(), year, typ);
    if (!s) {
        ctx.refuse(QStringLiteral("Es sind keine Sammelzahlungsaufträge vorhanden."));
        return kFailed;
    }
    // The same input, made of the collective payment's SZNr, the bank, the date and the document
    // text, serves both booking and reversal.
    CollectiveInput in{s->SZNr, *bank, dateOr(parser, ctx), parser.value("beleg")};
    AppContext app = ctx.app();
    const auto bnr = action == QLatin1String("book") ? bookCollective(app, in) : reverseCollective(app, in);
    if (!bnr) return kFailed;
    ctx.out(action == QLatin1String("book") ? QStringLiteral("Sammelzahlung gebucht: Buchung %1").arg(*bnr)
                                            : QStringLiteral("Sammelzahlung storniert: Buchung %1").arg(*bnr));
    return kOk;
}

// --- payment-accounts list|set|default -----------------------------------------------------------

int paymentAccountsCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli payment-accounts list | set BANK1 BANK2 KASSE1 KASSE2 | default");
    ArgParser parser(args, {});
    const QStringList pos = parser.positional();
    if (pos.isEmpty()) throw UsageError{usage};
    AppContext app = ctx.app();
    PaymentAccounts accounts(app);
    const QString action = pos.front();
    // "default" opens the accounts it needs itself: no request to set them up first.
    accounts.open(action != QLatin1String("default"));
    if (action == QLatin1String("default")) {
        if (!accounts.applyDefaults() || !accounts.save()) return kFailed;
    } else if (action == QLatin1String("set")) {
        if (pos.size() != 5) throw UsageError{usage};
        // The arguments at positions 1 to 4 fill fields 0 to 3 in the order bank1, bank2, kasse1,
        // kasse2, which matches the names printed below. The values are not checked here; whether
        // they are stored is left to save().
        for (int i = 0; i < 4; ++i) accounts.fields()[size_t(i)] = pos.at(i + 1);
        if (!accounts.save()) return kFailed;
    } else if (action != QLatin1String("list") || pos.size() != 1) {
        throw UsageError{usage};
    }
    // After every action, including set and default, the four accounts are printed with their
    // current values.
    static const char* const names[] = {"Bankkonto 1", "Bankkonto 2", "Kasse 1", "Kasse 2"};
    QJsonArray rows;
    for (int i = 0; i < 4; ++i) {
        // The account number as in account list; none chosen yet is null.
        bool chosen = false;
        // An empty or non-numeric field leaves chosen false, and so does the kNoPaymentAccount
        // marker; both give a null KNr in JSON. For example, "1200" gives 1200 and "" gives null.
        const int knr = accounts.fields()[size_t(i)].toInt(&chosen);
        rows.append(QJsonObject{{"Zahlungsart", QString::fromUtf8(names[i])},
                                {"KNr", chosen && knr != kNoPaymentAccount ? QJsonValue(knr) : QJsonValue()}});
        if (!ctx.options().json) ctx.out(QStringLiteral("%1: %2").arg(QString::fromUtf8(names[i]), accounts.fields()[size_t(i)]));
    }
    if (ctx.options().json) ctx.printRows(rows);
    return kOk;
}

// Each registration pairs the command words with its run function and with the usage, summary,
// example and details help texts.
const CommandRegistration paymentBook{{
    .words = {"payment", "book"},
    .usage = QStringLiteral("RNR --betrag BETRAG [--konto bank1|bank2|kasse1|kasse2] [--date TT.MM.JJJJ] [--beleg TEXT]"),
    .run = paymentBookCommand,
    .summary = QStringLiteral("Bucht eine Zahlung (oder die Auszahlung einer Gutschrift) auf eine Jahresrechnung."),
    .example = QStringLiteral("payment book 202657 --betrag 50,00 --konto bank1 --date 15.03.2026"),
    .details = QStringLiteral("--betrag  auf den Cent genau; die Auszahlung einer Gutschrift negativ und ganz "
                              "(Restbetrag -12,50: --betrag -12,50)")}};
const CommandRegistration paymentList{{
    .words = {"payment", "list"},
    .usage = QStringLiteral("[RNR]"),
    .run = paymentListCommand,
    .summary = QStringLiteral("Listet die offenen Jahresrechnungen (oder eine Rechnung) mit ihren Zahlungen."),
    .example = QStringLiteral("--json payment list 202657")}};
const CommandRegistration paymentStorno{{
    .words = {"payment", "storno"},
    .usage = QStringLiteral("ZNR"),
    .run = paymentStornoCommand,
    .summary = QStringLiteral("Storniert eine Zahlung (ZNr aus payment list)."),
    .example = QStringLiteral("payment storno 12")}};
const CommandRegistration paymentCollective{{
    .words = {"payment", "collective"},
    .usage = QStringLiteral("book|storno L|G [--konto bank1|bank2] [--date TT.MM.JJJJ] [--beleg TEXT]"),
    .run = paymentCollectiveCommand,
    .summary = QStringLiteral("Bucht die Lastschrift- (L) oder Gutschriftdatei (G) als Sammelzahlung oder storniert sie."),
    .example = QStringLiteral("payment collective book L --konto bank1 --date 05.11.2026")}};
// Each of the three payment-accounts registrations puts its action word back in front of the
// arguments. For example, "payment-accounts set 1200 1210 1000 1000" reaches
// paymentAccountsCommand as set plus four values, so pos.size() is 5.
const CommandRegistration paymentAccountsList{{
    .words = {"payment-accounts", "list"},
    .usage = QString(),
    .run = [](Context& ctx, const QStringList& args) { return paymentAccountsCommand(ctx, QStringList{"list"} + args); },
    .summary = QStringLiteral("Zeigt die vier Zahlungskonten des Kalenderjahres."),
    .example = QStringLiteral("payment-accounts list")}};
const CommandRegistration paymentAccountsSet{{
    .words = {"payment-accounts", "set"},
    .usage = QStringLiteral("BANK1 BANK2 KASSE1 KASSE2"),
    .run = [](Context& ctx, const QStringList& args) { return paymentAccountsCommand(ctx, QStringList{"set"} + args); },
    .summary = QStringLiteral("Setzt die vier Zahlungskonten des Kalenderjahres (Konten 1000 bis 1299)."),
    .example = QStringLiteral("payment-accounts set 1200 1210 1000 1000")}};
const CommandRegistration paymentAccountsDefault{{
    .words = {"payment-accounts", "default"},
    .usage = QString(),
    .run = [](Context& ctx, const QStringList& args) { return paymentAccountsCommand(ctx, QStringList{"default"} + args); },
    .summary = QStringLiteral("Voreinstellung der Zahlungskonten: Banken 1200, Kassen 1000."),
    .example = QStringLiteral("payment-accounts default")}};

}  // namespace
}  // namespace plvx::cli
