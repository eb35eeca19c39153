/*
 * Implements the command line: a registry of commands filled by CommandRegistration objects,
 * parsing of global options, a longest-prefix search for the command, help texts, and the Context
 * one run works in. run() splits off the global options, finds the command, builds the Context and
 * calls the command with the remaining arguments. It turns exceptions into exit codes, telling the
 * ConsoleInteraction the outcome before writing the error. Context creates its clock and
 * association name at once, but the protocol log, the lock and the database only when they are
 * first needed.
 */
#include "cli/cli.h"
#include "bookkeeping/journal_export.h"

#include "storage/association_database.h"
#include "storage/backup.h"
#include "storage/run_protocol.h"
#include "storage/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace plvx::cli {

// A function-local static is built on first use, so CommandRegistration objects in other files can
// add to it during static initialization whatever order those files are initialized in.
std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}

Context::Context(GlobalOptions options)
    : options_(std::move(options)), ui_(options_.answer) {
    ui_.setJson(options_.json);
    // --now and --today exclude each other. --now fixes date and time; --today fixes only the
    // date; without either the system clock is used.
    if (!options_.now.isEmpty()) {
        if (!options_.today.isEmpty()) throw UsageError{QStringLiteral("Bitte --today oder --now angeben, nicht beides.")};
        const QDateTime at = QDateTime::fromString(options_.now, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        if (!at.isValid())
            throw UsageError{QStringLiteral("--now erwartet Datum und Uhrzeit \"TT.MM.JJJJ HH:MM:SS\": ") + options_.now};
        clock_ = std::make_unique<FixedClock>(at);
    } else if (options_.today.isEmpty()) {
        clock_ = std::make_unique<SystemClock>();
    } else {
        const QDate day = QDate::fromString(options_.today, QStringLiteral("dd.MM.yyyy"));
        if (!day.isValid()) throw UsageError{QStringLiteral("--today erwartet ein Datum TT.MM.JJJJ: ") + options_.today};
        clock_ = std::make_unique<FixedClock>(day);
    }
    // The start directory is made absolute, so the association paths do not depend on later
    // changes of the working directory.
    paths_.startDir = QDir(options_.root.isEmpty() ? QDir::currentPath() : options_.root).absolutePath();
    if (options_.verein) {
        paths_.name = *options_.verein;
    } else {
        // Reading only: the file is written by commands that change the current association.
        const QString file = QDir(paths_.startDir).filePath(QString::fromLatin1(CurrentAssociationFile::kFileName));
        paths_.name = QFile::exists(file) ? CurrentAssociationFile(paths_.startDir).read().name
                                          : QString::fromLatin1(CurrentAssociationFile::kDefaultName);
    }
    // The name is checked wherever it came from, whether --verein or the current-association file.
    if (const auto problem = associationNameProblem(paths_.name)) throw UsageError{*problem};
}

ProtocolLog& Context::log() {
    // The log is made on first use, so commands that never write to it create nothing in the
    // association folder.
    if (!log_) log_ = std::make_unique<ProtocolLog>(paths_.associationDir(), *clock_);
    return *log_;
}

void Context::lockAssociation() {
    // Nothing to hold before the association exists (and no folder to create for a typo).
    if (!QFileInfo(paths_.associationDir()).isDir()) return;
    if (!lock_) lock_ = std::make_unique<app::AssociationLock>(paths_.associationDir(), *clock_);
    // A busy lock becomes a StorageError with SQLITE_BUSY, which run() reports as "Fehler: ..."
    // with exit code 1.
    if (!lock_->tryLock(storage::busyTimeoutMs())) throw storage::StorageError(lock_->busyMessage(), SQLITE_BUSY);
}

storage::Database& Context::db() {
    // The lock is taken before the database opens. db_ is set only after the upgrade has
    // succeeded, so a throw leaves it empty and the next call tries again.
    if (!db_) {
        lockAssociation();
        auto db = storage::openAssociationDatabase(paths_);
        storage::upgradeAfterBackup(*db, paths_, *clock_, log(), ui_);
        db_ = std::move(db);
    }
    return *db_;
}

static void writeLine(std::FILE* f, const QString& line) {
    const QByteArray b = (line + u'\n').toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), f);
    // Each line is flushed at once, so stdout and stderr lines appear in the order they were
    // written.
    std::fflush(f);
}

void Context::out(const QString& line) { writeLine(stdout, line); }
void Context::err(const QString& line) { writeLine(stderr, line); }
const QStringList& orderWords() {
    static const QStringList words = {QStringLiteral("name"), QStringLiteral("kolonie"), QStringLiteral("plz"),
                                      QStringLiteral("garten"), QStringLiteral("mitgliedsnummer")};
    return words;
}

