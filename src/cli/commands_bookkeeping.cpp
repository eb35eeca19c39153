// Commands of the books: the chart of accounts, the closing method, voucher entry and posting,
// opening balances, tax rates and the journal for ledger.
#include "bookkeeping/booking_year.h"
#include "bookkeeping/chart_of_accounts.h"
#include "bookkeeping/closing_control.h"
#include "bookkeeping/journal_export.h"
#include "bookkeeping/opening_balances.h"
#include "bookkeeping/tax_rates.h"
#include "bookkeeping/voucher_entry.h"
#include "cli/cli.h"
#include "storage/program_status.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace plvx::cli {
namespace {

using namespace plvx::bookkeeping;

// Money in JSON: an exact decimal text with a point.

int yearOf(const ArgParser& parser, const QString& usage) {
    // Accepts only a whole number from 1900 to 2200 inclusive. So "--year 2026" gives 2026, while
    // "--year 20x6" or "--year 1899" throws UsageError with the caller's usage text.
    bool ok = false;
    const int y = parser.value(QStringLiteral("year")).toInt(&ok);
    if (!ok || y < 1900 || y > 2200) throw UsageError{usage};
    return y;
}

// Account numbers must parse as an integer from 1 to 9999. "0", "10000" and "12a" all throw
// UsageError with the caller's usage text.
int knrOf(const QString& text, const QString& usage) {
    bool ok = false;
    const int knr = text.toInt(&ok);
    if (!ok || knr <= 0 || knr > 9999) throw UsageError{usage};
    return knr;
}

// A missing program status throws StorageError, not UsageError. It means the database lacks its
// status record, not that the command was typed wrong.
storage::ProgramStatus statusOf(Context& ctx) {
    const auto status = storage::readProgramStatus(ctx.db());
    if (!status) throw storage::StorageError(QStringLiteral("Die Datenbank ist nicht initialisiert."));
    return *status;
}

// --- account list / add ----------------------------------------------------------------

int accountListCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli [--json] account list --year JAHR");
    ArgParser parser(args, {"year"});
    // This command takes no positional words; the year comes only from --year.
    if (!parser.positional().isEmpty()) throw UsageError{usage};
    const int year = yearOf(parser, usage);
    const auto accounts = accountsOfYear(ctx.db(), year);
    // The JSON branch puts every field of each account into one object. Money goes through
    // jsonMoney, and the name is trimmed here but not in the text output below.
    if (ctx.options().json) {
        QJsonArray list;
        for (const Account& a : accounts)
            list.append(QJsonObject{{"KNr", a.KNr},
                                    {"IKNr", a.IKNr},
                                    {"Jahr", a.Jahr},
                                    {"Bezeichnung", a.Bezeichnung.trimmed()},
                                    {"Steuerschluessel", a.Steuerschluessel},
                                    {"Automatisch", a.Automatisch},
                                    {"Soll", jsonMoney(a.Soll)},
                                    {"Haben", jsonMoney(a.Haben)},
                                    // "Stand" is a meter's reading in the other lists.
                                    {"Kontostand", jsonMoney(a.Stand)},
                                    {"Saldo", jsonMoney(a.Saldo)},
                                    {"SaldoText", a.SaldoText},
                                    {"EBWert", jsonMoney(a.EBWert)},
                                    {"EBWertKz", a.EBWertKz}});
        // In JSON mode only the rows are printed; the text lines below are skipped.
        ctx.printRows(list);
        return kOk;
    }
    // The currency unit is looked up once for the requested year, and every amount on every line
    // is formatted with it.
    const QString unit = currencyUnit(year);
    for (const Account& a : accounts)
        ctx.out(QStringLiteral("%1  %2  Soll %3  Haben %4  Saldo %5 %6")
                    .arg(a.KNr)
                    .arg(a.Bezeichnung, a.Soll.toGerman(unit), a.Haben.toGerman(unit), a.Saldo.toGerman(unit),
                         a.SaldoText));
    return kOk;
}

