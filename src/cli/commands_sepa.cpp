// Commands of the bank data exchange: the SEPA files of the billing year, the bank-data check and
// the schema check of any SEPA file.
#include "bank/bank_check.h"
#include "bank/sepa_file.h"
#include "bank/sepa_maintenance.h"
#include "bank/sepa_schema.h"
#include "cli/cli.h"
#include "cli/report_output.h"
#include "billing/billing_year.h"
#include "bookkeeping/journal_export.h"
#include "common/dates.h"
#include "storage/run_protocol.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::bank;


// Maps the command word to a file kind, ignoring case, so "l" and "L" both give DirectDebit and
// "g" or "G" gives CreditTransfer; any other word throws the usage message passed in.
SepaKind kindOf(const QString& word, const QString& usage) {
    if (word.compare(QLatin1String("L"), Qt::CaseInsensitive) == 0) return SepaKind::DirectDebit;
    if (word.compare(QLatin1String("G"), Qt::CaseInsensitive) == 0) return SepaKind::CreditTransfer;
    throw UsageError{usage};
}

// --- sepa check FILE.XML -------------------------------------------------------------------

int sepaCheckCommand(Context& ctx, const QStringList& args) {
    // Takes exactly one positional argument, the XML file; no options are declared, so anything
    // more or less ends in the usage error.
    const QString usage = QStringLiteral("Aufruf: plvx-cli sepa check DATEI.XML");
    ArgParser parser(args, {});
    if (parser.positional().size() != 1) throw UsageError{usage};
    QFile file(parser.positional().front());
    // An unreadable file is reported through refuse and ends the command with kFailed before any
    // XML is examined.
    if (!file.open(QIODevice::ReadOnly)) {
        ctx.refuse(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(file.fileName()));
        return kFailed;
    }
    const QByteArray xml = file.readAll();
    // declaredKind inspects the whole file content to find which of the two pain formats it
    // claims; an empty result means neither, and validation is not attempted.
    const auto kind = declaredKind(xml);
    if (!kind) {
        ctx.refuse(QStringLiteral("Keine SEPA-Datei der Formate pain.008.003.02 oder pain.001.003.03."));
        return kFailed;
    }
    // The file is validated against the schema of the kind it declares itself, not against a kind
    // given on the command line.
    const auto problems = validateSepa(xml, *kind);
    // In JSON mode one object carries the schema name ("pain." plus the version of the declared
    // kind), a validity flag and one entry per problem with its line, element, payer and message,
    // even when that list is empty.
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
        // In text mode each problem is reported as its own refusal line, in the order validateSepa
        // returned them.
        for (const auto& p : problems) ctx.refuse(problemText(p));
    }
    // The exit code follows validity in both output modes: any problem at all gives kFailed.
    return problems.empty() ? kOk : kFailed;
}

// --- sepa create L|G [--due DATE] --------------------------------------------------------------

int sepaCreateCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli sepa create L|G [--due TT.MM.JJJJ]");
    // Only "due" is declared as an option taking a value; the single positional word must be L or
    // G.
    ArgParser parser(args, {"due"});
    if (parser.positional().size() != 1) throw UsageError{usage};
    const SepaKind kind = kindOf(parser.positional().front(), usage);
    AppContext app = ctx.app();
    CommandProtocol protocol(ctx);
    // The precheck runs before any date is asked for. Refused returns at once, while bank-data
    // errors first print the protocol as failed so the collected findings are shown.
    switch (sepaPrecheck(app, kind)) {
    case SepaPrecheck::Refused: return kFailed;
    case SepaPrecheck::BankDataErrors:
        protocol.print(false);
        return kFailed;
    case SepaPrecheck::Ok: break;
    }
    // Without --due the earliest allowed due date is formatted as text and goes through the same
    // acceptDueDate check as a user-given date, so both paths are validated alike.
    QString text = parser.has("due") ? parser.value("due") : formatDate(earliestDueDate(ctx.clock()));
    const auto due = acceptDueDate(text, ctx.clock(), ctx.ui());
    // An empty result from acceptDueDate means the date was not accepted; no file is created then.
    if (!due) return kFailed;
    const SepaOutcome out = createSepaFile(app, kind, *due);
    // The protocol is printed once, after the creation, with the outcome of createSepaFile.
    protocol.print(out.ok);
    return out.ok ? kOk : kFailed;
}

// --- sepa bankcheck ----------------------------------------------------------------------------

int sepaBankcheckCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli sepa bankcheck")};
    AppContext app = ctx.app();
    CommandProtocol protocol(ctx);
    // The result is optional: empty means the check could not run, and the command fails without
    // printing the protocol; otherwise it holds the number of faulty bank connections.
    const auto errors = Bankverbindungen_pruefen(app);
    if (!errors) return kFailed;
    // Zero errors is the only success; one or more errors print the protocol as failed and give
    // kFailed.
    protocol.print(*errors == 0);
    return *errors == 0 ? kOk : kFailed;
}