int orderIndex(const ArgParser& parser, const QString& usage) {
    // Without --order the first word, "name", is used, giving index 0.
    const QString order = parser.value(QStringLiteral("order"), orderWords().front());
    const int index = int(orderWords().indexOf(order));
    if (index < 0) throw UsageError{QStringLiteral("Unbekannte Sortierung: ") + order + u'\n' + usage};
    return index;
}

// Remembers the last protocol line before the command runs. This opens the database, so it must be
// made after any checks that should not need it.
CommandProtocol::CommandProtocol(Context& ctx) : ctx_(ctx), before_(storage::RunProtocol(ctx.db()).lastLine()) {}

void CommandProtocol::print(bool succeeded) {
    for (const QString& line : storage::RunProtocol(ctx_.db()).linesAfter(before_)) {
        // After a failure, a line the interaction has already shown as an error is not printed a
        // second time.
        if (succeeded) ctx_.out(line);
        else if (!ctx_.ui().shownAsError(line)) ctx_.err(line);
    }
}

void Context::refuse(const QString& line) { err(QStringLiteral("Fehler: ") + line); }

void Context::printJson(const QJsonValue& value) {
    // A value that is not an array is printed through toObject(), so a scalar would come out as an
    // empty object.
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    out(QString::fromUtf8(doc.toJson(QJsonDocument::Indented)).trimmed());
}

QString jsonMoney(Money m) { return bookkeeping::ledgerAmount(m); }

void Context::printRows(const QJsonArray& rows, const QJsonObject& extra) {
    QJsonObject o = extra;
    o.insert(QStringLiteral("rows"), rows);
    o.insert(QStringLiteral("count"), rows.size());
    printJson(o);
}

ArgParser::ArgParser(const QStringList& args, const QStringList& valueOptions, const QStringList& flags) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Only arguments starting with "--" are options; "-x" and plain words are positional.
        if (!a.startsWith(QStringLiteral("--"))) {
            positional_ << a;
            continue;
        }
        const QString name = a.mid(2);
        if (flags.contains(name)) {
            flags_ << name;
        } else if (valueOptions.contains(name)) {
            // A value option always takes the next argument, even one that starts with "--":
            // "--name --x" gives name the value "--x".
            if (i + 1 >= args.size()) throw UsageError{QStringLiteral("Zur Option %1 fehlt der Wert.").arg(a)};
            // A repeated option keeps its last value, because QMap::insert replaces.
            values_.insert(name, args.at(++i));
        } else {
            throw UsageError{QStringLiteral("Unbekannte Option: ") + a};
        }
    }
}

int positiveNumber(const QString& text, const QString& usage) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // toInt fails on empty or non-numeric text such as "12a"; zero and negative numbers are
    // refused as well.
    if (!ok || n <= 0) throw UsageError{usage};
    return n;
}

QString germanNumber(double value) {
    static const QLocale german(QLocale::German, QLocale::Germany);
    // Example: 1234.5 becomes "1.234,5000" and then "1.234,5"; 110 becomes "110,0000", then
    // "110,", then "110". A tiny negative value gives "-0,0000", then "-0", which is returned as
    // "0".
    QString text = german.toString(value, 'f', 4);
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u',')) text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

std::optional<double> numberOption(const ArgParser& parser, const QString& name) {
    if (!parser.has(name)) return std::nullopt;
    bool ok = false;
    // Only a comma is turned into a point, so "1.234,5" becomes "1.234.5" and is refused;
    // thousands separators are not accepted.
    const double v = QString(parser.value(name)).replace(u',', u'.').toDouble(&ok);
    if (!ok) throw UsageError{QStringLiteral("'%1' ist keine Zahl (--%2).").arg(parser.value(name), name)};
    return v;
}

QString ArgParser::value(const QString& name, const QString& fallback) const { return values_.value(name, fallback); }
bool ArgParser::has(const QString& name) const { return flags_.contains(name) || values_.contains(name); }

