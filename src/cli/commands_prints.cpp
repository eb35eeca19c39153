// Commands that print the annual invoices: all of a year (by payment method, in an order), one
// person's, and the preview of one person's invoice, each as a PDF file through the same
// preparation as the window "Jahresrechnungen drucken".
#include "billing/billing_year.h"
#include "billing/invoice_print.h"
#include "billing/transfer_forms.h"
#include "cli/cli.h"
#include "cli/report_output.h"

namespace plvx::cli {
namespace {

using namespace plvx::billing;

// ok starts true, so the default path passes the check. A --year that is not a number, zero or
// negative is a usage error, and so is a billing year of 0 or below.
int yearOption(Context& ctx, const ArgParser& p, const QString& usage) {
    bool ok = true;
    const int year = p.has(QStringLiteral("year")) ? p.value(QStringLiteral("year")).toInt(&ok) : billingYear(ctx.db());
    if (!ok || year <= 0) throw UsageError{usage};
    return year;
}

// For example, "0", "-5" and "abc" all raise the usage error given by the caller.
qint64 pnrValue(const QString& text, const QString& usage) {
    bool ok = false;
    const qint64 pnr = text.toLongLong(&ok);
    if (!ok || pnr <= 0) throw UsageError{usage};
    return pnr;
}

// Without --order the order is "name". Both "garten" and "kolonie" give the colony and garden
// order.
InvoiceOrder orderOption(const ArgParser& p, const QString& usage) {
    const QString order = p.value(QStringLiteral("order"), QStringLiteral("name"));
    if (order == u"name") return InvoiceOrder::NameVorname;
    if (order == u"plz") return InvoiceOrder::Postleitzahl;
    if (order == u"garten" || order == u"kolonie") return InvoiceOrder::KolonieGarten;
    throw UsageError{QStringLiteral("Unbekannte Sortierung: ") + order + u'\n' + usage};
}

int invoicesPrint(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli invoices print --pdf DATEI.pdf [--year JAHR] [--zahlart l|u|b] [--order name|plz|garten] [--pnr N] "
        "[--papier]");
    ArgParser p(args, {QStringLiteral("pdf"), QStringLiteral("year"), QStringLiteral("zahlart"), QStringLiteral("order"),
                       QStringLiteral("pnr")},
                {QStringLiteral("papier")});
    // Positional arguments are not allowed, and --pdf must be given with a non-empty file name.
    if (!p.positional().isEmpty() || p.value(QStringLiteral("pdf")).isEmpty()) throw UsageError{usage};
    AppContext app = ctx.app();
    const int year = yearOption(ctx, p, usage);
    std::optional<reports::ReportRequest> request;
    // With --pnr the single person's invoice is printed. --zahlart, --order and --papier are not
    // read on this path, so an unknown --order is not rejected there.
    if (p.has(QStringLiteral("pnr"))) {
        request = personInvoicePrint(app, pnrValue(p.value(QStringLiteral("pnr")), usage), year);
    } else {
        InvoicePrintChoice choice;
        choice.year = year;
        choice.order = orderOption(p, usage);
        choice.paperOnly = p.has(QStringLiteral("papier"));
        const QString pay = p.value(QStringLiteral("zahlart"));
        // When --zahlart is empty, choice.payment keeps its default, which the help text describes
        // as all payment methods.
        if (pay == u"l") choice.payment = InvoicePayment::Lastschrift;
        else if (pay == u"u") choice.payment = InvoicePayment::Ueberweisung;
        else if (pay == u"b") choice.payment = InvoicePayment::Bar;
        else if (!pay.isEmpty()) throw UsageError{QStringLiteral("Unbekannte Zahlungsart: ") + pay + u'\n' + usage};
        request = runInvoicePrint(app, choice);
    }
    // An empty request from either print path ends the command with kFailed, and no file is
    // written.
    if (!request) return kFailed;
    // The result of writeReport is returned as the command's exit code.
    return writeReport(ctx, *request, p.value(QStringLiteral("pdf")));
}

int invoicesPreview(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli invoices preview PNR --pdf DATEI.pdf [--year JAHR]");
    ArgParser p(args, {QStringLiteral("pdf"), QStringLiteral("year")});
    if (p.positional().size() != 1 || p.value(QStringLiteral("pdf")).isEmpty()) throw UsageError{usage};
    AppContext app = ctx.app();
    // The year is checked by yearOption before personInvoicePrint is called, because arguments are
    // evaluated before the call.
    const auto request = personInvoicePrint(app, pnrValue(p.positional().first(), usage), yearOption(ctx, p, usage));
    if (!request) return kFailed;
    return writeReport(ctx, *request, p.value(QStringLiteral("pdf")));
}

int transferForms(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli transfer-forms --pdf DATEI.pdf [--order name|plz|garten] [--pnr N]");
    ArgParser p(args, {QStringLiteral("pdf"), QStringLiteral("order"), QStringLiteral("pnr")});
    if (!p.positional().isEmpty() || p.value(QStringLiteral("pdf")).isEmpty()) throw UsageError{usage};
    AppContext app = ctx.app();
    TransferMode mode = TransferMode::NameVorname;
    qint64 rnr = 0;
    if (p.has(QStringLiteral("pnr"))) {
        // Here --pnr and --order exclude each other, unlike invoices print, which ignores --order
        // when --pnr is given.
        if (p.has(QStringLiteral("order"))) throw UsageError{usage};
        mode = TransferMode::Einzeldruck;
        const qint64 pnr = pnrValue(p.value(QStringLiteral("pnr")), usage);
        // This finds the person's invoice number for the billing year, with the year passed as
        // text. A result that is not a number converts to 0, which is the same rnr the order modes
        // pass.
        rnr = app.db.scalar(QStringLiteral("SELECT Rechnungsnr FROM JAHRESRECHNUNG WHERE PNr = ? AND Rechnungsjahr = ?"),
                            {pnr, QString::number(billingYear(app.db))})
                  .toLongLong();
    } else {
        // Each invoice order maps to the transfer mode of the same name.
        switch (orderOption(p, usage)) {
        case InvoiceOrder::NameVorname: mode = TransferMode::NameVorname; break;
        case InvoiceOrder::KolonieGarten: mode = TransferMode::KolonieGarten; break;
        case InvoiceOrder::Postleitzahl: mode = TransferMode::Postleitzahl; break;
        }
    }
    const auto request = runTransferForms(app, mode, rnr);
    if (!request) return kFailed;
    return writeReport(ctx, *request, p.value(QStringLiteral("pdf")));
}

int printAlignment(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli print-alignment set --links MM --oben MM");
    ArgParser p(args, {QStringLiteral("links"), QStringLiteral("oben")});
    // The only positional argument allowed is the single word "set".
    if (p.positional() != QStringList{QStringLiteral("set")}) throw UsageError{usage};
    AppContext app = ctx.app();
    // The stored alignment is loaded first, so an option that is left out keeps its value. For
    // example, --oben -2 alone changes only PosOben.
    PrintAlignment a = loadAlignment(app.db);
    // The lambda changes the field only when the option is present, and a non-integer value is a
    // usage error. No range check is made here.
    auto mm = [&](const char* option, int& field) {
        if (!p.has(QString::fromLatin1(option))) return;
        bool ok = false;
        field = p.value(QString::fromLatin1(option)).toInt(&ok);
        if (!ok) throw UsageError{usage};
    };
    mm("links", a.PosLinks);
    mm("oben", a.PosOben);
    if (!saveAlignment(app, a)) return kFailed;
    ctx.out(QStringLiteral("Druckausrichtung: links %1 mm, oben %2 mm.").arg(a.PosLinks).arg(a.PosOben));
    return kOk;
}

const PageCommand transfer{{
    .words = {"transfer-forms"},
    .usage = QStringLiteral("--pdf DATEI.pdf [--order name|plz|garten] [--pnr N]"),
    .run = transferForms,
    .summary = QStringLiteral("Druckt die Überweisungsträger der Überweisungszahler des Abrechnungsjahres als PDF."),
    .example = QStringLiteral("transfer-forms --pdf ueberweisungen.pdf --order garten"),
    .details = QStringLiteral("--order  Name, Vorname (name), Postleitzahl (plz) oder Kolonie, Garten (garten)\n"
                              "--pnr    nur der Überweisungsträger dieser Person (Einzeldruck)")}};
// These values are given by position: words, usage, run function, summary and example.
const CommandRegistration alignment{{{"print-alignment"}, QStringLiteral("set --links MM --oben MM"), printAlignment,
                                     QStringLiteral("Die Druckausrichtung der Überweisungsträger in mm setzen "
                                                    "(links -70 bis 70, oben -100 bis 900)"),
                                     QStringLiteral("print-alignment set --links 3 --oben -2")}};
const PageCommand print{{
    .words = {"invoices", "print"},
    .usage = QStringLiteral("--pdf DATEI.pdf [--year JAHR] [--zahlart l|u|b] [--order name|plz|garten] [--pnr N] [--papier]"),
    .run = invoicesPrint,
    .summary = QStringLiteral("Druckt die Jahresrechnungen eines Jahres als Briefe in eine PDF-Datei."),
    .example = QStringLiteral("invoices print --pdf rechnungen.pdf --zahlart u --order garten"),
    .details = QStringLiteral("--year     Rechnungsjahr (Vorgabe: Abrechnungsjahr)\n"
                              "--zahlart  nur Lastschrift (l), Überweisung (u) oder Bar (b); Vorgabe alle\n"
                              "--order    Name, Vorname (name), Postleitzahl (plz) oder Kolonie, Garten (garten)\n"
                              "--pnr      nur die Rechnung dieser Person (Einzeldruck)\n"
                              "--papier   nur die Rechnungen, die nicht per E-Mail versandt wurden (invoices mail)")}};
const PageCommand preview{{
    .words = {"invoices", "preview"},
    .usage = QStringLiteral("PNR --pdf DATEI.pdf [--year JAHR]"),
    .run = invoicesPreview,
    .summary = QStringLiteral("Die Jahresrechnung einer Person, wie sie gebucht ist, als PDF."),
    .example = QStringLiteral("invoices preview 57 --pdf rechnung.pdf"),
    .details = QStringLiteral("PNR     die Personennummer\n--year  Rechnungsjahr (Vorgabe: Abrechnungsjahr)")}};

}  // namespace
}  // namespace plvx::cli
