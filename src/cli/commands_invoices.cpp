// Commands of the annual invoice cycle: the invoice run with its posting, its take-back, the
// invoices of a year, the invoice items, and the closing of the billing year. Each refuses with
// the German message the window would show.
#include "yearly/billing_closing.h"
#include "billing/billing_year.h"
#include "billing/invoice_queries.h"
#include "billing/invoice_run.h"
#include "billing/invoice_takeback.h"
#include "cli/cli.h"
#include "cli/report_output.h"
#include "storage/row_writer.h"

#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::billing;

// Creates and posts the invoices of the billing year in one run. Without --date, nullopt is passed
// and the run asks for the date.
int invoicesCreate(Context& ctx, const QStringList& args) {
    ArgParser p(args, {"date"});
    if (!p.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli invoices create [--date TT.MM.JJJJ]")};
    AppContext app = ctx.app();
    const std::optional<QString> date = p.has("date") ? std::optional<QString>(p.value("date")) : std::nullopt;
    // The protocol is created before the run so that it collects the run's messages. It is printed
    // only on failure, where a missing result, invoices that were not created and invoices that
    // were not posted are all treated alike.
    CommandProtocol protocol(ctx);
    const auto result = runInvoiceCreation(app, date);
    if (!result || !result->created || !result->posted) {
        // The protocol names whose invoice failed.
        protocol.print(false);
        return kFailed;
    }
    // The year is read again after the run and is used for both the message and the currency unit
    // of the total.
    const int year = billingYear(app.db);
    ctx.out(QStringLiteral("%1 Jahresrechnungen für %2 erstellt und sollgestellt, Summe %3.")
                .arg(result->invoices)
                .arg(year)
                .arg(result->total.toGerman(currencyUnit(year))));
    return kOk;
}

int invoicesTakeback(Context& ctx, const QStringList& args) {
    // The raw argument list must be empty; confirmation flags such as --yes are global options and
    // do not reach this list.
    if (!args.isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli invoices takeback")};
    AppContext app = ctx.app();
    if (!takeBackInvoiceRun(app)) return kFailed;
    ctx.out(QStringLiteral("Die Jahresrechnungen für %1 wurden zurückgenommen.").arg(billingYear(app.db)));
    return kOk;
}

// Maps the payment key of an invoice to its German name; any other key gives an empty string, so
// that list line ends blank.
QString paymentMethod(const QString& key) {
    if (key == u"l") return QStringLiteral("Lastschrift");
    if (key == u"u") return QStringLiteral("Überweisung");
    if (key == u"b") return QStringLiteral("Barzahlung");
    return QString();
}

int invoicesList(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli invoices list [--year JAHR] [--json]");
    ArgParser p(args, {"year"});
    if (!p.positional().isEmpty()) throw UsageError{usage};
    // ok starts true so that the billing-year default passes the check; a --year that is not a
    // number clears ok, and values such as 0 or -5 fail year <= 0, both with the usage line.
    bool ok = true;
    const int year = p.has("year") ? p.value("year").toInt(&ok) : billingYear(ctx.db());
    if (!ok || year <= 0) throw UsageError{usage};
    const auto list = invoiceList(ctx.db(), year);
    if (ctx.options().json) {
        QJsonArray rows;
        for (const InvoiceSummary& i : list)
            rows.append(QJsonObject{{"Rechnungsnr", i.Rechnungsnr}, {"PNr", i.PNr}, {"Name", i.Name}, {"Vorname", i.Vorname},
                                    {"Rechnungsbetrag", jsonMoney(i.Rechnungsbetrag)}, {"Restbetrag", jsonMoney(i.Restbetrag)},
                                    {"Sollstellung", i.Sollstellung}, {"Zahlungsart", i.Zahlungsartschluessel}});
        ctx.printRows(rows, QJsonObject{{"year", year}});
        return kOk;
    }
    // The currency unit is chosen by the listed year, not by the current billing year.
    const QString unit = currencyUnit(year);
    for (const InvoiceSummary& i : list)
        ctx.out(QStringLiteral("%1  %2  %3, %4  %5  offen %6  %7  %8")
                    .arg(i.Rechnungsnr)
                    .arg(i.PNr)
                    .arg(i.Name, i.Vorname, i.Rechnungsbetrag.toGerman(unit), i.Restbetrag.toGerman(unit),
                         i.Sollstellung ? QStringLiteral("sollgestellt") : QStringLiteral("nicht sollgestellt"),
                         paymentMethod(i.Zahlungsartschluessel)));
    ctx.out(QStringLiteral("%1 Jahresrechnungen für %2.").arg(list.size()).arg(year));
    return kOk;
}

int invoicesShow(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli invoices show RECHNUNGSNR [--json]");
    ArgParser p(args, {});
    if (p.positional().size() != 1) throw UsageError{usage};
    bool ok = false;
    // The invoice number must parse as a 64-bit integer; text such as "12a" is a usage error
    // rather than a missing invoice.
    const qint64 rnr = p.positional().first().toLongLong(&ok);
    if (!ok) throw UsageError{usage};
    const auto row = invoiceRow(ctx.db(), rnr);
    if (!row) {
        ctx.ui().error(QStringLiteral("Die Jahresrechnung %1 ist nicht vorhanden.").arg(rnr));
        return kFailed;
    }
    const auto lines = invoiceLines(ctx.db(), rnr);
    // The invoice's own Rechnungsjahr selects the currency unit, so invoices from other years are
    // shown in their year's unit.
    const int year = row->toInt("Rechnungsjahr");
    if (ctx.options().json) {
        QJsonObject header;
        // Every column of the row becomes a JSON field. Columns defined as Money in the
        // JAHRESRECHNUNG table definition go through jsonMoney, and all other columns, including
        // any without a definition, keep their raw value.
        for (int i = 0; i < row->columnCount(); ++i) {
            const QString name = row->columnName(i);
            const auto* field = storage::tableDef(QStringLiteral("JAHRESRECHNUNG")).field(name);
            header.insert(name, field && field->type == storage::FieldType::Money
                                    ? QJsonValue(jsonMoney(row->money(name)))
                                    : row->value(i).toJsonValue());
        }
        QJsonArray details;
        for (const InvoiceLine& l : lines)
            details.append(QJsonObject{{"Kennzeichen", l.Kennzeichen}, {"PostenNr", l.PostenNr}, {"Bezeichnung", l.Bezeichnung.trimmed()},
                                       {"Betrag", jsonMoney(l.Betrag)}});
        ctx.printJson(QJsonObject{{"JAHRESRECHNUNG", header}, {"RECHNUNGSDETAIL", details}});
        return kOk;
    }
    const QString unit = currencyUnit(year);
    ctx.out(QStringLiteral("Rechnung %1 vom %2: %3").arg(rnr).arg(row->text("Rechnungsdatum"), row->text("Bezeichnung").trimmed()));
    ctx.out(QStringLiteral("%1 %2 %3, %4, %5 %6")
                .arg(row->text("Anrede"), row->text("Vorname"), row->text("Name"), row->text("Strasse"), row->text("PLZ"),
                     row->text("Ort")));
    for (const InvoiceLine& l : lines)
        ctx.out(QStringLiteral("  %1  %2  %3").arg(l.Kennzeichen, l.Bezeichnung.leftJustified(22), l.Betrag.toGerman(unit)));
    ctx.out(QStringLiteral("Rechnungsbetrag %1, offen %2%3")
                .arg(row->money("Rechnungsbetrag").toGerman(unit), row->money("Restbetrag").toGerman(unit),
                     row->boolean("Sollstellung") ? QStringLiteral(", sollgestellt") : QString()));
    return kOk;
}

int invoicesItems(Context& ctx, const QStringList& args) {
    ArgParser p(args, {"pdf"});
    if (!p.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli invoices items [--pdf DATEI]")};
    AppContext app = ctx.app();
    // Missing items are created first, so both the PDF and the listing include them; if creating
    // fails, nothing is shown.
    if (!createMissingItems(app)) return kFailed;
    // With --pdf, the result of writeReport becomes the command's result and no text listing
    // follows.
    if (p.has("pdf")) return writeReport(ctx, invoiceItemsReport(app.db, billingYear(app.db)), p.value("pdf"));
    for (const InvoiceItem& i : invoiceItems(app.db, billingYear(app.db)))
        ctx.out(QStringLiteral("%1  %2  %3  Einnahmen %4  Ausgaben %5")
                    .arg(i.PostenNr, 4)
                    .arg(i.Kurztext.leftJustified(8), i.Bezeichnung.leftJustified(40))
                    .arg(i.incomeKnr)
                    .arg(i.expenseKnr));
    return kOk;
}

int billingClose(Context& ctx, const QStringList& args) {
    if (!args.isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli [--yes|--no] billing close")};
    AppContext app = ctx.app();
    // The year is captured before closing, so the message names the closed year and then the new
    // billing year, which is read again afterwards.
    const int year = billingYear(app.db);
    // closeBillingYear runs only if prepareBillingClose succeeded, because of the short-circuit.
    if (!yearly::prepareBillingClose(app) || !yearly::closeBillingYear(app)) return kFailed;
    ctx.out(QStringLiteral("Die Jahresrechnung %1 ist abgeschlossen; Abrechnungsjahr ist jetzt %2.")
                .arg(year)
                .arg(billingYear(app.db)));
    return kOk;
}

// These registrations are filled in order as words, usage, run function, summary and example.
const CommandRegistration create{{{"invoices", "create"}, QStringLiteral("[--date TT.MM.JJJJ]"), invoicesCreate,
                                  QStringLiteral("Jahresrechnungen des Abrechnungsjahres erstellen und sollstellen "
                                                 "(\"Erstellen Buchen\"); ohne --date wird nach dem Datum gefragt"),
                                  QStringLiteral("invoices create --date 15.03.2026")}};
const CommandRegistration takeback{{{"invoices", "takeback"}, QString(), invoicesTakeback,
                                    QStringLiteral("Jahresrechnungen und ihre Sollstellung zurücknehmen (\"Zurücknehmen\")"),
                                    QStringLiteral("--yes invoices takeback")}};
const CommandRegistration list{{{"invoices", "list"}, QStringLiteral("[--year JAHR] [--json]"), invoicesList,
                                QStringLiteral("Jahresrechnungen eines Jahres: Nummer, Person, Betrag, offen, sollgestellt, "
                                               "Zahlungsart"),
                                QStringLiteral("invoices list --year 2026 --json")}};
const CommandRegistration show{{{"invoices", "show"}, QStringLiteral("RECHNUNGSNR [--json]"), invoicesShow,
                                QStringLiteral("Eine Jahresrechnung mit allen Buchungszeilen"),
                                QStringLiteral("invoices show 202657")}};
const PageCommand items{{{"invoices", "items"}, QStringLiteral("[--pdf DATEI]"), invoicesItems,
                         QStringLiteral("Fehlende Rechnungsposten des Jahres anlegen und alle anzeigen (\"Anzeigen\"); "
                                        "mit --pdf die Übersicht als PDF"),
                         QStringLiteral("invoices items --pdf rechnungsposten.pdf")}};
const CommandRegistration close{{{"billing", "close"}, QStringLiteral("[--yes|--no]"), billingClose,
                                 QStringLiteral("Das Abrechnungsjahr abschließen und ins nächste Jahr wechseln"),
                                 QStringLiteral("--yes billing close")}};

}  // namespace
}  // namespace plvx::cli