static const QString kGlobalUsage = QStringLiteral(
    "Aufruf: plvx-cli [--root VERZEICHNIS] [--verein NAME] [--today TT.MM.JJJJ | --now \"TT.MM.JJJJ HH:MM:SS\"] "
    "[--yes|--no] [--json] BEFEHL [ARGUMENTE]\n"
    "  --root VERZEICHNIS  Startverzeichnis (Vorgabe: das aktuelle Verzeichnis)\n"
    "  --verein NAME       Verein (Vorgabe: der aktuelle Verein aus Verein.csv)\n"
    "  --today TT.MM.JJJJ  das Tagesdatum, mit dem gerechnet wird (Uhrzeit 12:00:00)\n"
    "  --now \"TT.MM.JJJJ HH:MM:SS\"  Tagesdatum und Uhrzeit, etwa für Erstellungszeit und Nachrichten-ID einer SEPA-Datei\n"
    "  --yes, --no         die Antwort auf Rückfragen (ohne beides: Nein bzw. Abbrechen)\n"
    "  --json              Ergebnisse maschinenlesbar; Listen als {\"rows\": [...], \"count\": N}\n"
    "plvx-cli help BEFEHL erklärt einen Befehl mit Beispiel, plvx-cli help GRUPPE (etwa help meter) listet die "
    "Befehle einer Gruppe.\n"
    "Rückgabe: 0 Erfolg, 1 abgelehnt oder fehlgeschlagen (Meldung auf stderr), 2 falscher Aufruf.\n");

static QString usageLine(const Command& c) {
    return c.usage.isEmpty() ? c.words.join(u' ') : c.words.join(u' ') + u' ' + c.usage;
}

static QString usageText() {
    std::vector<const Command*> sorted;
    for (const Command& c : commands()) sorted.push_back(&c);
    // Commands are sorted by their words joined with spaces, so the listing does not depend on
    // registration order.
    std::sort(sorted.begin(), sorted.end(), [](const Command* a, const Command* b) {
        return a->words.join(u' ') < b->words.join(u' ');
    });
    QString text = kGlobalUsage + QStringLiteral("Befehle:\n");
    for (const Command* c : sorted) {
        text += QStringLiteral("  ") + usageLine(*c) + u'\n';
        if (!c->summary.isEmpty()) text += QStringLiteral("      ") + c->summary + u'\n';
    }
    return text;
}

QString commandHelp(const Command& c) {
    QString text = QStringLiteral("Aufruf: plvx-cli ") + usageLine(c) + u'\n';
    if (!c.summary.isEmpty()) text += c.summary + u'\n';
    if (!c.details.isEmpty()) {
        for (const QString& line : c.details.split(u'\n')) text += QStringLiteral("  ") + line + u'\n';
    }
    if (!c.example.isEmpty()) text += QStringLiteral("Beispiel: plvx-cli ") + c.example + u'\n';
    return text;
}

// Takes the global options out of the arguments; the rest is the command with its arguments.
// False when the help was asked for (--help anywhere, or the word "help" first). Throws UsageError.
static bool parseGlobalOptions(const QStringList& arguments, GlobalOptions& options, QStringList& rest) {
    bool help = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // needValue moves the loop index past the value it takes; the index is captured by
        // reference.
        auto needValue = [&]() -> QString {
            if (i + 1 >= arguments.size()) throw UsageError{QStringLiteral("Zur Option %1 fehlt der Wert.").arg(a)};
            return arguments.at(++i);
        };
        // Global options are recognized anywhere, even after the command words, so no command can
        // use these names for options of its own. Any other argument is left for the command's
        // ArgParser.
        if (a == QLatin1String("--root")) options.root = needValue();
        else if (a == QLatin1String("--verein")) options.verein = needValue();
        else if (a == QLatin1String("--today")) options.today = needValue();
        else if (a == QLatin1String("--now")) options.now = needValue();
        else if (a == QLatin1String("--yes")) options.answer = ConsoleInteraction::Answer::Yes;
        else if (a == QLatin1String("--no")) options.answer = ConsoleInteraction::Answer::No;
        else if (a == QLatin1String("--json")) options.json = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h")) help = true;
        else rest << a;
    }
    // "help" counts only as the first word left over; later on it is an ordinary argument.
    if (!rest.isEmpty() && rest.front() == QLatin1String("help")) {
        rest.removeFirst();
        help = true;
    }
    return !help;
}

// The longest run of leading words that names a command.
static const Command* findCommand(const QStringList& rest) {
    const Command* chosen = nullptr;
    for (const Command& c : commands()) {
        // Example: with the commands {"garden"} and {"garden","add"}, the arguments "garden add 5"
        // choose garden add. Of two commands with equally many words, the one registered first is
        // kept.
        if (rest.size() < c.words.size() || rest.mid(0, c.words.size()) != c.words) continue;
        if (!chosen || c.words.size() > chosen->words.size()) chosen = &c;
    }
    return chosen;
}

static QStringList& pageCommands() {
    static QStringList words;
    return words;
}

