// Commands of the evaluations and the year-end closing: the trial balance, account sheets,
// journals, open invoices, the statements, closing and reopening the year, and the printouts of
// the books.
#include "bookkeeping/account_sheets.h"
#include "bookkeeping/accounts.h"
#include "bookkeeping/balance_proposal.h"
#include "bookkeeping/book_prints.h"
#include "bookkeeping/journal.h"
#include "bookkeeping/journal_export.h"
#include "bookkeeping/open_invoices.h"
#include "bookkeeping/reminder_file.h"
#include "bookkeeping/statements.h"
#include "bookkeeping/trial_balance.h"
#include "yearly/year_end_closing.h"
#include "cli/cli.h"
#include "cli/report_output.h"
#include "common/dates.h"
#include "storage/program_status.h"

#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::bookkeeping;


// Returns the program status by value. A database without a status row throws StorageError instead
// of returning a default, so callers can read Jahresabschluss and Jahresrechnung directly. Callers
// pass it as yearOr's fallback argument, which is evaluated first, so the status must exist even
// when --year is given.
storage::ProgramStatus statusOf(Context& ctx) {
    const auto status = storage::readProgramStatus(ctx.db());
    if (!status) throw storage::StorageError(QStringLiteral("Die Datenbank ist nicht initialisiert."));
    return *status;
}

// --year JAHR, else the open bookkeeping year.
int yearOr(Context& ctx, const ArgParser& parser, const QString& usage, int fallback) {
    // The accepted range is 1900 to 2200 inclusive. "1899", "2201" or "abc" all end in the usage
    // text. The fallback is whatever year the caller passed, not always the open bookkeeping year.
    if (!parser.has(QStringLiteral("year"))) return fallback;
    bool ok = false;
    const int y = parser.value(QStringLiteral("year")).toInt(&ok);
    if (!ok || y < 1900 || y > 2200) throw UsageError{usage};
    return y;
}

// --- trial-balance ---------------------------------------------------------------------

int trialBalanceCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli [--json] trial-balance --date TT.MM.JJJJ [--pdf DATEI]");
    // Only --date and --pdf take values. Positional words are refused, and --date is required.
    ArgParser parser(args, {"date", "pdf"});
    if (!parser.positional().isEmpty() || !parser.has(QStringLiteral("date"))) throw UsageError{usage};
    AppContext app = ctx.app();
    // trialBalanceDate turns the TT.MM.JJJJ text into a date. When it answers nullopt, the command
    // ends with kFailed and prints nothing from here.
    const auto date = trialBalanceDate(app, parser.value(QStringLiteral("date")));
    if (!date) return kFailed;
    TrialBalance tb(app);
    // create must succeed for the date before report(), rows() or totals() are read.
    if (!tb.create(*date)) return kFailed;
    // --pdf wins over --json and text: only the PDF is written, and no rows are printed.
    if (parser.has(QStringLiteral("pdf"))) return writeReport(ctx, tb.report(), parser.value(QStringLiteral("pdf")));

    if (ctx.options().json) {
        QJsonArray list;
        // Bezeichnung is trimmed and amounts go through jsonMoney, so the JSON carries no padding
        // from the stored text.
        for (const TrialBalanceRow& r : tb.rows())
            list.append(QJsonObject{{"KontoNr", r.KontoNr},
                                    {"IKNr", r.IKNr},
                                    {"KLasse", r.KLasse},
                                    {"Bezeichnung", r.Bezeichnung.trimmed()},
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
    // Each chained arg replaces the lowest-numbered marker. A positive width right-aligns and a
    // negative one left-aligns, so the header matches line(): account 5 right, name 30 left, eight
    // amounts 12 right. The Monat columns hold AbrSoll and AbrHaben.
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
        // Names are cut to 30 characters so a long Bezeichnung cannot push the amounts out of
        // their columns. Amounts wider than 12 characters are not cut and do shift the row.
        QString s = QStringLiteral("%1 %2").arg(konto, 5).arg(name.left(30), -30);
        for (const Money& x : m) s += QStringLiteral(" %1").arg(x.toGerman(), 12);
        ctx.out(s);
    };
    // The array order must match the header: opening balance, period, year and balance, each with
    // Soll before Haben. EBAktiv goes under EB Soll and EBPassiv under EB Haben.
    for (const TrialBalanceRow& r : tb.rows())
        line(QString::number(r.KontoNr), r.Bezeichnung,
             {r.EBAktiv, r.EBPassiv, r.AbrSoll, r.AbrHaben, r.JahrSoll, r.JahrHaben, r.SaldoSoll, r.SaldoHaben});
    const TrialBalanceTotals t = tb.totals();
    // The totals row leaves the account column blank and uses the same eight-column order as the
    // rows.
    line(QString(), QStringLiteral("Summe"),
         {t.EBAktiv, t.EBPassiv, t.AbrSoll, t.AbrHaben, t.JahrSoll, t.JahrHaben, t.SaldoSoll, t.SaldoHaben});
    return kOk;
}

// --- account sheets ------------------------------------------------------------------------

int accountSheetsCreateCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli [--yes] account-sheets create [--year JAHR] [--pdf DATEI]");
    ArgParser parser(args, {"year", "pdf"});
    if (!parser.positional().isEmpty()) throw UsageError{usage};
    // The default year is the open bookkeeping year, Jahresabschluss.
    const int year = yearOr(ctx, parser, usage, statusOf(ctx).Jahresabschluss);
    AppContext app = ctx.app();
    AccountSheets sheets(app);
    // With --pdf the sheets are kept only together with their printout.
    std::optional<RecordedReport> pdf;
    // A RecordedReport is created only with --pdf. Without it, createCurrent receives an empty
    // std::function and no print is attempted.
    if (parser.has(QStringLiteral("pdf"))) pdf.emplace(ctx, parser.value(QStringLiteral("pdf")));
    // The callback renders the account-sheet print of year and then places the file. Because of
    // &&, place is skipped when rendering fails, and the callback answers false.
    const auto created = sheets.createCurrent(year, pdf ? std::function<bool()>([&] {
        return pdf->render(BookPrints(ctx.db()).kontenblatt(year)) && pdf->place();
    }) : std::function<bool()>());
    // nullopt means the run failed. A count of 0 prints nothing and returns kOk, and pdf->kept()
    // is then not consulted.
    if (!created) return kFailed;
    if (*created > 0) {
        ctx.out(QStringLiteral("%1 Kontenblätter erstellt.").arg(*created));
        // For a run that made sheets with a PDF, kept() supplies the exit code.
        if (pdf) return pdf->kept();
    }
    return kOk;
}

int accountSheetShowCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli [--json] account-sheet show KNR [--year JAHR]");
    ArgParser parser(args, {"year"});
    if (parser.positional().size() != 1) throw UsageError{usage};
    bool ok = false;
    const int knr = parser.positional().at(0).toInt(&ok);
    // KNR must be 1 to 9999, so "0", "10000" or "12x" give the usage text.
    if (!ok || knr <= 0 || knr > 9999) throw UsageError{usage};
    const int year = yearOr(ctx, parser, usage, statusOf(ctx).Jahresabschluss);
    // The account is looked up by year and KNr first, because sheets are fetched by its internal
    // number IKNr rather than the number typed.
    const auto account = accountByNumber(ctx.db(), year, knr);
    if (!account) {
        ctx.refuse(QStringLiteral("Konto nicht vorhanden!"));
        return kFailed;
    }
    AppContext app = ctx.app();
    AccountSheets sheets(app);
    QJsonArray list;
    const auto all = sheets.sheetsOf(account->IKNr);
    // Sheets exist only once a run made them; an empty answer would look like an empty account.
    if (all.empty())
        ctx.ui().information(QStringLiteral("Für Konto %1 gibt es %2 noch kein Kontenblatt; plvx-cli --yes "
                                            "account-sheets create --year %2 erstellt die Kontenblätter.")
                                 .arg(knr)
                                 .arg(year));
    // With no sheets the loop does nothing. The command still returns kOk, and JSON prints an
    // empty list.
    for (const AccountSheet& s : all) {
        QJsonArray lines;
        // The sheet header is printed only in text mode. In JSON the same fields go into list
        // after the sheet's lines.
        if (!ctx.options().json)
            ctx.out(QStringLiteral("Kontenblatt %1 vom %2, Buchungen %3 bis %4, Übertrag Soll %5 Haben %6, Stand Soll %7 Haben %8 Saldo %9")
                        .arg(s.KBNr)
                        .arg(s.Ausdruck)
                        .arg(s.BNrAnfang)
                        .arg(s.BNrEnde)
                        .arg(s.SollUeber.toGerman(), s.HabenUeber.toGerman(), s.Soll.toGerman(), s.Haben.toGerman(),
                             s.Saldo.toGerman()));
        for (const AccountSheetLine& l : sheets.linesOf(s.KBINr)) {
            // Gegenkonto holds an IKNr. 0 skips the lookup, and an IKNr with no account also
            // yields 0. Both show as a blank column in text and as 0 in JSON.
            const auto counter = l.Gegenkonto ? accountByIknr(ctx.db(), l.Gegenkonto) : std::nullopt;
            const int counterKnr = counter ? counter->KNr : 0;
            if (ctx.options().json)
                lines.append(QJsonObject{{"Datum", l.Datum},
                                         {"Gegenkonto", counterKnr},
                                         {"Text", l.Text},
                                         {"BelegNr", l.BelegNr},
                                         {"UmsatzSoll", jsonMoney(l.UmsatzSoll)},
                                         {"UmsatzHaben", jsonMoney(l.UmsatzHaben)}});
            else
                ctx.out(QStringLiteral("  %1 %2 %3 %4 %5 %6")
                            .arg(l.Datum)
                            .arg(counterKnr ? QString::number(counterKnr) : QString(), 4)
                            .arg(l.BelegNr, -15)
                            .arg(l.Text, -40)
                            .arg(l.UmsatzSoll.toGerman(), 12)
                            .arg(l.UmsatzHaben.toGerman(), 12));
        }
        // Entries are appended in both modes, but list is printed only with --json. In text mode
        // Zeilen is always empty.
        list.append(QJsonObject{{"KBNr", s.KBNr},
                                {"Ausdruck", s.Ausdruck},
                                {"BNrAnfang", s.BNrAnfang},
                                {"BNrEnde", s.BNrEnde},
                                {"SollUeber", jsonMoney(s.SollUeber)},
                                {"HabenUeber", jsonMoney(s.HabenUeber)},
                                {"SaldoUeber", jsonMoney(s.SaldoUeber)},
                                {"Soll", jsonMoney(s.Soll)},
                                {"Haben", jsonMoney(s.Haben)},
                                {"Saldo", jsonMoney(s.Saldo)},
                                {"Zeilen", lines}});
    }
    if (ctx.options().json) ctx.printRows(list);
    return kOk;
}

// --- journal -------------------------------------------------------------------------------

int journalCreateCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli journal create [--year JAHR] [--pdf DATEI]");
    ArgParser parser(args, {"year", "pdf"});
    if (!parser.positional().isEmpty()) throw UsageError{usage};
    const int year = yearOr(ctx, parser, usage, statusOf(ctx).Jahresabschluss);
    AppContext app = ctx.app();
    Journal journal(app);
    // Without --pdf the journal is created directly, and its number and posting range are printed.
    if (!parser.has(QStringLiteral("pdf"))) {
        const auto run = journal.create(year);
        if (!run) return kFailed;
        ctx.out(QStringLiteral("Journal %1: Buchungen %2 bis %3.").arg(run->JNr).arg(run->BNrAnfang).arg(run->BNrEnde));
        return kOk;
    }
    // The journal is recorded only together with its complete printout.
    RecordedReport pdf(ctx, parser.value(QStringLiteral("pdf")));
    // createPrinted receives a callback that ignores the JournalRun, renders the journal print of
    // year, and places the file only if rendering succeeded.
    const auto run = journal.createPrinted(year, [&](const JournalRun&) {
        return pdf.render(BookPrints(ctx.db()).journal(year)) && pdf.place();
    });
    if (!run) return kFailed;
    ctx.out(QStringLiteral("Journal %1: Buchungen %2 bis %3.").arg(run->JNr).arg(run->BNrAnfang).arg(run->BNrEnde));
    // After a successful run, kept() decides the exit code.
    return pdf.kept();
}

