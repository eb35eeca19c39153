// Commands of the bank data exchange: the SEPA files of the billing year, the bank-data check and
// the schema check of any SEPA file.
#include "bank/bank_check.h"
#include "bank/sepa_file.h"
#include "bank/sepa_schema.h"
#include "cli/cli.h"
#include "common/dates.h"
#include "storage/run_protocol.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::bank;

void printProtocol(Context& ctx) {
    for (const QString& line : storage::RunProtocol(ctx.db()).lines()) ctx.out(line);
}

SepaKind kindOf(const QString& word, const QString& usage) {
    if (word.compare(QLatin1String("L"), Qt::CaseInsensitive) == 0) return SepaKind::DirectDebit;
    if (word.compare(QLatin1String("G"), Qt::CaseInsensitive) == 0) return SepaKind::CreditTransfer;
    throw UsageError{usage};
}

// --- sepa check FILE.XML -------------------------------------------------------------------

int sepaCheckCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli sepa check DATEI.XML");
    ArgParser parser(args, {});
    if (parser.positional().size() != 1) throw UsageError{usage};
    QFile file(parser.positional().front());
    if (!file.open(QIODevice::ReadOnly)) {
        ctx.err(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(file.fileName()));
        return kFailed;
    }
    const QByteArray xml = file.readAll();
    const auto kind = declaredKind(xml);
    if (!kind) {
        ctx.err(QStringLiteral("Keine SEPA-Datei der Formate pain.008.003.02 oder pain.001.003.03."));
        return kFailed;
    }
    const auto problems = validateSepa(xml, *kind);
    if (ctx.options().json) {
        QJsonArray list;
        for (const auto& p : problems)
            list.append(QJsonObject{{"Zeile", p.line}, {"Element", p.element}, {"Zahler", p.payer}, {"Meldung", p.message}});
        ctx.printJson(QJsonObject{{"Schema", QString(QStringLiteral("pain.") + schemeVersion(*kind))},
                                  {"gueltig", problems.empty()},
                                  {"Fehler", list}});
    } else if (problems.empty()) {
        ctx.out(QStringLiteral("Die Datei entspricht dem Schema pain.%1.").arg(schemeVersion(*kind)));
    } else {
        for (const auto& p : problems) ctx.err(problemText(p));
    }
    return problems.empty() ? kOk : kFailed;
}

// --- sepa create L|G [--due DATE] --------------------------------------------------------------

int sepaCreateCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli sepa create L|G [--due TT.MM.JJJJ]");
    ArgParser parser(args, {"due"});
    if (parser.positional().size() != 1) throw UsageError{usage};
    const SepaKind kind = kindOf(parser.positional().front(), usage);
    AppContext app = ctx.app();
    switch (sepaPrecheck(app, kind)) {
    case SepaPrecheck::Refused: return kFailed;
    case SepaPrecheck::BankDataErrors:
        printProtocol(ctx);
        return kFailed;
    case SepaPrecheck::Ok: break;
    }
    QString text = parser.has("due") ? parser.value("due") : formatDate(earliestDueDate(ctx.clock()));
    const auto due = acceptDueDate(text, ctx.clock(), ctx.ui());
    if (!due) return kFailed;
    const SepaOutcome out = createSepaFile(app, kind, *due);
    printProtocol(ctx);
    return out.ok ? kOk : kFailed;
}

// --- sepa bankcheck ----------------------------------------------------------------------------

int sepaBankcheckCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli sepa bankcheck")};
    AppContext app = ctx.app();
    const auto errors = Bankverbindungen_pruefen(app);
    if (!errors) return kFailed;
    printProtocol(ctx);
    return *errors == 0 ? kOk : kFailed;
}

const CommandRegistration sepaCheck{{
    .words = {"sepa", "check"},
    .usage = QStringLiteral("DATEI.XML"),
    .run = sepaCheckCommand,
    .summary = QStringLiteral("Prüft eine SEPA-Datei (pain.008.003.02 oder pain.001.003.03) gegen das amtliche Schema."),
    .example = QStringLiteral("sepa check Verein/Datenaustausch/SEPA0000001L.XML")}};
const CommandRegistration sepaCreate{{
    .words = {"sepa", "create"},
    .usage = QStringLiteral("L|G [--due TT.MM.JJJJ]"),
    .run = sepaCreateCommand,
    .summary = QStringLiteral("Erstellt die Lastschrift- (L) oder Gutschriftdatei (G) des Abrechnungsjahres."),
    .example = QStringLiteral("sepa create L --due 01.04.2026"),
    .details = QStringLiteral("L|G              Lastschrift- oder Gutschriftdatei\n"
                              "--due TT.MM.JJJJ Fälligkeitsdatum, frühestens heute + 9 Tage (Vorgabe)")}};
const CommandRegistration sepaBankcheck{{
    .words = {"sepa", "bankcheck"},
    .usage = QString(),
    .run = sepaBankcheckCommand,
    .summary = QStringLiteral("Prüft die Bankverbindungen des Vereins und aller Lastschriftzahler; Fehler ergeben Exit-Code 1."),
    .example = QStringLiteral("sepa bankcheck")}};

}  // namespace
}  // namespace plvx::cli
