// Commands of the invoice texts of the billing year: the four free text blocks of the invoice
// (a Anlagen, u Überweisung, l Lastschrift, z Unterzeichner) and the two community-work texts,
// checked as the invoice-text dialog checks them.
#include "billing/billing_year.h"
#include "billing/invoice_texts.h"
#include "cli/cli.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::billing;

// A text file of block lines is a few lines; more than this is refused unread.
constexpr qint64 kLargestTextFile = 64 * 1024;

// Prints the billing year's four text blocks and the two community-work texts. The option list is
// empty, so only global options such as --json apply, and any positional word is refused with the
// usage line.
int invoiceTextsShowCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli invoice-texts show [--json]")};
    // The blocks are read for the current billing year, while loadWorkTexts takes only the
    // database, so the two work texts are not chosen by year.
    const int year = billingYear(ctx.db());
    const auto blocks = textBlocks(ctx.db(), year);
    const WorkTexts work = loadWorkTexts(ctx.db());
    if (ctx.options().json) {
        QJsonArray list;
        for (const TextBlock& b : blocks)
            list.append(QJsonObject{{"Kennzeichen", b.Kennzeichen},
                                    {"Bezeichnung", b.Bezeichnung},
                                    {"Zeilen", QJsonArray::fromStringList(b.lines)}});
        // JSON output has the year, one object per block with all its lines (empty ones kept), and
        // the two work texts under their column names.
        ctx.printJson(QJsonObject{{"Jahr", year},
                                  {"Textbloecke", list},
                                  {"TextGemArbeit", work.TextGemArbeit},
                                  {"KurztextGemArbeit", work.KurztextGemArbeit}});
        return kOk;
    }
    ctx.out(QStringLiteral("Rechnungstexte %1").arg(year));
    // An empty block list still prints the work texts below; the hint points to set, whose
    // ensureTextBlocks creates the missing blocks.
    if (blocks.empty()) ctx.out(QStringLiteral("Noch keine Textblöcke für %1; invoice-texts set legt sie an.").arg(year));
    for (const TextBlock& b : blocks) {
        ctx.out(QStringLiteral("[%1] %2").arg(b.Kennzeichen, b.Bezeichnung));
        // Lines are numbered from 1 by position and empty lines are skipped without renumbering,
        // so a block whose lines are "", "Text" prints only "2: Text".
        for (int i = 0; i < b.lines.size(); ++i)
            if (!b.lines.at(i).isEmpty()) ctx.out(QStringLiteral("  %1: %2").arg(i + 1).arg(b.lines.at(i)));
    }
    ctx.out(QStringLiteral("Rechnungstext für Gemeinschaftsarbeit: ") + work.TextGemArbeit);
    ctx.out(QStringLiteral("Tabellenüberschrift Hebeliste: ") + work.KurztextGemArbeit);
    return kOk;
}

// The lines of a text file (UTF-8, line ends \n or \r\n); nothing when it cannot be read.
std::optional<QStringList> readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Reading one byte more than the limit tells a file of exactly 65536 bytes, which is accepted,
    // from a larger one, whose 65537th byte is read and makes the size check fail.
    const QByteArray bytes = file.read(kLargestTextFile + 1);
    if (bytes.size() > kLargestTextFile || file.error() != QFileDevice::NoError) return std::nullopt;
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    // A final line end leaves one empty element after the split: "a\nb\n" gives "a", "b", "" and
    // then "a", "b". An empty file becomes an empty list.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    // Splitting on \n leaves the \r of \r\n line ends at the end of each line, so it is chopped
    // here.
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    return lines;
}