// --- open invoices -------------------------------------------------------------------------

int openInvoicesCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli [--json] open-invoices [--year JAHR] [--order rechnung|name|plz|kolonie] [--pdf DATEI] "
        "[--reminder-file DATEI]");
    ArgParser parser(args, {"year", "order", "pdf", "reminder-file"});
    if (!parser.positional().isEmpty()) throw UsageError{usage};
    // The default year here is the billing year, Jahresrechnung, not Jahresabschluss.
    const int year = yearOr(ctx, parser, usage, statusOf(ctx).Jahresrechnung);
    const QString order = parser.value(QStringLiteral("order"), QStringLiteral("rechnung"));
    InvoiceOrder o = InvoiceOrder::Rechnung;
    // The default order is rechnung. Any other word besides name, plz and kolonie gives the usage
    // text.
    if (order == QLatin1String("name")) o = InvoiceOrder::Name;
    else if (order == QLatin1String("plz")) o = InvoiceOrder::Plz;
    else if (order == QLatin1String("kolonie")) o = InvoiceOrder::Kolonie;
    else if (order != QLatin1String("rechnung")) throw UsageError{usage};
    // --reminder-file is checked before --pdf and the listing. With both options given, only the
    // reminder file is made.
    if (parser.has(QStringLiteral("reminder-file"))) {
        AppContext app = ctx.app();
        return createReminderFile(app, year, o, parser.value(QStringLiteral("reminder-file"))) ? kOk : kFailed;
    }
    const auto invoices = openInvoices(ctx.db(), year, o);
    if (parser.has(QStringLiteral("pdf"))) {
        // An empty list refuses the PDF with noOpenInvoicesText, so no file is written.
        if (invoices.empty()) {
            ctx.refuse(noOpenInvoicesText());
            return kFailed;
        }
        // The PDF request is built from the year only. The chosen order reaches the reminder file
        // and the listing, not this print.
        return writeReport(ctx, BookPrints(ctx.db()).jrOffen(year), parser.value(QStringLiteral("pdf")));
    }
    // The sum adds Restbetrag, the remaining amount, not Rechnungsbetrag.
    Money sum;
    QJsonArray list;
    for (const OpenInvoice& i : invoices) {
        sum += i.Restbetrag;
        if (ctx.options().json)
            list.append(QJsonObject{{"Rechnungsnr", i.Rechnungsnr},
                                    {"PNr", i.PNr},
                                    {"Bezeichnung", i.Bezeichnung.trimmed()},
                                    {"Name", i.Name},
                                    {"Vorname", i.Vorname},
                                    {"PLZ", i.PLZ},
                                    {"Rechnungsbetrag", jsonMoney(i.Rechnungsbetrag)},
                                    {"Restbetrag", jsonMoney(i.Restbetrag)}});
        else
            ctx.out(QStringLiteral("%1  %2  %3").arg(i.Rechnungsnr).arg(i.Bezeichnung, -40).arg(i.Restbetrag.toGerman(), 12));
    }
    if (ctx.options().json) {
        ctx.printRows(list);
        return kOk;
    }
    // Count and sum are printed only in text mode. The sum's currency unit is chosen per year by
    // currencyUnit.
    ctx.out(QStringLiteral("Anzahl offener Rechnungen: %1").arg(invoices.size()));
    ctx.out(QStringLiteral("Summe: %1").arg(sum.toGerman(currencyUnit(year))));
    return kOk;
}