// --- sepa list | show N | info N | takeback N | copy N FILE -----------------------------------

// The file named by its number on the command line, or nothing after the message.
std::optional<SepaFileEntry> fileArgument(Context& ctx, const QString& text, const QString& usage) {
    // The number must parse as an integer and be positive: "abc", "0" or "-3" throw the usage
    // error, while a valid number with no stored file is refused and gives an empty result.
    bool ok = false;
    const int nr = text.toInt(&ok);
    if (!ok || nr <= 0) throw UsageError{usage};
    auto file = sepaFileByNumber(ctx.db(), nr);
    if (!file) ctx.refuse(QStringLiteral("Die SEPA-Datei %1 ist nicht vorhanden.").arg(nr));
    return file;
}

// The stored Typ decides the kind: exactly "L" is a direct debit, every other value is treated as
// a credit transfer.
SepaKind kindOf(const SepaFileEntry& f) {
    return f.Typ == QLatin1String("L") ? SepaKind::DirectDebit : SepaKind::CreditTransfer;
}

int sepaListCommand(Context& ctx, const QStringList& args) {
    // No positional arguments are allowed; --json is handled by the context options, not by this
    // parser.
    ArgParser parser(args, {});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli sepa list [--json]")};
    QJsonArray rows;
    // Rows for JSON are collected for every file, but printed only in JSON mode after the loop; in
    // text mode each file is written out at once as one line.
    for (const SepaFileEntry& f : sepaFiles(ctx.db())) {
        rows.append(QJsonObject{{"DateiNr", f.DateiNr},
                                {"Jahr", f.Jahr.toInt()},
                                {"Typ", f.Typ},
                                {"Erstellungsdatum", f.Erstellungsdatum},
                                {"AnzahlSaetze", f.AnzahlSaetze},
                                {"DateiName", f.DateiName},
                                {"gebucht", f.booked}});
        // The text line shows number, year, type, creation date, record count and file name,
        // followed by a marker when the file has been booked as a collective payment.
        if (!ctx.options().json)
            ctx.out(QStringLiteral("%1  %2  %3  %4  %5 Sätze  %6%7")
                        .arg(f.DateiNr)
                        .arg(f.Jahr, f.Typ, f.Erstellungsdatum)
                        .arg(f.AnzahlSaetze)
                        .arg(f.DateiName, f.booked ? QStringLiteral("  als Sammelzahlung gebucht") : QString()));
    }
    if (ctx.options().json) ctx.printRows(rows);
    return kOk;
}

int sepaShowCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli sepa show N [--json] [--pdf DATEI]");
    ArgParser parser(args, {"pdf"});
    if (parser.positional().size() != 1) throw UsageError{usage};
    // fileArgument has already reported a missing file, so an empty result just ends with kFailed.
    const auto file = fileArgument(ctx, parser.positional().front(), usage);
    if (!file) return kFailed;
    AppContext app = ctx.app();
    // The transactions are looked up by the file's year and kind rather than by its number; a
    // failed lookup yields an empty result and kFailed.
    const auto list = sepaTransactions(app, file->Jahr.toInt(), kindOf(*file));
    if (!list) return kFailed;
    // --pdf is checked before the JSON option, so with both given the report is written and no
    // JSON is printed.
    if (parser.has(QStringLiteral("pdf")))
        return writeReport(ctx, transactionListReport(app.db, *list), parser.value(QStringLiteral("pdf")));
    if (!ctx.options().json) {
        for (const QString& line : transactionListLines(*list)) ctx.out(line);
        return kOk;
    }
    QJsonArray rows;
    for (const SepaTransaction& t : list->rows) {
        // Every row carries the payment, payer, amount, IBAN, BIC and remittance fields; the
        // amount is converted with jsonMoney.
        QJsonObject row{{"PaymentID", t.PaymentID}, {"PNr", t.PNr},       {"NameZahler", t.NameZahler},
                        {"Betrag", jsonMoney(t.InstructedAmount)},
                        {"IBAN", t.IBAN},           {"BIC", t.BIC},       {"Verwendungszweck", t.RemittanceInfo}};
        // The mandate fields apply only to direct debits and are left out for credit transfers.
        if (list->kind == SepaKind::DirectDebit) {
            row.insert(QStringLiteral("MandatID"), t.MandatID);
            row.insert(QStringLiteral("Unterschrift"), t.SignDate);
            row.insert(QStringLiteral("Erstlastschrift"), t.First);
            row.insert(QStringLiteral("MandatGeaendert"), t.AmendmentIndicator);
        }
        rows.append(row);
    }
    // The file's number and type are passed alongside the rows to printRows.
    ctx.printRows(rows, {{"DateiNr", file->DateiNr}, {"Typ", file->Typ}});
    return kOk;
}

int sepaInfoCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli sepa info N");
    ArgParser parser(args, {});
    if (parser.positional().size() != 1) throw UsageError{usage};
    const auto file = fileArgument(ctx, parser.positional().front(), usage);
    if (!file) return kFailed;
    AppContext app = ctx.app();
    CommandProtocol protocol(ctx);
    // The file is identified to sepaFileInfo by year and kind, as in show; the protocol is printed
    // with its result.
    const bool ok = sepaFileInfo(app, file->Jahr.toInt(), kindOf(*file));
    protocol.print(ok);
    return ok ? kOk : kFailed;
}

int sepaTakebackCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli sepa takeback N");
    ArgParser parser(args, {});
    if (parser.positional().size() != 1) throw UsageError{usage};
    const auto file = fileArgument(ctx, parser.positional().front(), usage);
    if (!file) return kFailed;
    // Only files of the current billing year may be taken back: with billing year 2025, a file
    // whose Jahr is "2024" is refused and nothing is changed.
    const int year = billing::billingYear(ctx.db());
    if (file->Jahr.toInt() != year) {
        ctx.refuse(QStringLiteral("Die SEPA-Datei %1 gehört zum Jahr %2; zurücknehmen lassen sich nur die Dateien des "
                               "Abrechnungsjahres %3.")
                    .arg(file->DateiNr)
                    .arg(file->Jahr)
                    .arg(year));
        return kFailed;
    }
    AppContext app = ctx.app();
    // The take-back itself is addressed by year and kind; its boolean result decides the exit code
    // directly, without a protocol.
    return takeBackSepaFile(app, year, kindOf(*file)) ? kOk : kFailed;
}

int sepaCopyCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli sepa copy N DATEI");
    ArgParser parser(args, {});
    if (parser.positional().size() != 2) throw UsageError{usage};
    const auto file = fileArgument(ctx, parser.positional().front(), usage);
    if (!file) return kFailed;
    // The target is made absolute against the current working directory before the copy starts.
    const QString target = QFileInfo(parser.positional().at(1)).absoluteFilePath();
    AppContext app = ctx.app();
    CommandProtocol protocol(ctx);
    // The callback ignores both of its arguments and always answers with the target from the
    // command line.
    if (!copySepaFile(app, file->Jahr.toInt(), kindOf(*file),
                      [&](const QString&, const QString&) { return std::optional<QString>(target); })) {
        protocol.print(false);
        return kFailed;
    }
    protocol.print(true);
    return kOk;
}

// Each registration names the command words, the argument part of its usage, the handler above, a
// one-line summary and an example call.
const CommandRegistration sepaCheck{{
    .words = {"sepa", "check"},
    .usage = QStringLiteral("DATEI.XML"),
    .run = sepaCheckCommand,
    .summary = QStringLiteral("Prüft eine SEPA-Datei (pain.008.003.02 oder pain.001.003.03) gegen das amtliche Schema."),
    .example = QStringLiteral("sepa check Verein/Datenaustausch/SEPA0000001L.XML")}};
// The details text lists the positional kind and the --due option for the help output.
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

const CommandRegistration sepaList{{
    .words = {"sepa", "list"},
    .usage = QString(),
    .run = sepaListCommand,
    .summary = QStringLiteral("Listet die geschriebenen SEPA-Dateien mit Nummer, Jahr, Art und Anzahl der Sätze."),
    .example = QStringLiteral("--json sepa list")}};
// sepaShow is registered as a PageCommand, unlike the other registrations in this namespace.
const PageCommand sepaShow{{
    .words = {"sepa", "show"},
    .usage = QStringLiteral("N [--pdf DATEI]"),
    .run = sepaShowCommand,
    .summary = QStringLiteral("Zeigt die Sätze (Transaktionen) der SEPA-Datei N; mit --pdf als Liste (quer) mit Summe."),
    .example = QStringLiteral("sepa show 1 --pdf saetze.pdf")}};
const CommandRegistration sepaInfo{{
    .words = {"sepa", "info"},
    .usage = QStringLiteral("N"),
    .run = sepaInfoCommand,
    .summary = QStringLiteral("Zeigt die Informationen zur SEPA-Datei N (Datei, Gruppenkopf, Zahlungsblöcke)."),
    .example = QStringLiteral("sepa info 1")}};
const CommandRegistration sepaTakeback{{
    .words = {"sepa", "takeback"},
    .usage = QStringLiteral("N"),
    .run = sepaTakebackCommand,
    .summary = QStringLiteral("Nimmt die SEPA-Datei N des Abrechnungsjahres vollständig zurück (nicht, solange sie als "
                              "Sammelzahlung gebucht ist)."),
    .example = QStringLiteral("sepa takeback 1")}};
const CommandRegistration sepaCopy{{
    .words = {"sepa", "copy"},
    .usage = QStringLiteral("N DATEI"),
    .run = sepaCopyCommand,
    .summary = QStringLiteral("Kopiert die SEPA-Datei N nach DATEI."),
    .example = QStringLiteral("sepa copy 1 /media/usb/SEPA0000001L.XML")}};

}  // namespace
}  // namespace plvx::cli
