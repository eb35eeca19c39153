// The water and electricity prints and checks: `consumption print` writes the reading list, the
// consumption and settlement overviews or the bills as PDF through exactly the steps of the
// window's dialogs; `consumption check` runs a consistency check and prints its run protocol.
#include "cli/cli.h"
#include "cli/report_output.h"
#include "consumption/consumption_checks.h"
#include "consumption/consumption_prints.h"
#include "reports/report_files.h"
#include "storage/program_status.h"
#include "storage/run_protocol.h"

#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace consumption;

// Resolves the w/s kind word through kindInfoOf. A null result becomes a UsageError that carries
// the usage text, so callers always get a valid reference and never a missing kind.
const KindInfo& kindArgument(const QString& text, const QString& usage) {
    const KindInfo* kind = kindInfoOf(text);
    if (!kind) throw UsageError{QStringLiteral("Art w (Wasser) oder s (Strom) erwartet: ") + text + u'\n' + usage};
    return *kind;
}

// Converts an option value with QString::toInt. Any text that toInt rejects, such as "3a" or an
// empty string, throws a UsageError naming the option given in what, so a bad number stops the
// command before any print is built.
int intArgument(const QString& text, const QString& what) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok) throw UsageError{what + QStringLiteral(" erwartet eine Zahl: ") + text};
    return n;
}

// Looks a word up in a fixed word-to-value map. contains is checked first because QMap::value
// would otherwise return a default-constructed E for an unknown word instead of failing. It serves
// both the enum orders and the check function pointers.
template <typename E>
E choose(const QMap<QString, E>& choices, const QString& text, const QString& what, const QString& usage) {
    if (!choices.contains(text)) throw UsageError{QStringLiteral("Unbekannte %1: %2\n%3").arg(what, text, usage)};
    return choices.value(text);
}

// Builds the reading-list request from --order (default zaehlernummer) and --selection (default
// gesamt). The chooser callbacks it fills in take the place of the window's choice dialogs and are
// passed to readingList along with the chosen selection.
std::optional<reports::ReportRequest> readingListRequest(AppContext& app, const KindInfo& kind, const ArgParser& parser,
                                                         const QString& usage) {
    // These are the only order words accepted for readings. The bills print uses a different word
    // set for the same --order option.
    static const QMap<QString, ReadingOrder> orders = {
        {QStringLiteral("zaehlernummer"), ReadingOrder::Zaehlernummer},
        {QStringLiteral("kolonie-garten"), ReadingOrder::KolonieGarten},
        {QStringLiteral("garten"), ReadingOrder::Garten},
        {QStringLiteral("kolonie-name-garten"), ReadingOrder::KolonieNameGarten}};
    const ReadingOrder order = choose(orders, parser.value(QStringLiteral("order"), QStringLiteral("zaehlernummer")),
                                      QStringLiteral("Sortierung"), usage);
    const QString selection = parser.value(QStringLiteral("selection"), QStringLiteral("gesamt"));
    ReadingListChoosers choosers;
    ReadingSelection chosen = ReadingSelection::Gesamt;
    // "kolonie:" is eight characters, so mid(8) leaves the colony number: "kolonie:3" gives colony
    // 3. "kolonie:" with nothing after it leaves an empty string, which intArgument rejects.
    if (selection.startsWith(QLatin1String("kolonie:"))) {
        chosen = ReadingSelection::Kolonie;
        const int colony = intArgument(selection.mid(8), QStringLiteral("--selection kolonie:N"));
        // Like the colony chooser: only a colony that exists is chosen.
        choosers.colony = [&app, colony]() -> std::optional<int> {
            // The colony list is read only when the chooser is called, not when the argument is
            // parsed. The lambda captures app by reference, so it may run only while
            // printCommand's app still lives.
            for (const Choice& c : colonyChoices(app.db))
                if (c.key == colony) return colony;
            return std::nullopt;
        };
    } else if (selection.startsWith(QLatin1String("hauptzaehler:"))) {
        chosen = ReadingSelection::Hauptzaehler;
        // "hauptzaehler:" is thirteen characters, so mid(13) leaves the designation. It is
        // trimmed, so "hauptzaehler: HZ 1 " looks for "HZ 1".
        const QString designation = selection.mid(13).trimmed();
        choosers.mainMeter = [&app, &kind, designation]() -> std::optional<int> {
            // Each main meter's text is trimmed before comparing. The key of the first match in
            // mainMeterChoices order is returned, and nullopt is returned when no text matches.
            for (const Choice& c : mainMeterChoices(app.db, kind))
                if (c.text.trimmed() == designation) return c.key;
            return std::nullopt;
        };
    } else if (selection != u"gesamt") {
        throw UsageError{QStringLiteral("Unbekannte Datenauswahl: ") + selection + u'\n' + usage};
    }
    // For gesamt both choosers stay empty.
    return readingList(app, kind, chosen, order, choosers);
}

