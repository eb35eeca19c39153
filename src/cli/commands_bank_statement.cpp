// Commands of the bank statements read in: reading a statement file, the lines as matching sorted
// them, the treasurer's decision per line, and booking the statement.
#include "bankimport/line_decisions.h"
#include "bankimport/statement_booking.h"
#include "bankimport/statement_import.h"
#include "bankimport/statement_queries.h"
#include "cli/cli.h"
#include "storage/transaction.h"

#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::bankimport;

// The statement named by the single positional argument, else the current one.
int statementArgument(Context& ctx, const ArgParser& parser, const QString& usage) {
    // Two or more positional arguments are a usage error.
    if (parser.positional().size() > 1) throw UsageError{usage};
    if (parser.positional().size() == 1) {
        bool ok = false;
        // Text such as "abc", "0" or "-3" fails this parse or the positive check and is refused
        // with the usage text.
        const int n = parser.positional().front().toInt(&ok);
        if (!ok || n <= 0) throw UsageError{usage};
        return n;
    }
    // Without an argument the current statement is used; it can be 0, which the callers treat as
    // there being no statement to work on.
    return currentStatement(ctx.db());
}

void printCounts(Context& ctx, const GroupCounts& c) {
    // The four numbers follow the order of the groups: matched, returned debits, suggestions,
    // other.
    ctx.out(QStringLiteral("zugeordnet %1, Rücklastschriften %2, Vorschläge %3, sonstige %4")
                .arg(c.matched)
                .arg(c.returned)
                .arg(c.suggested)
                .arg(c.other));
}

// --- bank-statement import DATEI [--konto bank1|bank2] --------------------------------------

int importCommand(Context& ctx, const QStringList& args) {
    // Reads one statement file; --konto is needed only when the statement's IBAN is not yet tied
    // to a payment account.
    const QString usage = QStringLiteral("Aufruf: plvx-cli bank-statement import DATEI [--konto bank1|bank2]");
    ArgParser parser(args, {"konto"});
    if (parser.positional().size() != 1) throw UsageError{usage};
    // Stays empty without --konto, so importStatement gets no account from the command line.
    std::optional<bookkeeping::PaymentKind> bank;
    if (parser.has("konto")) {
        bank = bookkeeping::paymentKindByName(parser.value("konto"));
        // An unknown name, or a payment kind other than the two bank accounts, is a usage error;
        // for example "--konto bank3" and a cash kind are both refused.
        if (!bank || (*bank != bookkeeping::PaymentKind::Bank1 && *bank != bookkeeping::PaymentKind::Bank2)) throw UsageError{usage};
    }
    // The import works on an application context taken from the command's context.
    AppContext app = ctx.app();
    const ImportOutcome out = importStatement(app, parser.positional().front(), bank);
    // A statement number of 0 means the import refused or failed; its messages have already been
    // shown, so only the exit code is set.
    if (!out.KANr) return kFailed;
    // Any bank other than Bank 2 is labelled "Bank 1" in this line.
    ctx.out(QStringLiteral("Kontoauszug %1 eingelesen: %2 Buchungen auf %3, abgelegt als %4")
                .arg(out.KANr)
                .arg(out.lines)
                .arg(out.bank == bookkeeping::PaymentKind::Bank2 ? QStringLiteral("Bank 2") : QStringLiteral("Bank 1"), out.keptFile));
    // Shows how matching sorted the new lines into the four groups.
    printCounts(ctx, out.counts);
    return kOk;
}

// --- bank-statement list -------------------------------------------------------------------------