int accountAddCommand(Context& ctx, const QStringList& args) {
    const QString usage =
        QStringLiteral("Aufruf: plvx-cli account add KNR --year JAHR [--name TEXT] [--steuer 0|1|2|3|4] [--automatisch]");
    // The third list names the flags that take no value. Only --automatisch is such a flag.
    ArgParser parser(args, {"year", "name", "steuer"}, {"automatisch"});
    // Exactly one positional word is required: the account number.
    if (parser.positional().size() != 1) throw UsageError{usage};
    const int knr = knrOf(parser.positional().front(), usage);
    const int year = yearOf(parser, usage);
    // Without --steuer the key is "0". The key and the --automatisch flag travel together to
    // whichever add call is taken below.
    const TaxChoice tax{parser.value("steuer", QStringLiteral("0")), parser.has("automatisch")};
    AppContext app = ctx.app();
    // The number must fall inside a range of the chart's groups. Without one, nothing is added and
    // the command fails.
    const auto group = groupContaining(ctx.db(), knr);
    if (!group) {
        ctx.ui().error(QStringLiteral("Kontonummer liegt in keinem Kontenbereich des Kontenrahmens!"));
        return kFailed;
    }
    ChartOfAccounts chart(app);
    bool added = false;
    // A group marked Pflegbar takes any number in its range. The name is the --name text, or else
    // the group's own name.
    if (group->Pflegbar) {
        const QString name = parser.has("name") ? parser.value("name") : group->Bezeichnung;
        added = chart.addNew(year, group->Kgr, QString::number(knr), name, tax);
    } else if (knr != group->Anfangskonto) {
        // A fixed group opens its one account under the group's name.
        ctx.ui().error(QStringLiteral("Kontonummer liegt nicht im ausgewählten Bereich!"));
        return kFailed;
    } else if (parser.has("name") && parser.value("name") != group->Bezeichnung) {
        ctx.ui().error(QStringLiteral("Konten dieser Kontengruppe tragen den Namen der Gruppe: ") + group->Bezeichnung);
        return kFailed;
    } else {
        // No number or name is passed here, since addFromGroup works from the group alone.
        added = chart.addFromGroup(year, group->Kgr, tax);
    }
    if (!added) return kFailed;
    // What was stored: without a tax key nothing is taken off automatically.
    const auto account = accountByNumber(ctx.db(), year, knr);
    // If the account cannot be read back after a successful add, the command still fails. The
    // confirmation must show stored values, not the input.
    if (!account) return kFailed;
    // An empty stored tax key is printed as "0", so the output matches the default of --steuer.
    ctx.out(QStringLiteral("Konto %1 für %2 angelegt: %3, Steuerschlüssel %4, automatisch %5.")
                .arg(account->KNr)
                .arg(year)
                .arg(account->Bezeichnung, account->Steuerschluessel.isEmpty() ? QStringLiteral("0") : account->Steuerschluessel,
                     account->Automatisch ? QStringLiteral("ja") : QStringLiteral("nein")));
    return kOk;
}

// --- closing confirm ---------------------------------------------------------------------

int closingConfirmCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli closing confirm b|e --year JAHR");
    ArgParser parser(args, {"year"});
    // Exactly one positional word is required, and it must be the lower-case letter b or e.
    if (parser.positional().size() != 1) throw UsageError{usage};
    const QString method = parser.positional().front();
    if (method != QLatin1String("b") && method != QLatin1String("e")) throw UsageError{usage};
    const int year = yearOf(parser, usage);
    AppContext app = ctx.app();
    ClosingControl control(app);
    // Only years the closing control offers are accepted. With offered years 2025 and 2026, asking
    // for 2024 prints "… nur für 2025, 2026." and fails.
    const auto years = control.years();
    if (std::find(years.begin(), years.end(), year) == years.end()) {
        QStringList offered;
        for (int y : years) offered << QString::number(y);
        ctx.ui().error(QStringLiteral("Die Abschlußsteuerung ist nur für %1 möglich.").arg(offered.join(QStringLiteral(", "))));
        return kFailed;
    }
    // The year must be selected before the method is compared or set, because method() and
    // confirm() act on the selected year.
    if (!control.selectYear(year)) return kFailed;
    // setMethod is called only when the requested letter differs from the current one. Confirming
    // the same method again skips straight to confirm().
    if (method != control.method() && !control.setMethod(method)) return kFailed;
    if (!control.confirm()) return kFailed;
    ctx.out(QStringLiteral("Abschlußverfahren %1 für %2 bestätigt.").arg(method).arg(year));
    return kOk;
}

// --- voucher add / post ------------------------------------------------------------------

std::optional<int> bookingYear(Context& ctx, const ArgParser& parser, const QString& usage) {
    // Unlike yearOf, this path has no 1900–2200 check. The text is handed to bookingYearFromInput
    // together with the program status. An empty result makes every caller return kFailed.
    if (!parser.has("year")) throw UsageError{usage};
    return bookingYearFromInput(parser.value("year"), statusOf(ctx), ctx.ui());
}

int voucherAddCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli voucher add --year JAHR --date TT.MM.JJJJ --konto KNR --gegenkonto KNR --betrag BETRAG "
        "--seite s|h [--steuer 0-4] [--beleg TEXT] [--text TEXT]");
    // --year is absent from the required list below because bookingYear enforces it separately.
    ArgParser parser(args, {"year", "date", "konto", "gegenkonto", "betrag", "seite", "steuer", "beleg", "text"});
    if (!parser.positional().isEmpty()) throw UsageError{usage};
    for (const char* required : {"date", "konto", "gegenkonto", "betrag", "seite"})
        if (!parser.has(QString::fromLatin1(required))) throw UsageError{usage};
    const QString side = parser.value("seite");
    // Only lower-case s or h is accepted here, whereas opening-balance set lowercases its side
    // first.
    if (side != QLatin1String("s") && side != QLatin1String("h")) throw UsageError{usage};
    const QString key = parser.value("steuer", QStringLiteral("0"));
    // With the size limited to one character, the string comparison admits only the digits 0 to 4.
    // For example, "5" compares above "4" and "10" fails the size test.
    if (key.size() != 1 || key < QLatin1String("0") || key > QLatin1String("4")) throw UsageError{usage};
    // The year is resolved only after all syntax checks pass. Usage errors are therefore reported
    // before the database is touched.
    const auto year = bookingYear(ctx, parser, usage);
    if (!year) return kFailed;

    AppContext app = ctx.app();
    VoucherEntry entry(app);
    // open must succeed before startLine. The short-circuit means no line is started for a year
    // that failed to open.
    if (!entry.open(*year) || !entry.startLine()) return kFailed;
    // The date is held in a modifiable local and given to leaveDate. Whatever that variable holds
    // afterwards is what goes into the draft's Datum.
    QString date = parser.value("date");
    if (!entry.leaveDate(date)) return kFailed;
    // The draft is filled by reference with the raw option texts. Checking them is left to
    // storeLine.
    VoucherDraft& d = entry.draft();
    d.Datum = date;
    d.Konto = parser.value("konto");
    d.Gegenkonto = parser.value("gegenkonto");
    d.Betrag = parser.value("betrag");
    d.Buchungstyp = side;
    d.Steuerschluessel = key;
    d.Belegnr = parser.value("beleg");
    d.Text = parser.value("text");
    // The line number is taken from the draft before storing, and that is the number the success
    // message reports.
    const int zeile = d.Zeile;
    // storeLine reports a field; any field other than None means the line was not stored.
    if (entry.storeLine() != VoucherField::None) return kFailed;
    ctx.out(QStringLiteral("Beleg in Zeile %1 erfasst.").arg(zeile));
    return kOk;
}

int voucherPostCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli voucher post --year JAHR");
    ArgParser parser(args, {"year"});
    if (!parser.positional().isEmpty()) throw UsageError{usage};
    const auto year = bookingYear(ctx, parser, usage);
    if (!year) return kFailed;
    AppContext app = ctx.app();
    VoucherEntry entry(app);
    if (!entry.open(*year)) return kFailed;
    // Nobody can repair anything between two runs here: one run, then the count.
    const PostingSummary s = entry.post(false);
    // The entry is closed before any result is printed, whether or not some vouchers failed.
    entry.close();
    // The posted count is always printed. With 3 posted and 1 failed, the output is "3 Belege
    // gebucht." plus a refusal, and the exit is kFailed.
    ctx.out(QStringLiteral("%1 Belege gebucht.").arg(s.posted));
    if (s.failed > 0) {
        ctx.refuse(QStringLiteral("%1 Belege nicht gebucht.").arg(s.failed));
        return kFailed;
    }
    return kOk;
}

// --- opening-balance set / reset ---------------------------------------------------------

std::optional<Account> openingBalanceAccount(Context& ctx, OpeningBalances& ob, const ArgParser& parser,
                                             const QString& usage) {
    // Callers have already checked that exactly one positional word exists, so front() is safe to
    // take.
    const int knr = knrOf(parser.positional().front(), usage);
    const storage::ProgramStatus status = statusOf(ctx);
    // Without --year, the year of the program status's Jahresabschluss is used.
    const int year = parser.has("year") ? yearOf(parser, usage) : status.Jahresabschluss;
    // Only the closing year and the year after it are allowed. With Jahresabschluss 2025, the
    // accepted years are 2025 and 2026.
    if (year != status.Jahresabschluss && year != status.Jahresabschluss + 1) {
        ctx.ui().error(QStringLiteral("Eröffnungsbilanzwerte nur für %1 und %2.")
                           .arg(status.Jahresabschluss)
                           .arg(status.Jahresabschluss + 1));
        return std::nullopt;
    }
    // open must come before selectYear, and accounts() then lists the selected year only.
    if (!ob.open() || !ob.selectYear(year)) return std::nullopt;
    // This is a linear search by the visible account number. A copy of the first match is
    // returned.
    for (const Account& a : ob.accounts())
        if (a.KNr == knr) return a;
    ctx.ui().error(QStringLiteral("Konto nicht vorhanden!"));
    return std::nullopt;
}

int openingBalanceSetCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli opening-balance set KNR --betrag BETRAG --seite S|H --date TT.MM.JJJJ [--year JAHR]");
    ArgParser parser(args, {"betrag", "seite", "date", "year"});
    // Besides the one account number, --betrag, --seite and --date are all mandatory. Only --year
    // may be left out.
    if (parser.positional().size() != 1 || !parser.has("betrag") || !parser.has("seite") || !parser.has("date"))
        throw UsageError{usage};
    // The side is lowercased, so "S" and "h" are both accepted, and the lower-case letter is
    // passed on.
    const QString side = parser.value("seite").toLower();
    if (side != QLatin1String("s") && side != QLatin1String("h")) throw UsageError{usage};
    AppContext app = ctx.app();
    OpeningBalances ob(app);
    const auto account = openingBalanceAccount(ctx, ob, parser, usage);
    if (!account) return kFailed;
    // The balance is stored under the account's IKNr, not under the KNr the user typed.
    if (!ob.set(account->IKNr, parser.value("date"), parser.value("betrag"), side)) return kFailed;
    ctx.out(QStringLiteral("EB-Wert für Konto %1 gebucht.").arg(account->KNr));
    return kOk;
}

int openingBalanceResetCommand(Context& ctx, const QStringList& args) {
    const QString usage =
        QStringLiteral("Aufruf: plvx-cli --yes opening-balance reset KNR --date TT.MM.JJJJ [--year JAHR]");
    ArgParser parser(args, {"date", "year"});
    // A reset needs the account number and --date. No amount or side is taken.
    if (parser.positional().size() != 1 || !parser.has("date")) throw UsageError{usage};
    AppContext app = ctx.app();
    OpeningBalances ob(app);
    const auto account = openingBalanceAccount(ctx, ob, parser, usage);
    if (!account) return kFailed;
    // beginReset must succeed before reset runs. The short-circuit leaves the balance untouched if
    // it fails.
    if (!ob.beginReset(*account) || !ob.reset(account->IKNr, parser.value("date"))) return kFailed;
    ctx.out(QStringLiteral("EB-Wert für Konto %1 zurückgesetzt.").arg(account->KNr));
    return kOk;
}

// --- tax-rates set -----------------------------------------------------------------------

int taxRatesSetCommand(Context& ctx, const QStringList& args) {
    // This command takes no options, only positional words.
    ArgParser parser(args, {});
    // Both rates are required, in order: rate 1, then rate 2.
    if (parser.positional().size() != 2) throw UsageError{QStringLiteral("Aufruf: plvx-cli tax-rates set SATZ1 SATZ2")};
    AppContext app = ctx.app();
    // The rates are passed on as typed text. Parsing and rejection happen in saveTaxRates.
    if (!saveTaxRates(app, parser.positional().at(0), parser.positional().at(1))) return kFailed;
    // The rates are read back from the database, so the message shows what was stored rather than
    // the input.
    const TaxRateTexts now = currentTaxRates(ctx.db());
    ctx.out(QStringLiteral("Steuersatz 1: %1 %, Steuersatz 2: %2 %").arg(now.rate1, now.rate2));
    return kOk;
}

// --- journal export ----------------------------------------------------------------------

int journalExportCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli journal export --year JAHR --ledger DATEI");
    ArgParser parser(args, {"year", "ledger"});
    // --ledger is mandatory. --year is enforced by yearOf on the next line.
    if (!parser.positional().isEmpty() || !parser.has("ledger")) throw UsageError{usage};
    const int year = yearOf(parser, usage);
    // n is the count that writeLedgerJournal returns, reported as the number of postings written.
    const int n = writeLedgerJournal(ctx.db(), year, parser.value("ledger"));
    ctx.out(QStringLiteral("%1 Buchungen nach %2 geschrieben.").arg(n).arg(parser.value("ledger")));
    return kOk;
}

// Each registration pairs command words with their run function. Its usage text repeats the part
// after the words in that function's own usage string, so the two must be edited together.
const CommandRegistration accountList{{
    .words = {"account", "list"},
    .usage = QStringLiteral("--year JAHR"),
    .run = accountListCommand,
    .summary = QStringLiteral("Listet den Kontenplan eines Jahres mit Soll, Haben und Saldo."),
    .example = QStringLiteral("--json account list --year 2026")}};
