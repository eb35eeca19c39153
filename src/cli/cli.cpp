#include "cli/cli.h"

#include "storage/schema.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace plvx::cli {

std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}

Context::Context(GlobalOptions options)
    : options_(std::move(options)), ui_(options_.answer) {
    if (options_.today.isEmpty()) {
        clock_ = std::make_unique<SystemClock>();
    } else {
        const QDate day = QDate::fromString(options_.today, QStringLiteral("dd.MM.yyyy"));
        if (!day.isValid()) throw UsageError{QStringLiteral("--today erwartet ein Datum TT.MM.JJJJ: ") + options_.today};
        clock_ = std::make_unique<FixedClock>(day);
    }
    paths_.startDir = QDir(options_.root.isEmpty() ? QDir::currentPath() : options_.root).absolutePath();
    if (options_.verein) {
        paths_.name = *options_.verein;
    } else {
        // Reading only: the file is written by commands that change the current association.
        const QString file = QDir(paths_.startDir).filePath(QString::fromLatin1(CurrentAssociationFile::kFileName));
        paths_.name = QFile::exists(file) ? CurrentAssociationFile(paths_.startDir).read().name
                                          : QString::fromLatin1(CurrentAssociationFile::kDefaultName);
    }
    if (const auto problem = associationNameProblem(paths_.name)) throw UsageError{*problem};
}

ProtocolLog& Context::log() {
    if (!log_) log_ = std::make_unique<ProtocolLog>(paths_.associationDir(), *clock_);
    return *log_;
}

storage::Database& Context::db() {
    if (!db_) {
        auto db = storage::Database::open(paths_.databaseFile());
        storage::migrateSchema(*db);
        db_ = std::move(db);
    }
    return *db_;
}

static void writeLine(std::FILE* f, const QString& line) {
    const QByteArray b = (line + u'\n').toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), f);
    std::fflush(f);
}

void Context::out(const QString& line) { writeLine(stdout, line); }
void Context::err(const QString& line) { writeLine(stderr, line); }

void Context::printJson(const QJsonValue& value) {
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    out(QString::fromUtf8(doc.toJson(QJsonDocument::Indented)).trimmed());
}

ArgParser::ArgParser(const QStringList& args, const QStringList& valueOptions, const QStringList& flags) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (!a.startsWith(QStringLiteral("--"))) {
            positional_ << a;
            continue;
        }
        const QString name = a.mid(2);
        if (flags.contains(name)) {
            flags_ << name;
        } else if (valueOptions.contains(name)) {
            if (i + 1 >= args.size()) throw UsageError{QStringLiteral("Zur Option %1 fehlt der Wert.").arg(a)};
            values_.insert(name, args.at(++i));
        } else {
            throw UsageError{QStringLiteral("Unbekannte Option: ") + a};
        }
    }
}

QString ArgParser::value(const QString& name, const QString& fallback) const { return values_.value(name, fallback); }
bool ArgParser::has(const QString& name) const { return flags_.contains(name) || values_.contains(name); }

static QString usageText() {
    QString text = QStringLiteral(
        "Aufruf: plvx-cli [--root VERZEICHNIS] [--verein NAME] [--today TT.MM.JJJJ] [--yes|--no] [--json] BEFEHL …\n"
        "Befehle:\n");
    for (const Command& c : commands()) text += QStringLiteral("  ") + c.words.join(u' ') + u' ' + c.usage + u'\n';
    return text;
}

// Takes the global options out of the arguments; the rest is the command with its arguments.
// False when the help was asked for. Throws UsageError.
static bool parseGlobalOptions(const QStringList& arguments, GlobalOptions& options, QStringList& rest) {
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        auto needValue = [&]() -> QString {
            if (i + 1 >= arguments.size()) throw UsageError{QStringLiteral("Zur Option %1 fehlt der Wert.").arg(a)};
            return arguments.at(++i);
        };
        if (a == QLatin1String("--root")) options.root = needValue();
        else if (a == QLatin1String("--verein")) options.verein = needValue();
        else if (a == QLatin1String("--today")) options.today = needValue();
        else if (a == QLatin1String("--yes")) options.answer = ConsoleInteraction::Answer::Yes;
        else if (a == QLatin1String("--no")) options.answer = ConsoleInteraction::Answer::No;
        else if (a == QLatin1String("--json")) options.json = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h")) return false;
        else rest << a;
    }
    return true;
}

// The longest run of leading words that names a command.
static const Command* findCommand(const QStringList& rest) {
    const Command* chosen = nullptr;
    for (const Command& c : commands()) {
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

int run(const QStringList& arguments) {
    GlobalOptions options;
    QStringList rest;
    try {
        if (!parseGlobalOptions(arguments, options, rest)) {
            writeLine(stdout, usageText());
            return kOk;
        }
        const Command* chosen = findCommand(rest);
        if (!chosen) {
            writeLine(stderr, (rest.isEmpty() ? QStringLiteral("Kein Befehl angegeben.\n")
                                              : QStringLiteral("Unbekannter Befehl: ") + rest.join(u' ') + u'\n') +
                                  usageText());
            return kUsage;
        }
        Context ctx(options);
        return chosen->run(ctx, rest.mid(chosen->words.size()));
    } catch (const UsageError& e) {
        writeLine(stderr, e.message);
        return kUsage;
    } catch (const storage::StorageError& e) {
        writeLine(stderr, QStringLiteral("Fehler: ") + QString::fromStdString(e.what()));
        return kFailed;
    } catch (const FileError& e) {
        writeLine(stderr, QStringLiteral("Fehler: ") + e.message());
        return kFailed;
    }
}

}  // namespace plvx::cli