// --- statements and the year-end closing ----------------------------------------------------

int statementCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli [--json] statement bilanz|guv [--year JAHR] [--check] [--proposal] [--pdf DATEI]");
    // --year and --pdf take values, while --check and --proposal are flags without values.
    ArgParser parser(args, {"year", "pdf"}, {"check", "proposal"});
    if (parser.positional().size() != 1) throw UsageError{usage};
    const QString which = parser.positional().at(0);
    if (which != QLatin1String("bilanz") && which != QLatin1String("guv")) throw UsageError{usage};
    const int year = yearOr(ctx, parser, usage, statusOf(ctx).Jahresabschluss);
    AppContext app = ctx.app();
    // The Statements object is built for the chosen kind before the flags are examined, although
    // --proposal does not use it.
    Statements statements(app, which == QLatin1String("bilanz") ? StatementKind::Bilanz : StatementKind::GuV);
    // --proposal is tested before --check, so with both flags only the proposal prints. For guv,
    // --proposal is a usage error.
    if (parser.has(QStringLiteral("proposal"))) {
        if (which != QLatin1String("bilanz")) throw UsageError{usage};
        for (const QString& line : balanceProposal(app, year)) ctx.out(line);
        return kOk;
    }
    if (parser.has(QStringLiteral("check"))) {
        // --check prints the layout check lines and returns kOk whatever they report.
        const LayoutCheck c = statements.check(year);
        for (const QString& line : c.lines) ctx.out(line);
        return kOk;
    }
    // When create answers nullopt, the command ends with kFailed, and neither warnings nor a PDF
    // follow.
    const auto lines = statements.create(year);
    if (!lines) return kFailed;
    // The check's warnings go with the statement (its errors came as the run's warning).
    for (const QString& line : statements.lastCheck().lines)
        if (line.startsWith(QLatin1String("Warnung :")) || line.startsWith(QLatin1String("Warnung:"))) ctx.err(line);
    // The PDF is written only after the warnings have gone to the error stream.
    if (parser.has(QStringLiteral("pdf"))) {
        BookPrints prints(ctx.db());
        return writeReport(ctx, which == QLatin1String("bilanz") ? prints.bilanz(year) : prints.guv(year),
                           parser.value(QStringLiteral("pdf")));
    }
    QJsonArray list;
    for (const StatementLine& l : *lines) {
        // Stufe is compared as a string: "2" is between "0" and "3". "12" also passes both
        // comparisons, so the size check is what rejects it. Lines without an amount get JSON null
        // and a blank column.
        const bool amount = l.Stufe >= QLatin1String("0") && l.Stufe <= QLatin1String("3") && l.Stufe.size() == 1;
        if (ctx.options().json)
            list.append(QJsonObject{{"Zeile", l.Zeile}, {"Text", l.Text}, {"Stufe", l.Stufe},
                                    {"Betrag", amount ? QJsonValue(jsonMoney(l.Betrag)) : QJsonValue()}});
        else
            ctx.out(QStringLiteral("%1 %2 %3").arg(l.Zeile, 5).arg(l.Text, -50).arg(amount ? l.Betrag.toGerman() : QString(), 14));
    }
    if (ctx.options().json) ctx.printRows(list);
    return kOk;
}

int yearEndCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli [--yes] year-end close|reopen");
    ArgParser parser(args, {});
    if (parser.positional().size() != 1) throw UsageError{usage};
    AppContext app = ctx.app();
    bool done = false;
    // The status is read before the word is checked, so a database without status throws
    // StorageError even for an unknown word.
    const storage::ProgramStatus status = statusOf(ctx);
    // Example: calendar year Y, open bookkeeping year Y, clock Y+1. close is refused, with a hint
    // to run start. When the clock still shows Y, the guard does not apply and
    // closeBookkeepingYear decides. reopen never meets this guard.
    if (parser.positional().at(0) == QLatin1String("close") && status.Jahresabschluss >= status.Kalenderjahr &&
        status.Kalenderjahr < ctx.clock().year()) {
        // The desktop changes the calendar year at its start; the command line only when asked.
        ctx.refuse(QStringLiteral("Der Jahresabschluss ist erst nach Ablauf des Kalenderjahres möglich!"));
        ctx.err(QStringLiteral("Das Kalenderjahr steht noch auf %1: der Jahreswechsel auf %2 ist fällig. Er läuft beim "
                               "Programmstart, auf der Kommandozeile mit: plvx-cli --yes start")
                    .arg(status.Kalenderjahr)
                    .arg(ctx.clock().year()));
        return kFailed;
    }
    if (parser.positional().at(0) == QLatin1String("close")) done = yearly::closeBookkeepingYear(app);
    else if (parser.positional().at(0) == QLatin1String("reopen")) done = yearly::reopenPreviousYear(app);
    else throw UsageError{usage};
    if (!done) return kFailed;
    // The status is read again after success, so the printed open year is the one that close or
    // reopen left behind.
    ctx.out(QStringLiteral("Offenes Buchhaltungsjahr: %1").arg(statusOf(ctx).Jahresabschluss));
    return kOk;
}

int printBuchCommand(Context& ctx, const QStringList& args) {
    QStringList words;
    // The usage is built from bookPrintNames, so it lists exactly the report names that table
    // holds.
    for (const BookPrintName& n : bookPrintNames()) words << QString::fromLatin1(n.word);
    const QString usage = QStringLiteral("Aufruf: plvx-cli print buch %1 --pdf DATEI [--year JAHR]").arg(words.join(u'|'));
    ArgParser parser(args, {"year", "pdf"});
    // Requires exactly the word buch plus one report name, and --pdf.
    if (parser.positional().size() != 2 || parser.positional().at(0) != QLatin1String("buch") ||
        !parser.has(QStringLiteral("pdf")))
        throw UsageError{usage};
    // yearOr runs for every report, so a malformed --year fails even where the billing year would
    // otherwise be used.
    const int year = yearOr(ctx, parser, usage, statusOf(ctx).Jahresabschluss);
    // The invoice lists are of the billing year unless one is given.
    const bool invoices = parser.positional().at(1).startsWith(QLatin1String("jr-")) ||
                          parser.positional().at(1).startsWith(QLatin1String("RepJR"));
    // For names starting with "jr-" or "RepJR" and no --year, the billing year Jahresrechnung
    // replaces the bookkeeping year. An explicit --year always wins.
    const int y = invoices && !parser.has(QStringLiteral("year")) ? statusOf(ctx).Jahresrechnung : year;
    const auto request = BookPrints(ctx.db()).byName(parser.positional().at(1), y);
    // When byName answers nullopt for a name, the command throws the usage text listing the valid
    // names.
    if (!request) throw UsageError{usage};
    return writeReport(ctx, *request, parser.value(QStringLiteral("pdf")));
}

// Registrations use designated initializers: words, usage, run, summary, example and details. The
// CommandRegistration entries below leave details out.
const PageCommand trialBalance{{
    .words = {"trial-balance"},
    .usage = QStringLiteral("--date TT.MM.JJJJ [--pdf DATEI]"),
    .run = trialBalanceCommand,
    .summary = QStringLiteral("Summen- und Saldenliste zu einem Stichtag, als Text, JSON oder PDF."),
    .example = QStringLiteral("trial-balance --date 30.06.2026 --pdf susa.pdf"),
    .details = QStringLiteral("--date TT.MM.JJJJ  der Stichtag\n--pdf DATEI        die Liste als PDF statt als Text")}};
