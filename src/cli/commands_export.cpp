// The mail-merge control files from the command line: the persons of a standard-list selection
// (with their mandates of the billing year), or the open invoices of a year.
#include "cli/cli.h"
#include "cli/list_options.h"
#include "bookkeeping/reminder_file.h"
#include "output/address_export.h"
#include "lists/standard_list.h"
#include "storage/program_status.h"

namespace plvx::cli {
namespace {

// Handles the export command with exactly two positionals, the kind and the target file. The
// invoice kind takes --year and --order and rejects --selection. The kinds adressen and mandate
// take --selection and --order and reject --year. Any misuse throws UsageError carrying the
// combined usage text.
int exportCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli export adressen|mandate DATEI [--selection alle|kolonie:N|foerdermitglieder|bewerber] "
        "[--order name|kolonie|plz|garten|mitgliedsnummer]\n"
        "        plvx-cli export offene-rechnungen DATEI [--year JAHR] [--order rechnung|name|plz|kolonie]");
    // The parser is told the three value options; the count of positionals is checked right after.
    ArgParser parser(args, {QStringLiteral("selection"), QStringLiteral("order"), QStringLiteral("year")});
    if (parser.positional().size() != 2) throw UsageError{usage};
    const QString kind = parser.positional().at(0);
    const QString file = parser.positional().at(1);
    AppContext app = ctx.app();
    if (kind == u"offene-rechnungen") {
        if (parser.has(QStringLiteral("selection"))) throw UsageError{usage};
        bool ok = true;
        const auto status = storage::readProgramStatus(app.db);
        // Without --year the year is the stored billing year (Jahresrechnung), or the clock's year
        // when no program status is read. ok stays true unless toInt fails. So "--year abc" gives
        // ok false, "--year 0" gives year 0, and both end in the usage error.
        const int year = parser.has(QStringLiteral("year")) ? parser.value(QStringLiteral("year")).toInt(&ok)
                                                            : (status ? status->Jahresrechnung : app.clock.year());
        if (!ok || year <= 0) throw UsageError{usage};
        // The order defaults to rechnung; any word outside the four known ones falls through to
        // the usage error.
        const QString order = parser.value(QStringLiteral("order"), QStringLiteral("rechnung"));
        bookkeeping::InvoiceOrder o = bookkeeping::InvoiceOrder::Rechnung;
        if (order == u"name") o = bookkeeping::InvoiceOrder::Name;
        else if (order == u"plz") o = bookkeeping::InvoiceOrder::Plz;
        else if (order == u"kolonie") o = bookkeeping::InvoiceOrder::Kolonie;
        else if (order != u"rechnung") throw UsageError{usage};
        // The year and order reach the control file only through this numbering step, since
        // writeControlFile receives neither of them; the count it returns is not used.
        static_cast<void>(bookkeeping::numberOpenInvoices(app.db, year, o));
        return output::writeControlFile(app, output::ControlFile::OffeneRechnungen, file) ? kOk : kFailed;
    }
    // --year belongs to the invoice export alone.
    if (parser.has(QStringLiteral("year"))) throw UsageError{usage};
    lists::StandardListChoice choice;
    if (kind == u"adressen") choice.output = lists::ListOutput::Serienbrief;
    else if (kind == u"mandate") choice.output = lists::ListOutput::SerienbriefMandate;
    else throw UsageError{QStringLiteral("Unbekannte Steuerdatei: ") + kind + u'\n' + usage};
    // readListOptions fills the choice from --selection and --order, reports misuse with the given
    // usage text, and returns an optional colony number that is handed on below.
    const std::optional<int> colony = readListOptions(parser, choice, usage);
    lists::openStandardLists(app.db);
    // The colony and the file name are passed as lambdas capturing the locals by reference; the
    // locals outlive the call.
    return lists::writeStandardControlFile(app, choice, [&] { return colony; }, [&] { return file; }) ? kOk : kFailed;
}

const CommandRegistration exportFiles{{
    .words = {"export"},
    .usage = QStringLiteral("adressen|mandate|offene-rechnungen DATEI [--selection alle|kolonie:N|foerdermitglieder|bewerber] "
                            "[--order name|kolonie|plz|garten|mitgliedsnummer|rechnung] [--year JAHR]"),
    .run = exportCommand,
    .summary = QStringLiteral("Schreibt eine Steuerdatei für Serienbriefe (Windows-1252, \";\" getrennt, CR LF)."),
    .example = QStringLiteral("export adressen serienbrief.txt --selection kolonie:3 --order garten"),
    .details = QStringLiteral(
        "adressen           die Personen der Auswahl wie in den Standardlisten (--selection, --order)\n"
        "mandate            dieselben mit ihrem SEPA-Mandat des Abrechnungsjahres\n"
        "offene-rechnungen  die offenen Jahresrechnungen von --year (Vorgabe Abrechnungsjahr), "
        "--order rechnung, name, plz oder kolonie")}};

}  // namespace
}  // namespace plvx::cli