const CommandRegistration accountAdd{{
    .words = {"account", "add"},
    .usage = QStringLiteral("KNR --year JAHR [--name TEXT] [--steuer 0|1|2|3|4] [--automatisch]"),
    .run = accountAddCommand,
    .summary = QStringLiteral("Legt ein Konto im Kontenplan eines Jahres an."),
    .example = QStringLiteral("account add 4010 --year 2026 --name \"Pacht Kolonie 2\" --steuer 1 --automatisch"),
    .details = QStringLiteral("--steuer 0-4    Steuerschlüssel des Kontos (muss zur Kontengruppe passen; Vorgabe 0)\n"
                              "--automatisch   die Steuer wird beim Buchen automatisch herausgerechnet (nur mit "
                              "Steuerschlüssel)")}};
// The summary spells out the two letters the command accepts: b and e.
const CommandRegistration closingConfirm{{
    .words = {"closing", "confirm"},
    .usage = QStringLiteral("b|e --year JAHR"),
    .run = closingConfirmCommand,
    .summary = QStringLiteral("Bestätigt das Abschlußverfahren eines Jahres: b Bilanz, e Einnahmen-Ausgaben-Überschußrechnung."),
    .example = QStringLiteral("closing confirm e --year 2026")}};
// The example gives the amount with a decimal comma, as text; the command itself does not convert
// it.
const CommandRegistration voucherAdd{{
    .words = {"voucher", "add"},
    .usage = QStringLiteral("--year JAHR --date TT.MM.JJJJ --konto KNR --gegenkonto KNR --betrag BETRAG --seite s|h "
                            "[--steuer 0|1|2|3|4] [--beleg TEXT] [--text TEXT]"),
    .run = voucherAddCommand,
    .summary = QStringLiteral("Erfasst einen Beleg (noch nicht gebucht: voucher post)."),
    .example = QStringLiteral("voucher add --year 2026 --date 01.03.2026 --konto 1200 --gegenkonto 2100 --betrag 119,00 "
                              "--seite s --steuer 1 --beleg 17 --text Pacht"),
    .details = QStringLiteral("--seite s|h   Soll oder Haben des Kontos\n--steuer 0-4  Steuerschlüssel des Belegs (0 ohne Steuer)")}};
const CommandRegistration voucherPost{{
    .words = {"voucher", "post"},
    .usage = QStringLiteral("--year JAHR"),
    .run = voucherPostCommand,
    .summary = QStringLiteral("Bucht die erfassten Belege eines Jahres."),
    .example = QStringLiteral("voucher post --year 2026")}};
// The example amount uses German grouping and decimal marks ("2.500,00") and an upper-case side.
const CommandRegistration openingSet{{
    .words = {"opening-balance", "set"},
    .usage = QStringLiteral("KNR --betrag BETRAG --seite S|H --date TT.MM.JJJJ [--year JAHR]"),
    .run = openingBalanceSetCommand,
    .summary = QStringLiteral("Bucht den Eröffnungsbestand (EB-Wert) eines Kontos."),
    .example = QStringLiteral("opening-balance set 1200 --betrag 2.500,00 --seite S --date 01.01.2026")}};
// --yes stands before the command words, as a global option, in both the usage string and the
// example.
const CommandRegistration openingReset{{
    .words = {"opening-balance", "reset"},
    .usage = QStringLiteral("KNR --date TT.MM.JJJJ [--year JAHR]"),
    .run = openingBalanceResetCommand,
    .summary = QStringLiteral("Setzt den EB-Wert eines Kontos zurück (fragt nach: --yes)."),
    .example = QStringLiteral("--yes opening-balance reset 1200 --date 01.01.2026")}};
const CommandRegistration taxRates{{
    .words = {"tax-rates", "set"},
    .usage = QStringLiteral("SATZ1 SATZ2"),
    .run = taxRatesSetCommand,
    .summary = QStringLiteral("Setzt die beiden Steuersätze in Prozent."),
    .example = QStringLiteral("tax-rates set 19 7")}};
const CommandRegistration journalExport{{
    .words = {"journal", "export"},
    .usage = QStringLiteral("--year JAHR --ledger DATEI"),
    .run = journalExportCommand,
    .summary = QStringLiteral("Schreibt die Buchungen eines Jahres als Journal für ledger."),
    .example = QStringLiteral("journal export --year 2026 --ledger buch.ledger")}};

}  // namespace
}  // namespace plvx::cli
