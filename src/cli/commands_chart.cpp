// Commands of the chart of accounts beyond opening an account: changing an account as the chart
// window's "Ändern" allows, and assigning accounts to the lines of the statement layouts.
#include "bookkeeping/accounts.h"
#include "bookkeeping/chart_of_accounts.h"
#include "bookkeeping/statement_layout.h"
#include "bookkeeping/statements.h"
#include "cli/cli.h"

#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::bookkeeping;


// --- account set KNR --year JAHR ---------------------------------------------------------

int accountSetCommand(Context& ctx, const QStringList& args) {
    // The usage text is thrown as UsageError for every malformed call, so it lists every option
    // the parser below is given.
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli [--yes] account set KNR --year JAHR [--name TEXT] [--steuer 0|1|2|3|4] "
        "[--automatisch ja|nein]");
    ArgParser parser(args, {"year", "name", "steuer", "automatisch"});
    // The call needs exactly one positional (the account number), --year, and at least one of the
    // three changes; "account set 6900 --year 2026" alone is a usage error before the database is
    // touched.
    if (parser.positional().size() != 1 || !parser.has("year") ||
        !(parser.has("name") || parser.has("steuer") || parser.has("automatisch")))
        throw UsageError{usage};
    // positiveNumber receives the usage text, so a non-number account or year ends the same way as
    // a missing argument.
    const int knr = positiveNumber(parser.positional().front(), usage);
    const int year = positiveNumber(parser.value("year"), usage);
    const QString automatic = parser.value("automatisch");
    // The ja/nein check applies only when --automatisch was given; an absent option is never
    // compared.
    if (parser.has("automatisch") && automatic != u"ja" && automatic != u"nein")
        throw UsageError{QStringLiteral("--automatisch: bitte ja oder nein angeben.\n") + usage};
    // The account is looked up by its number within the given year; an empty result ends the
    // command with kFailed after ctx.refuse.
    const auto account = accountByNumber(ctx.db(), year, knr);
    if (!account) {
        ctx.refuse(QStringLiteral("Das Konto %1 gibt es %2 nicht.").arg(knr).arg(year));
        return kFailed;
    }
    AppContext app = ctx.app();
    ChartOfAccounts chart(app);
    // Two gates run in order. changeEnabled refuses accounts the program creates itself, with the
    // message here. changeAllowed returns false without a message from this command, so any
    // explanation comes from ChartOfAccounts.
    if (!chart.changeEnabled(*account)) {
        ctx.refuse(QStringLiteral("Das Konto %1 legt das Programm selbst an; der Kontenplan ändert es nicht.").arg(knr));
        return kFailed;
    }
    if (!chart.changeAllowed(*account)) return kFailed;
    // Without --name the stored Bezeichnung is used, so both branches below always get a full
    // caption.
    const QString name = parser.value("name", account->Bezeichnung);
    bool changed = false;
    // Only accounts of a group marked Pflegbar get a full definition change; an account without a
    // group takes the caption-only branches.
    if (account->group && account->group->Pflegbar) {
        // Each tax field falls back to its stored value: "--steuer 1" alone keeps Automatisch, and
        // "--automatisch ja" alone keeps the Steuerschluessel.
        TaxChoice tax{parser.value("steuer", account->Steuerschluessel),
                      parser.has("automatisch") ? automatic == u"ja" : account->Automatisch};
        changed = chart.changeDefinition(account->IKNr, name, tax);
    } else if (parser.has("steuer") || parser.has("automatisch")) {
        // A fixed group's account keeps the group's tax settings; only its caption changes.
        ctx.refuse(QStringLiteral("Bei Konto %1 lässt sich nur die Beschriftung ändern (--name).").arg(knr));
        return kFailed;
    } else {
        // The && makes rename run only after confirmRename has agreed; a declined confirmation
        // leaves changed false and returns kFailed without a write.
        changed = chart.confirmRename() && chart.rename(account->IKNr, name);
    }
    if (!changed) return kFailed;
    // The account is read again so the printed line shows what was stored, not what was typed; an
    // empty Steuerschluessel prints as 0.
    const auto stored = accountByNumber(ctx.db(), year, knr);
    ctx.out(QStringLiteral("Konto %1 für %2 geändert: %3, Steuerschlüssel %4, automatisch %5.")
                .arg(stored->KNr)
                .arg(year)
                .arg(stored->Bezeichnung, stored->Steuerschluessel.isEmpty() ? QStringLiteral("0") : stored->Steuerschluessel,
                     stored->Automatisch ? QStringLiteral("ja") : QStringLiteral("nein")));
    return kOk;
}

// --- statement-layout list / assign / unassign ---------------------------------------------

StatementKind layoutKind(const ArgParser& parser, const QString& usage) {
    // The first positional selects the layout; anything other than bilanz or guv, including no
    // positional at all, is a usage error.
    if (parser.positional().isEmpty()) throw UsageError{usage};
    const QString word = parser.positional().front();
    if (word == u"bilanz") return StatementKind::Bilanz;
    if (word == u"guv") return StatementKind::GuV;
    throw UsageError{usage};
}

int layoutListCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli statement-layout list bilanz|guv");
    ArgParser parser(args, {});
    const StatementKind kind = layoutKind(parser, usage);
    // layoutKind has already checked the first positional; list accepts nothing after it.
    if (parser.positional().size() != 1) throw UsageError{usage};
    AppContext app = ctx.app();
    const StatementLayout layout(app, kind);
    // The assignments of every line; the year only names the accounts, which the list leaves out.
    QMap<int, QJsonArray> accounts;
    // Rows are grouped by ZeilenNr so each layout line can look up its account numbers; a line
    // with no assignment gets the empty array QMap::value returns for a missing key.
    for (const auto& r : ctx.db().select(layout.assignmentsQuery(false), {0}))
        accounts[r.toInt("ZeilenNr")].append(r.toInt("KontoNr"));
    const auto lines = ctx.db().select(layout.linesQuery());
    if (ctx.options().json) {
        QJsonArray rows;
        for (const auto& r : lines)
            rows.append(QJsonObject{{"Zeile", r.toInt("Zeile")},
                                    {"Text", r.text("Text").trimmed()},
                                    {"Stufe", r.text("Stufe").trimmed()},
                                    {"Konten", accounts.value(r.toInt("Zeile"))}});
        ctx.printRows(rows);
        return kOk;
    }
    ctx.out(QStringLiteral("Zeile;Stufe;Text;Konten"));
    for (const auto& r : lines) {
        QStringList numbers;
        // In the text form the account numbers of one line are joined with commas inside the
        // semicolon-separated row, e.g. "40;2;Sonstige Kosten;6900,6910".
        for (const QJsonValue& v : accounts.value(r.toInt("Zeile"))) numbers << QString::number(v.toInt());
        ctx.out(QStringList{QString::number(r.toInt("Zeile")), r.text("Stufe").trimmed(), r.text("Text").trimmed(),
                            numbers.join(u',')}
                    .join(u';'));
    }
    return kOk;
}

int layoutAssignCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli statement-layout assign bilanz|guv KNR ZEILE");
    ArgParser parser(args, {});
    const StatementKind kind = layoutKind(parser, usage);
    // The call needs exactly the kind, the account number and the line: "assign guv 6900 40" has
    // three positionals.
    if (parser.positional().size() != 3) throw UsageError{usage};
    const int knr = positiveNumber(parser.positional().at(1), usage);
    const int line = positiveNumber(parser.positional().at(2), usage);
    AppContext app = ctx.app();
    Statements statements(app, kind);
    // Statements::assign decides whether the assignment happens; this command only turns its bool
    // into the exit code and the confirmation.
    if (!statements.assign(knr, line)) return kFailed;
    ctx.out(QStringLiteral("Konto %1 der Zeile %2 zugeordnet.").arg(knr).arg(line));
    return kOk;
}

int layoutUnassignCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli statement-layout unassign bilanz|guv KNR");
    ArgParser parser(args, {});
    const StatementKind kind = layoutKind(parser, usage);
    // unassign takes no line number; StatementLayout::unassign is given only the account number.
    if (parser.positional().size() != 2) throw UsageError{usage};
    const int knr = positiveNumber(parser.positional().at(1), usage);
    AppContext app = ctx.app();
    StatementLayout layout(app, kind);
    if (!layout.unassign(knr)) return kFailed;
    ctx.out(QStringLiteral("Zuordnung des Kontos %1 gelöscht.").arg(knr));
    return kOk;
}

// The usage strings leave out "plvx-cli" and the command words, which the words field carries; the
// examples put global options such as --json before the words.
const CommandRegistration accountSet{{
    .words = {"account", "set"},
    .usage = QStringLiteral("KNR --year JAHR [--name TEXT] [--steuer 0|1|2|3|4] [--automatisch ja|nein]"),
    .run = accountSetCommand,
    .summary = QStringLiteral("Ändert ein Konto wie \"Ändern\" im Kontenplan: Name, Steuerschlüssel und automatisch."),
    .example = QStringLiteral("account set 6900 --year 2026 --steuer 1 --automatisch ja"),
    .details = QStringLiteral(
        "Frei gepflegte Konten: Name, Steuerschlüssel (0 oder die der Steuerart der Kontengruppe) und automatisch.\n"
        "Konten fester Kontengruppen: nur die Beschriftung (--name, fragt nach: --yes).\n"
        "Abgelehnt, solange Buchungen das Konto nennen.")}};
const CommandRegistration layoutList{{
    .words = {"statement-layout", "list"},
    .usage = QStringLiteral("bilanz|guv"),
    .run = layoutListCommand,
    .summary = QStringLiteral("Listet die Zeilen des Bilanz- oder GuV-Aufbaus mit ihren Konten."),
    .example = QStringLiteral("--json statement-layout list guv")}};
const CommandRegistration layoutAssign{{
    .words = {"statement-layout", "assign"},
    .usage = QStringLiteral("bilanz|guv KNR ZEILE"),
    .run = layoutAssignCommand,
    .summary = QStringLiteral("Ordnet ein Konto einer Zeile des Bilanz- oder GuV-Aufbaus zu."),
    .example = QStringLiteral("statement-layout assign guv 6900 40")}};
const CommandRegistration layoutUnassign{{
    .words = {"statement-layout", "unassign"},
    .usage = QStringLiteral("bilanz|guv KNR"),
    .run = layoutUnassignCommand,
    .summary = QStringLiteral("Nimmt ein Konto von seiner Zeile im Bilanz- oder GuV-Aufbau."),
    .example = QStringLiteral("statement-layout unassign guv 6900")}};

}  // namespace
}  // namespace plvx::cli