int listCommand(Context& ctx, const QStringList& args) {
    // No positional argument is allowed; --json is the global option.
    ArgParser parser(args, {});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli bank-statement list [--json]")};
    QJsonArray rows;
    // A JSON row is built for every statement either way, but text lines are printed only without
    // --json, and the collected rows only with it.
    for (const StatementSummary& s : statements(ctx.db())) {
        rows.append(QJsonObject{{"KANr", s.KANr},           {"AuszugID", s.AuszugID}, {"Format", s.Format},
                                {"IBAN", s.IBAN},           {"Zahlungskonto", s.Zahlungskonto},
                                {"Von", s.Von},             {"Bis", s.Bis},           {"Eingelesen", s.Eingelesen},
                                {"Zeilen", s.Zeilen},       {"offen", s.offen},       {"gebuchteZeilen", s.gebucht},
                                {"Gebucht", s.Gebucht},     {"Datei", s.Datei}});
        if (!ctx.options().json)
            ctx.out(QStringLiteral("%1  %2  %3  %4–%5  %6 Zeilen, %7 gebucht, %8 offen%9")
                        .arg(s.KANr)
                        .arg(s.AuszugID, s.Format, s.Von, s.Bis)
                        .arg(s.Zeilen)
                        .arg(s.gebucht)
                        .arg(s.offen)
                        .arg(s.Gebucht ? QStringLiteral("  (gebucht)") : QString()));
    }
    if (ctx.options().json) ctx.printRows(rows);
    return kOk;
}

// --- bank-statement match [AUSZUG] [--gruppe G] ---------------------------------------------------

int matchCommand(Context& ctx, const QStringList& args) {
    // Usage text shared by every refusal of this command.
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli bank-statement match [AUSZUG] [--gruppe zugeordnet|rueckgabe|vorschlag|sonstige] [--json]");
    ArgParser parser(args, {"gruppe"});
    const int kaNr = statementArgument(ctx, parser, usage);
    // The German group word is turned into the stored group letter; a word the mapping does not
    // know gives an empty letter.
    const QString group = parser.has("gruppe") ? groupLetter(parser.value("gruppe")) : QString();
    // An empty letter with --gruppe given means an unknown group word and is a usage error.
    if (parser.has("gruppe") && group.isEmpty()) throw UsageError{usage};
    // A 0 from statementArgument means there is no current statement; a number with no KONTOAUSZUG
    // row means the given statement does not exist. Each gets its own message.
    if (!kaNr || !ctx.db().scalar(QStringLiteral("SELECT COUNT(*) FROM KONTOAUSZUG WHERE KANr = ?"), {kaNr}).toInt()) {
        ctx.refuse(kaNr ? QStringLiteral("Den Kontoauszug %1 gibt es nicht.").arg(kaNr)
                        : QStringLiteral("Es ist kein Kontoauszug zu bearbeiten."));
        return kFailed;
    }
    // Lines nobody has decided yet are matched anew: invoices may have been paid in between.
    {
        // Matching writes its results inside this transaction; the commit is reached only after
        // matchStatement returns.
        storage::Transaction tx(ctx.db());
        matchStatement(ctx.db(), kaNr);
        tx.commit();
    }
    QJsonArray rows;
    // Without --gruppe the letter is empty and is passed on as such.
    for (const LineView& l : statementLines(ctx.db(), kaNr, group)) {
        // Invoice, collective payment and account numbers of 0 become JSON null rather than 0.
        rows.append(QJsonObject{{"Zeile", l.AZNr},
                                {"Position", l.Zeile},
                                {"Datum", l.Buchungsdatum},
                                {"Betrag", jsonMoney(l.Betrag)},
                                {"Name", l.Name},
                                {"IBAN", l.IBAN},
                                {"Verwendungszweck", l.Verwendungszweck},
                                {"Gruppe", groupWord(l.Gruppe)},
                                {"Grund", l.Grund},
                                {"Entscheidung", decisionWord(l.Entscheidung)},
                                {"Rechnungsnr", l.RNr ? QJsonValue(qint64(l.RNr)) : QJsonValue()},
                                {"Sammelzahlung", l.SZNr ? QJsonValue(l.SZNr) : QJsonValue()},
                                {"Konto", l.KontoNr ? QJsonValue(l.KontoNr) : QJsonValue()},
                                {"Gebucht", l.Gebucht},
                                {"Ergebnis", l.Ergebnis}});
        if (!ctx.options().json)
            ctx.out(QStringLiteral("%1  %2  %3  %4  [%5, %6]  %7%8")
                        .arg(l.AZNr, 5)
                        .arg(l.Buchungsdatum, QString(l.Betrag.toGerman() + QStringLiteral(" €")).rightJustified(13),
                             (l.Name.isEmpty() ? l.Verwendungszweck : l.Name).left(30), groupWord(l.Gruppe),
                             l.Gebucht ? QStringLiteral("gebucht") : decisionWord(l.Entscheidung), l.Gebucht ? l.Ergebnis : l.Grund)
                        .arg(QString()));
    }
    // With --json the rows are printed once, together with the statement number.
    if (ctx.options().json) ctx.printRows(rows, {{"KANr", kaNr}});
    return kOk;
}