// Exactly two positional words are accepted, and --pdf must be non-empty. Options the chosen print
// does not read, such as --selection for bills or --rnr for overview, are accepted and ignored.
int printCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli consumption print w|s readings|overview|settlements|bills --pdf DATEI [--year JAHR] [--order …]\n"
        "  readings:    [--selection gesamt|kolonie:N|hauptzaehler:BEZEICHNUNG] "
        "[--order zaehlernummer|kolonie-garten|garten|kolonie-name-garten]\n"
        "  overview:    Verbrauchsübersicht [--year JAHR] (Vorgabe: Kalenderjahr)\n"
        "  settlements: Abrechnungsübersicht [--year JAHR] (Vorgabe: Abrechnungsjahr)\n"
        "  bills:       Abrechnungen [--year JAHR] [--order name|kolonie|plz|einzel --rnr RNR]");
    ArgParser parser(args, {QStringLiteral("pdf"), QStringLiteral("order"), QStringLiteral("selection"),
                            QStringLiteral("year"), QStringLiteral("rnr")});
    if (parser.positional().size() != 2 || parser.value(QStringLiteral("pdf")).isEmpty()) throw UsageError{usage};
    const KindInfo& kind = kindArgument(parser.positional().at(0), usage);
    const QString what = parser.positional().at(1);

    // Runs before ctx.app() and before --order, --selection, --year or the print word are checked,
    // so it happens even when a later argument is rejected.
    reports::ensureReportFiles(ctx.paths().startDir);
    AppContext app = ctx.app();
    // The status may be absent. Each print then falls back to the clock's year. Otherwise overview
    // uses Kalenderjahr, while settlements and bills use Jahresrechnung.
    const auto status = storage::readProgramStatus(app.db);
    // The lambda is called only inside the branches that need a year. A malformed --year is
    // therefore reported for overview, settlements and bills, and ignored for readings.
    auto year = [&](int fallback) {
        return parser.has(QStringLiteral("year")) ? intArgument(parser.value(QStringLiteral("year")), QStringLiteral("--year"))
                                                  : fallback;
    };
    std::optional<reports::ReportRequest> request;
    if (what == u"readings") {
        request = readingListRequest(app, kind, parser, usage);
    } else if (what == u"overview") {
        request = consumptionOverview(app, kind, year(status ? status->Kalenderjahr : ctx.clock().year()));
    } else if (what == u"settlements") {
        request = settlementOverview(app, kind, year(status ? status->Jahresrechnung : ctx.clock().year()));
    } else if (what == u"bills") {
        static const QMap<QString, BillOrder> orders = {{QStringLiteral("name"), BillOrder::NameVorname},
                                                        {QStringLiteral("kolonie"), BillOrder::KolonieGarten},
                                                        {QStringLiteral("plz"), BillOrder::Postleitzahl},
                                                        {QStringLiteral("einzel"), BillOrder::Einzeldruck}};
        const BillOrder order = choose(orders, parser.value(QStringLiteral("order"), QStringLiteral("name")),
                                       QStringLiteral("Sortierung"), usage);
        // Only einzel needs --rnr. The other orders ignore it and carry rnr 0, which the candidate
        // callback then compares against.
        if (order == BillOrder::Einzeldruck && !parser.has(QStringLiteral("rnr")))
            throw UsageError{QStringLiteral("--order einzel braucht --rnr RNR.\n") + usage};
        const int rnr = order == BillOrder::Einzeldruck ? intArgument(parser.value(QStringLiteral("rnr")), QStringLiteral("--rnr")) : 0;
        const QString notOffered = QStringLiteral("Die Abrechnung %1 ist keine Jahresabrechnung des Jahres.").arg(rnr);
        // The candidate callback takes the place of the single-bill dialog. It answers with rnr
        // when that number is among the candidates offered for the year; otherwise it reports
        // notOffered through app.ui and answers nullopt. It captures rnr, notOffered and app by
        // reference.
        request = bills(app, kind, year(status ? status->Jahresrechnung : ctx.clock().year()), order,
                        [&](const QList<BillCandidate>& candidates) -> std::optional<int> {
                            for (const BillCandidate& c : candidates)
                                if (c.rnr == rnr) return rnr;
                            app.ui.error(notOffered);
                            return std::nullopt;
                        });
    } else {
        throw UsageError{QStringLiteral("Unbekannter Druck: ") + what + u'\n' + usage};
    }
    // A print that yields no request ends with kFailed, and writeReport is not called, so no file
    // is written.
    if (!request) return kFailed;
    // The exit code is whatever writeReport returns for the PDF path.
    return writeReport(ctx, *request, parser.value(QStringLiteral("pdf")));
}

