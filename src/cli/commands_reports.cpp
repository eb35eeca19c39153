// Commands that print: any report whose connections are plain tables, and the standard lists
// through exactly the steps of the standard-list dialog. Both write PDF files.
#include "cli/cli.h"
#include "cli/list_options.h"
#include "cli/report_output.h"
#include "common/money.h"
#include "lists/standard_list.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"
#include "storage/program_status.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace plvx::cli {
namespace {

int reportCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli report DATEI BERICHT --pdf AUSGABE [--param NAME=WERT]");
    // --param may come several times: taken out before the other options are read.
    QStringList rest;
    QList<QPair<QString, QString>> params;
    // Each "--param" takes the next argument as its value, even one that starts with "--". The
    // split is at the first '=', so "A=b=c" gives name A and value "b=c". eq <= 0 rejects both a
    // missing '=' and an empty name.
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) != QLatin1String("--param")) {
            rest << args.at(i);
            continue;
        }
        if (i + 1 >= args.size()) throw UsageError{QStringLiteral("Zur Option --param fehlt der Wert.")};
        const QString p = args.at(++i);
        const qsizetype eq = p.indexOf(u'=');
        if (eq <= 0) throw UsageError{QStringLiteral("--param erwartet NAME=WERT: ") + p};
        params.append({p.left(eq), p.mid(eq + 1)});
    }
    // Once --param is taken out, only --pdf is left as an option, followed by the report file and
    // the report name.
    ArgParser parser(rest, {QStringLiteral("pdf")});
    if (parser.positional().size() != 2 || parser.value(QStringLiteral("pdf")).isEmpty()) throw UsageError{usage};

    // The report files are ensured before the engine is created on the reports directory.
    reports::ensureReportFiles(ctx.paths().startDir);
    reports::ReportEngine engine(ctx.paths().reportsDir(), ctx.ui(), ctx.clock());
    reports::ReportRequest request;
    request.file = parser.positional().at(0);
    request.report = parser.positional().at(1);
    request.imageDir = ctx.paths().associationDir();
    const auto status = storage::readProgramStatus(ctx.db());
    // The currency unit follows the billing year from the program status, or the clock's year when
    // no status is stored.
    request.currency = currencyUnit(status ? status->Jahresrechnung : ctx.clock().year());
    // When the connections cannot be bound as plain tables, the command ends with kFailed before
    // any parameter is set.
    if (!engine.bindPlainTables(request, ctx.db())) return kFailed;
    // Parameters are set in command-line order, so when a name is given twice the later call comes
    // last.
    for (const auto& [name, value] : params) request.setParameter(name, value);
    return writeReport(ctx, engine, request, parser.value(QStringLiteral("pdf")));
}

int listCommand(Context& ctx, const QStringList& args) {
    using lists::ListOutput;
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli list AUSGABE [--selection alle|kolonie:N|foerdermitglieder|bewerber] "
        "[--order name|kolonie|plz|garten|mitgliedsnummer] --pdf DATEI.pdf\n"
        "AUSGABE: adressen, telefon, email, beitraege, gesamtdaten, stammblaetter, hebeliste, "
        "hebeliste-versicherungen, hebeliste-umlagen, hebeliste-individual");
    ArgParser parser(args, {QStringLiteral("selection"), QStringLiteral("order"), QStringLiteral("pdf")});
    if (parser.positional().size() != 1 || parser.value(QStringLiteral("pdf")).isEmpty()) throw UsageError{usage};

    // The map is built once and maps each output word to its standard list. An unknown word is
    // rejected with the list of valid outputs.
    static const QMap<QString, ListOutput> outputs = {
        {QStringLiteral("adressen"), ListOutput::Adressen},
        {QStringLiteral("telefon"), ListOutput::Telefon},
        {QStringLiteral("email"), ListOutput::EMail},
        {QStringLiteral("beitraege"), ListOutput::Beitraege},
        {QStringLiteral("gesamtdaten"), ListOutput::Gesamtdaten},
        {QStringLiteral("stammblaetter"), ListOutput::Stammblaetter},
        {QStringLiteral("hebeliste"), ListOutput::Hebeliste},
        {QStringLiteral("hebeliste-versicherungen"), ListOutput::HebelisteVersicherungen},
        {QStringLiteral("hebeliste-umlagen"), ListOutput::HebelisteUmlagen},
        {QStringLiteral("hebeliste-individual"), ListOutput::HebelisteIndividual}};
    lists::StandardListChoice choice;
    const QString output = parser.positional().front();
    if (!outputs.contains(output)) throw UsageError{QStringLiteral("Unbekannte Ausgabe: ") + output + u'\n' + usage};
    choice.output = outputs.value(output);
    // readListOptions fills the selection and the order into choice. It also returns the colony
    // number taken from kolonie:N, which is empty for the other selections.
    const std::optional<int> colony = readListOptions(parser, choice, usage);

    reports::ensureReportFiles(ctx.paths().startDir);
    AppContext app = ctx.app();
    // The standard lists are opened on the database before runStandardList prepares the request.
    lists::openStandardLists(app.db);
    const std::optional<reports::ReportRequest> request =
        lists::runStandardList(app, choice, [&]() { return colony; });
    if (!request) return kFailed;
    // The engine is created only once a request has been prepared, and it writes that request to
    // the --pdf file.
    reports::ReportEngine engine(ctx.paths().reportsDir(), ctx.ui(), ctx.clock());
    return writeReport(ctx, engine, *request, parser.value(QStringLiteral("pdf")));
}

const PageCommand report{{
    .words = {"report"},
    .usage = QStringLiteral("DATEI BERICHT --pdf AUSGABE [--param NAME=WERT]"),
    .run = reportCommand,
    .summary = QStringLiteral("Druckt einen Bericht, dessen Daten ganze Tabellen sind, als PDF."),
    .example = QStringLiteral("report RvP_Protokoll.rav RepProtokoll --pdf protokoll.pdf --param P_Verein=Gartenfreunde"),
    .details = QStringLiteral("--param NAME=WERT  ein Parameter des Berichts; mehrmals angeben für mehrere")}};
const PageCommand list{{
    .words = {"list"},
    .usage = QStringLiteral("AUSGABE [--selection alle|kolonie:N|foerdermitglieder|bewerber] "
                            "[--order name|kolonie|plz|garten|mitgliedsnummer] --pdf DATEI.pdf"),
    .run = listCommand,
    .summary = QStringLiteral("Druckt eine Standardliste als PDF."),
    .example = QStringLiteral("list adressen --selection kolonie:3 --order garten --pdf adressen.pdf"),
    .details = QStringLiteral("AUSGABE: adressen, telefon, email, beitraege, gesamtdaten, stammblaetter, hebeliste, "
                              "hebeliste-versicherungen, hebeliste-umlagen, hebeliste-individual\n"
                              "--selection  alle Mitglieder, die einer Kolonie, die Fördermitglieder oder die Bewerber "
                              "(Vorgabe alle)\n--order      Sortierung (Vorgabe name)")}};

}  // namespace
}  // namespace plvx::cli