const PageCommand accountSheetsCreateCommandRegistration{{
    .words = {"account-sheets", "create"},
    .usage = QStringLiteral("[--year JAHR] [--pdf DATEI]"),
    .run = accountSheetsCreateCommand,
    .summary = QStringLiteral("Aktuelle Kontenblätter aller Konten eines Jahres erstellen (mit Datensicherung vorher)."),
    .example = QStringLiteral("--yes account-sheets create --pdf kontenblaetter.pdf"),
    .details = QStringLiteral("--year JAHR   das Buchungsjahr (sonst das offene)\n--pdf DATEI   die neuen Kontenblätter als PDF")}};
const CommandRegistration accountSheetShowCommandRegistration{{
    .words = {"account-sheet", "show"},
    .usage = QStringLiteral("KNR [--year JAHR]"),
    .run = accountSheetShowCommand,
    .summary = QStringLiteral("Die Kontenblätter eines Kontos mit ihren Zeilen."),
    .example = QStringLiteral("account-sheet show 1200 --year 2026")}};
const PageCommand journalCreateCommandRegistration{{
    .words = {"journal", "create"},
    .usage = QStringLiteral("[--year JAHR] [--pdf DATEI]"),
    .run = journalCreateCommand,
    .summary = QStringLiteral("Das nächste Journal eines Jahres erstellen."),
    .example = QStringLiteral("journal create --pdf journal.pdf"),
    .details = QStringLiteral("--year JAHR   das Buchungsjahr (sonst das offene)\n--pdf DATEI   das Journal als PDF")}};
const PageCommand openInvoicesCommandRegistration{{
    .words = {"open-invoices"},
    .usage = QStringLiteral("[--year JAHR] [--order rechnung|name|plz|kolonie] [--pdf DATEI] [--reminder-file DATEI]"),
    .run = openInvoicesCommand,
    .summary = QStringLiteral("Offene Jahresrechnungen eines Jahres mit Anzahl und Summe."),
    .example = QStringLiteral("open-invoices --order name"),
    .details = QStringLiteral("--year JAHR     das Rechnungsjahr (sonst das laufende)\n--order ORDNUNG rechnung, name, plz oder kolonie\n--pdf DATEI     die Übersicht als PDF\n--reminder-file DATEI  die Steuerdatei für Mahnungen (Serienbrief) in dieser Ordnung")}};
const PageCommand statementCommandRegistration{{
    .words = {"statement"},
    .usage = QStringLiteral("bilanz|guv [--year JAHR] [--check] [--proposal] [--pdf DATEI]"),
    .run = statementCommand,
    .summary = QStringLiteral("Bilanz oder GuV (Vermögensübersicht, Kassenbericht) nach ihrem Aufbau berechnen, oder den Aufbau prüfen."),
    .example = QStringLiteral("statement guv --year 2026 --pdf guv.pdf"),
    .details = QStringLiteral("--check       nur die Prüfung des Aufbaus\n--proposal    (bilanz) Vorschlag der Kontenaufteilung nach dem Kontenstand\n--pdf DATEI   die Aufstellung als PDF")}};
// The guard and the re-read status live in yearEndCommand; this entry only binds the year-end
// words to it.
const CommandRegistration yearEndCommandRegistration{{
    .words = {"year-end"},
    .usage = QStringLiteral("close|reopen"),
    .run = yearEndCommand,
    .summary = QStringLiteral("Buchhaltungsjahr abschließen oder das Vorjahr wieder öffnen."),
    .example = QStringLiteral("--yes year-end reopen")}};
const PageCommand printBuchCommandRegistration{{
    .words = {"print"},
    .usage = QStringLiteral("buch BERICHT --pdf DATEI [--year JAHR]"),
    .run = printBuchCommand,
    .summary = QStringLiteral("Ein Ausdruck der Buchhaltung als PDF (kontenrahmen, kontenplan, konto, guv-aufbau, guv-zeilen, bilanz-aufbau, bilanz-konten, bilanz, guv, kontenblatt, journal, jr-offen, jr-bezahlt)."),
    .example = QStringLiteral("print buch kontenplan --year 2026 --pdf kontenplan.pdf")}};

}  // namespace
}  // namespace plvx::cli