// Takes exactly two positional words and no options. The kind word is checked before the check
// word, so an invalid kind is reported first even when the check word is also unknown.
int checkCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli consumption check w|s gardens|tenants|settlements");
    ArgParser parser(args, {});
    if (parser.positional().size() != 2) throw UsageError{usage};
    const KindInfo& kind = kindArgument(parser.positional().at(0), usage);
    // Each check takes the app and kind and returns a count, which is used only for the JSON
    // answer.
    static const QMap<QString, int (*)(AppContext&, const KindInfo&)> checks = {
        {QStringLiteral("gardens"), &checkGardens},
        {QStringLiteral("tenants"), &checkTenants},
        {QStringLiteral("settlements"), &checkSettlements}};
    const auto check = choose(checks, parser.positional().at(1), QStringLiteral("Prüfung"), usage);
    AppContext app = ctx.app();
    const int count = check(app, kind);
    // The protocol lines are read from the database after the check has returned. JSON pairs them
    // with the count. Text prints only the lines, without the count. The command returns kOk
    // whatever the count is.
    const QStringList lines = storage::RunProtocol(app.db).lines();
    if (ctx.options().json) {
        ctx.printJson(QJsonObject{{"count", count}, {"lines", QJsonArray::fromStringList(lines)}});
    } else {
        for (const QString& line : lines) ctx.out(line);
    }
    return kOk;
}

// This usage merges the order words of readings and bills into one list, but printCommand still
// accepts only each print's own words. The fields are, in order: words, usage, run, summary,
// example and details.
const PageCommand print{{{"consumption", "print"},
                         QStringLiteral("w|s readings|overview|settlements|bills --pdf DATEI [--year JAHR] "
                                        "[--selection gesamt|kolonie:N|hauptzaehler:BEZEICHNUNG] "
                                        "[--order zaehlernummer|kolonie-garten|garten|kolonie-name-garten|name|kolonie|plz|einzel] "
                                        "[--rnr RNR]"),
                         printCommand,
                         QStringLiteral("Ableseliste, Verbrauchs- und Abrechnungsübersicht oder Abrechnungen als PDF"),
                         QStringLiteral("consumption print w bills --year 2025 --order name --pdf abrechnungen.pdf"),
                         QStringLiteral("readings: Ableseliste; --selection und --order zaehlernummer|kolonie-garten|garten|kolonie-name-garten\n"
                                        "overview: Verbrauchsübersicht des Jahres (Vorgabe: Kalenderjahr) gegen das Vorjahr\n"
                                        "settlements: Abrechnungsübersicht des Jahres (Vorgabe: Abrechnungsjahr)\n"
                                        "bills: Jahresabrechnungen; --order name|kolonie|plz oder einzel mit --rnr")}};
// Binds the words consumption check to checkCommand, with the same field order as the print entry.
const CommandRegistration check{{{"consumption", "check"},
                                 QStringLiteral("w|s gardens|tenants|settlements"),
                                 checkCommand,
                                 QStringLiteral("Prüft Garten-, Pächterzuordnung oder Abrechnungen und gibt das Prüfprotokoll aus"),
                                 QStringLiteral("consumption check w gardens"),
                                 QStringLiteral("gardens: berichtigt dabei die Zählerkennzeichen der Gärten")}};

}  // namespace
}  // namespace plvx::cli