// --- bank-statement assign ZEILE … ---------------------------------------------------------------

int assignCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli bank-statement assign ZEILE --bestaetigen | --ablehnen | --offen | --rechnung RNR | "
        "--konto KNR [--steuer 0-4] [--muster TEXT]");
    // The first list holds options that take a value, the second flags without one.
    ArgParser parser(args, {"rechnung", "konto", "steuer", "muster"}, {"bestaetigen", "ablehnen", "offen"});
    bool ok = false;
    // ok stays false unless exactly one positional argument was given and it parsed as a number.
    const int azNr = parser.positional().size() == 1 ? parser.positional().front().toInt(&ok) : 0;
    // Exactly one of the five choices is allowed; for example "--bestaetigen --konto 7030" counts
    // 2 and is refused.
    const int chosen = int(parser.has("bestaetigen")) + int(parser.has("ablehnen")) + int(parser.has("offen")) +
                       int(parser.has("rechnung")) + int(parser.has("konto"));
    if (!ok || azNr <= 0 || chosen != 1) throw UsageError{usage};
    // A tax key or pattern only makes sense for a voucher on a counter-account.
    if ((parser.has("steuer") || parser.has("muster")) && !parser.has("konto")) throw UsageError{usage};
    // Since exactly one choice is set, only one of the branches below sets the kind.
    Decision d;
    if (parser.has("bestaetigen")) d.kind = Decision::Kind::Confirm;
    if (parser.has("ablehnen")) d.kind = Decision::Kind::Reject;
    if (parser.has("offen")) d.kind = Decision::Kind::Reopen;
    if (parser.has("rechnung")) {
        d.kind = Decision::Kind::Invoice;
        // Invoice numbers are read as 64-bit integers; 0, negative numbers and non-numbers are
        // refused.
        d.invoice = parser.value("rechnung").toLongLong(&ok);
        if (!ok || d.invoice <= 0) throw UsageError{usage};
    }
    if (parser.has("konto")) {
        d.kind = Decision::Kind::Account;
        d.account = parser.value("konto").toInt(&ok);
        if (!ok || d.account <= 0) throw UsageError{usage};
        // The tax key is passed on as text, with "0" when --steuer is not given.
        d.taxKey = parser.value("steuer", QStringLiteral("0"));
        // A pattern given only as spaces ends up empty after trimming.
        d.pattern = parser.value("muster").trimmed();
    }
    AppContext app = ctx.app();
    // decideLine shows its own refusal, so a false result only sets the exit code.
    if (!decideLine(app, azNr, d)) return kFailed;
    // The line is read again after the decision, so the output shows the group, decision and
    // reason as now stored.
    const auto line = ctx.db().selectOne(QStringLiteral("SELECT Gruppe, Entscheidung, Grund FROM AUSZUGSZEILE WHERE AZNr = ?"), {azNr});
    ctx.out(QStringLiteral("Zeile %1: %2, %3 – %4")
                .arg(azNr)
                .arg(groupWord(line->text("Gruppe")), decisionWord(line->text("Entscheidung")), line->text("Grund")));
    return kOk;
}

// --- bank-statement book [AUSZUG] -------------------------------------------------------------------

int bookCommand(Context& ctx, const QStringList& args) {
    // Books the confirmed lines of one statement.
    const QString usage = QStringLiteral("Aufruf: plvx-cli bank-statement book [AUSZUG]");
    ArgParser parser(args, {});
    const int kaNr = statementArgument(ctx, parser, usage);
    // With no number given and no current statement there is nothing to book.
    if (!kaNr) {
        ctx.refuse(QStringLiteral("Es ist kein Kontoauszug zu buchen."));
        return kFailed;
    }
    AppContext app = ctx.app();
    // The booking reports its own messages; only its ok flag decides the exit code.
    const BookingOutcome out = bookStatement(app, kaNr);
    return out.ok ? kOk : kFailed;
}