void markDrawsPages(const QStringList& words) { pageCommands() << words.join(u' '); }

// Called before any application object exists. An argument error returns false here, so run() can
// report it later.
bool drawsPages(const QStringList& arguments) {
    GlobalOptions options;
    QStringList rest;
    try {
        if (!parseGlobalOptions(arguments, options, rest)) return false;
    } catch (const UsageError&) {
        return false;
    }
    const Command* c = findCommand(rest);
    return c && pageCommands().contains(c->words.join(u' '));
}

// The commands whose words begin with `group` ("meter" → meter add, meter list, …), by their words.
static std::vector<const Command*> commandsOfGroup(const QStringList& group) {
    std::vector<const Command*> found;
    for (const Command& c : commands())
        if (c.words.size() > group.size() && c.words.mid(0, group.size()) == group) found.push_back(&c);
    std::sort(found.begin(), found.end(),
              [](const Command* a, const Command* b) { return a->words.join(u' ') < b->words.join(u' '); });
    return found;
}

static QString groupText(const std::vector<const Command*>& group) {
    QString text;
    for (const Command* c : group) {
        text += QStringLiteral("  ") + usageLine(*c) + u'\n';
        if (!c->summary.isEmpty()) text += QStringLiteral("      ") + c->summary + u'\n';
    }
    return text;
}

// The help asked for: of the command named, of the commands of a group ("help meter"), else of
// all commands.
static int printHelp(const QStringList& rest) {
    if (rest.isEmpty()) {
        writeLine(stdout, usageText());
        return kOk;
    }
    const Command* chosen = findCommand(rest);
    const auto group = commandsOfGroup(rest);
    // An exact command that also heads a group, such as "check", shows its own help followed by
    // the group's other commands.
    if (chosen && chosen->words == rest && !group.empty()) {
        // A command that also heads a group ("check"): its help, then the others.
        writeLine(stdout, commandHelp(*chosen) + QStringLiteral("Weitere Befehle:\n") + groupText(group));
        return kOk;
    }
    if (chosen) {
        writeLine(stdout, commandHelp(*chosen));
        return kOk;
    }
    if (!group.empty()) {
        writeLine(stdout, QStringLiteral("Befehle zu \"%1\" (plvx-cli help BEFEHL erklärt einen mit Beispiel):\n")
                              .arg(rest.join(u' ')) +
                              groupText(group));
        return kOk;
    }
    writeLine(stderr, QStringLiteral("Unbekannter Befehl: ") + rest.join(u' ') + u'\n' + usageText());
    return kUsage;
}

int run(const QStringList& arguments) {
    GlobalOptions options;
    QStringList rest;
    std::optional<Context> ctx;
    // What the operation said as information is printed once its outcome is known.
    auto finish = [&ctx](int code) {
        // The interaction is told whether the command succeeded before run() returns the code.
        // Nothing is told when no Context was made.
        if (ctx) ctx->ui().finish(code == kOk);
        return code;
    };
    try {
        if (!parseGlobalOptions(arguments, options, rest)) return printHelp(rest);
        const Command* chosen = findCommand(rest);
        if (!chosen) {
            writeLine(stderr, (rest.isEmpty() ? QStringLiteral("Kein Befehl angegeben.\n")
                                              : QStringLiteral("Unbekannter Befehl: ") + rest.join(u' ') + u'\n') +
                                  usageText());
            return kUsage;
        }
        // The Context, and with it the association name check, exists only once a command is
        // found, so help and unknown commands need no association. Its constructor may throw
        // UsageError.
        ctx.emplace(options);
        return finish(chosen->run(*ctx, rest.mid(chosen->words.size())));
    } catch (const UsageError& e) {
        finish(kUsage);
        writeLine(stderr, e.message);
        return kUsage;
    } catch (const storage::StorageError& e) {
        finish(kFailed);
        writeLine(stderr, QStringLiteral("Fehler: ") + QString::fromStdString(e.what()));
        // The technical detail goes only into the protocol log, not to stderr; log() may create
        // the log at this point.
        if (ctx && !e.technical().isEmpty()) ctx->log().entry(QStringLiteral("BDE      ") + e.technical());
        return kFailed;
    } catch (const FileError& e) {
        finish(kFailed);
        writeLine(stderr, QStringLiteral("Fehler: ") + e.message());
        return kFailed;
    } catch (const MoneyOverflow& e) {
        writeLine(stderr, QStringLiteral("Fehler: ") + QString::fromUtf8(e.what()));
        return kFailed;
    }
}

}  // namespace plvx::cli