int invoiceTextsSetCommand(Context& ctx, const QStringList& args) {
    const QString usage =
        QStringLiteral("Aufruf: plvx-cli invoice-texts set a|u|l|z (--file DATEI | --zeile N --text TEXT)");
    ArgParser parser(args, {"file", "zeile", "text"});
    static const QStringList codes{"a", "u", "l", "z"};
    // Exactly one block code is required, together with either --file alone or --zeile and --text
    // together: --file with --text makes both sides of the first comparison true, and giving
    // neither makes both false, so both cases are refused.
    if (parser.positional().size() != 1 || !codes.contains(parser.positional().front()) ||
        parser.has("file") == (parser.has("zeile") || parser.has("text")) || parser.has("zeile") != parser.has("text"))
        throw UsageError{usage};
    const QString code = parser.positional().front();
    AppContext app = ctx.app();
    // The display-mode check comes before ensureTextBlocks, so a refused call creates no blocks.
    if (refusedInDisplayMode(app)) return kFailed;
    const auto blocks = ensureTextBlocks(app);
    const auto block = std::find_if(blocks.begin(), blocks.end(), [&code](const TextBlock& b) { return b.Kennzeichen == code; });
    if (block == blocks.end()) return kFailed;  // the failure to create them was reported
    // Starting from the stored lines means that a --zeile change keeps every other line as it was.
    QStringList lines = block->lines;
    if (parser.has("file")) {
        const auto read = readLines(parser.value("file"));
        if (!read) {
            ctx.refuse(QStringLiteral("Die Datei %1 kann nicht gelesen werden oder ist größer als %2 Bytes.")
                           .arg(parser.value("file"))
                           .arg(kLargestTextFile));
            return kFailed;
        }
        // The file replaces the whole block; a shorter file is padded with empty lines up to
        // kTextBlockLines, and a longer list is passed on to saveTextBlock as it is.
        lines = *read;
        while (lines.size() < kTextBlockLines) lines << QString();
    } else {
        bool ok = false;
        const int line = parser.value("zeile").toInt(&ok);
        if (!ok || line < 1 || line > kTextBlockLines)
            throw UsageError{QStringLiteral("--zeile erwartet 1 bis %1.\n").arg(kTextBlockLines) + usage};
        // --zeile is 1-based, so --zeile 1 writes index 0; the index assumes that the stored block
        // has at least that many lines.
        lines[line - 1] = parser.value("text");
    }
    if (!saveTextBlock(app, code, lines)) return kFailed;
    // block still points into the local blocks vector, which is unchanged by the save, so its
    // Bezeichnung can be used here.
    ctx.out(QStringLiteral("Textblock %1 (%2) für %3 gespeichert.").arg(code, block->Bezeichnung).arg(billingYear(ctx.db())));
    return kOk;
}

int invoiceTextsWorkCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli invoice-texts work [--text TEXT] [--kurztext TEXT]");
    ArgParser parser(args, {"text", "kurztext"});
    // At least one of the two options is required. Each value falls back to the loaded text, so
    // passing only --kurztext keeps TextGemArbeit unchanged.
    if (!parser.positional().isEmpty() || (!parser.has("text") && !parser.has("kurztext"))) throw UsageError{usage};
    WorkTexts texts = loadWorkTexts(ctx.db());
    texts.TextGemArbeit = parser.value("text", texts.TextGemArbeit);
    texts.KurztextGemArbeit = parser.value("kurztext", texts.KurztextGemArbeit);
    AppContext app = ctx.app();
    if (!saveWorkTexts(app, texts)) return kFailed;
    ctx.out(QStringLiteral("Texte der Gemeinschaftsarbeit gespeichert."));
    return kOk;
}

// Each registration binds the command words to their run function, usage line, summary and
// example.
const CommandRegistration invoiceTextsShow{{
    .words = {"invoice-texts", "show"},
    .usage = QString(),
    .run = invoiceTextsShowCommand,
    .summary = QStringLiteral("Zeigt die Rechnungstexte des Abrechnungsjahres: vier Textblöcke und die Texte der "
                              "Gemeinschaftsarbeit."),
    .example = QStringLiteral("--json invoice-texts show")}};
const CommandRegistration invoiceTextsSet{{
    .words = {"invoice-texts", "set"},
    .usage = QStringLiteral("a|u|l|z (--file DATEI | --zeile N --text TEXT)"),
    .run = invoiceTextsSetCommand,
    .summary = QStringLiteral("Setzt einen Textblock der Jahresrechnung: ganz aus einer Datei oder eine Zeile."),
    .example = QStringLiteral("invoice-texts set u --zeile 1 --text \"Bitte überweisen Sie bis zum 31.03.\""),
    .details = QStringLiteral("a Anlagen, u Überweisung, l Lastschrift, z Unterzeichner\n"
                              "--file DATEI  bis zu 10 Zeilen (UTF-8), je höchstens 80 Zeichen; fehlende Zeilen bleiben leer\n"
                              "--zeile N     Zeile 1 bis 10, die übrigen bleiben, wie sie sind")}};
const CommandRegistration invoiceTextsWork{{
    .words = {"invoice-texts", "work"},
    .usage = QStringLiteral("[--text TEXT] [--kurztext TEXT]"),
    .run = invoiceTextsWorkCommand,
    .summary = QStringLiteral("Setzt den Rechnungstext und die Tabellenüberschrift der Gemeinschaftsarbeit."),
    .example = QStringLiteral("invoice-texts work --text \"Nicht geleistete Gemeinschaftsstunden\" --kurztext Stunden")}};

}  // namespace
}  // namespace plvx::cli