// The details text says which repeated imports are refused and where the file is kept.
const CommandRegistration statementImport{{
    .words = {"bank-statement", "import"},
    .usage = QStringLiteral("DATEI [--konto bank1|bank2]"),
    .run = importCommand,
    .summary = QStringLiteral("Liest einen Kontoauszug (camt.053, camt.052, MT940, CSV-CAMT) ein und ordnet seine Buchungen zu."),
    .example = QStringLiteral("bank-statement import ~/Downloads/auszug-2026-03-09.xml"),
    .details = QStringLiteral("DATEI                 die Datei aus dem Online-Banking; sie wird unter Datenaustausch/Kontoauszüge abgelegt\n"
                              "--konto bank1|bank2   das Zahlungskonto des Auszugs, wenn seine IBAN noch keinem zugeordnet ist\n"
                              "Ein schon eingelesener Auszug (gleiche Datei, gleiche Auszugskennung oder schon eingelesene\n"
                              "Buchungen) wird abgelehnt.")}};
const CommandRegistration statementList{{
    .words = {"bank-statement", "list"},
    .usage = QString(),
    .run = listCommand,
    .summary = QStringLiteral("Listet die eingelesenen Kontoauszüge mit offenen und gebuchten Zeilen."),
    .example = QStringLiteral("--json bank-statement list")}};
// The details point out that the first column of the output is the row number that assign expects.
const CommandRegistration statementMatch{{
    .words = {"bank-statement", "match"},
    .usage = QStringLiteral("[AUSZUG] [--gruppe zugeordnet|rueckgabe|vorschlag|sonstige]"),
    .run = matchCommand,
    .summary = QStringLiteral("Ordnet die offenen Zeilen eines Kontoauszugs neu zu und listet alle Zeilen mit Gruppe und Grund."),
    .example = QStringLiteral("bank-statement match 3 --gruppe vorschlag"),
    .details = QStringLiteral("AUSZUG     die Nummer des Kontoauszugs; ohne sie der neueste nicht ganz gebuchte\n"
                              "--gruppe   nur die Zeilen einer Gruppe\n"
                              "Die erste Spalte ist die Zeilennummer für bank-statement assign.")}};
const CommandRegistration statementAssign{{
    .words = {"bank-statement", "assign"},
    .usage = QStringLiteral("ZEILE --bestaetigen | --ablehnen | --offen | --rechnung RNR | --konto KNR [--steuer 0-4] [--muster TEXT]"),
    .run = assignCommand,
    .summary = QStringLiteral("Entscheidet eine Zeile: Vorschlag bestätigen, ablehnen, neu zuordnen lassen, einer Rechnung oder "
                              "einem Gegenkonto zuordnen."),
    .example = QStringLiteral("bank-statement assign 17 --konto 7030 --muster Kontofuehrung"),
    .details = QStringLiteral("ZEILE          die Zeilennummer aus bank-statement match\n"
                              "--bestaetigen  den Vorschlag übernehmen\n"
                              "--ablehnen     die Zeile nicht buchen\n"
                              "--offen        die Entscheidung zurücknehmen; die Zeile wird neu zugeordnet\n"
                              "--rechnung RNR die Zahlung dieser Rechnung\n"
                              "--konto KNR    ein Beleg auf dieses Gegenkonto; die IBAN des Zahlers (oder das Muster)\n"
                              "               schlägt das Konto künftig vor\n"
                              "--steuer 0-4   der Steuerschlüssel des Belegs (Vorgabe 0)\n"
                              "--muster TEXT  ein Text der Zeile, der künftig dieses Konto vorschlägt")}};
// The example uses the global --yes; the details say lines without a decision stay open.
const CommandRegistration statementBook{{
    .words = {"bank-statement", "book"},
    .usage = QStringLiteral("[AUSZUG]"),
    .run = bookCommand,
    .summary = QStringLiteral("Bucht die bestätigten Zeilen eines Kontoauszugs: Zahlungen, Sammelzahlungen, Rücklastschriften, "
                              "Belege in der Belegbuchung."),
    .example = QStringLiteral("--yes bank-statement book 3"),
    .details = QStringLiteral("AUSZUG   die Nummer des Kontoauszugs; ohne sie der neueste nicht ganz gebuchte\n"
                              "Alles oder nichts, mit Datensicherung vorher und Protokoll; Zeilen ohne Entscheidung bleiben offen.")}};

}  // namespace
}  // namespace plvx::cli
