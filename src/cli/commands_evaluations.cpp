// Commands of the evaluations and the year-end closing: the trial balance, account sheets,
// journals, open invoices, the statements, closing and reopening the year, and the printouts of
// the books.
#include "bookkeeping/book_prints.h"
#include "bookkeeping/journal_export.h"
#include "bookkeeping/trial_balance.h"
#include "cli/cli.h"
#include "cli/report_output.h"
#include "common/dates.h"
#include "storage/program_status.h"

#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::bookkeeping;

QString jsonMoney(Money m) { return ledgerAmount(m); }

// --- trial-balance ---------------------------------------------------------------------

int trialBalanceCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli [--json] trial-balance --date TT.MM.JJJJ [--pdf DATEI]");
    ArgParser parser(args, {"date", "pdf"});
    if (!parser.positional().isEmpty() || !parser.has(QStringLiteral("date"))) throw UsageError{usage};
    AppContext app = ctx.app();
    const auto date = trialBalanceDate(app, parser.value(QStringLiteral("date")));
    if (!date) return kFailed;
    TrialBalance tb(app);
    if (!tb.create(*date)) return kFailed;
    if (parser.has(QStringLiteral("pdf"))) return writeReport(ctx, tb.report(), parser.value(QStringLiteral("pdf")));

    if (ctx.options().json) {
        QJsonArray list;
        for (const TrialBalanceRow& r : tb.rows())
            list.append(QJsonObject{{"KontoNr", r.KontoNr},
                                    {"IKNr", r.IKNr},
                                    {"KLasse", r.KLasse},
                                    {"Bezeichnung", r.Bezeichnung},
                                    {"EBAktiv", jsonMoney(r.EBAktiv)},
                                    {"EBPassiv", jsonMoney(r.EBPassiv)},
                                    {"AbrSoll", jsonMoney(r.AbrSoll)},
                                    {"AbrHaben", jsonMoney(r.AbrHaben)},
                                    {"JahrSoll", jsonMoney(r.JahrSoll)},
                                    {"JahrHaben", jsonMoney(r.JahrHaben)},
                                    {"SaldoSoll", jsonMoney(r.SaldoSoll)},
                                    {"SaldoHaben", jsonMoney(r.SaldoHaben)}});
        ctx.printRows(list);
        return kOk;
    }
    ctx.out(TrialBalance::heading(*date));
    ctx.out(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                .arg(QStringLiteral("Konto"), 5)
                .arg(QStringLiteral("Bezeichnung"), -30)
                .arg(QStringLiteral("EB Soll"), 12)
                .arg(QStringLiteral("EB Haben"), 12)
                .arg(QStringLiteral("Monat Soll"), 12)
                .arg(QStringLiteral("Monat Haben"), 12)
                .arg(QStringLiteral("Jahr Soll"), 12)
                .arg(QStringLiteral("Jahr Haben"), 12)
                .arg(QStringLiteral("Saldo Soll"), 12)
                .arg(QStringLiteral("Saldo Haben"), 12));
    auto line = [&](const QString& konto, const QString& name, const std::array<Money, 8>& m) {
        QString s = QStringLiteral("%1 %2").arg(konto, 5).arg(name.left(30), -30);
        for (const Money& x : m) s += QStringLiteral(" %1").arg(x.toGerman(), 12);
        ctx.out(s);
    };
    for (const TrialBalanceRow& r : tb.rows())
        line(QString::number(r.KontoNr), r.Bezeichnung,
             {r.EBAktiv, r.EBPassiv, r.AbrSoll, r.AbrHaben, r.JahrSoll, r.JahrHaben, r.SaldoSoll, r.SaldoHaben});
    const TrialBalanceTotals t = tb.totals();
    line(QString(), QStringLiteral("Summe"),
         {t.EBAktiv, t.EBPassiv, t.AbrSoll, t.AbrHaben, t.JahrSoll, t.JahrHaben, t.SaldoSoll, t.SaldoHaben});
    return kOk;
}

const PageCommand trialBalance{{
    .words = {"trial-balance"},
    .usage = QStringLiteral("--date TT.MM.JJJJ [--pdf DATEI]"),
    .run = trialBalanceCommand,
    .summary = QStringLiteral("Summen- und Saldenliste zu einem Stichtag, als Text, JSON oder PDF."),
    .example = QStringLiteral("trial-balance --date 30.06.2026 --pdf susa.pdf"),
    .details = QStringLiteral("--date TT.MM.JJJJ  der Stichtag\n--pdf DATEI        die Liste als PDF statt als Text")}};

}  // namespace
}  // namespace plvx::cli
