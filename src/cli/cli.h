#pragma once
// The command line: global options, the context every command works in, and the table of
// commands. Each subsystem adds its commands in a file of its own (commands_<area>.cpp)
// through a CommandRegistration.

#include "app/instance.h"
#include "cli/console_interaction.h"
#include "common/association_paths.h"
#include "common/clock.h"
#include "common/money.h"
#include "common/protocol_log.h"
#include "storage/app_context.h"
#include "storage/database.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <functional>
#include <optional>
#include <memory>

namespace plvx::cli {

// Exit codes: 0 success, 1 refused or failed (German message on stderr), 2 usage error.
enum Exit { kOk = 0, kFailed = 1, kUsage = 2 };

struct GlobalOptions {
    QString root;     // --root DIR
    std::optional<QString> verein;  // --verein NAME
    QString today;    // --today DD.MM.YYYY
    QString now;      // --now "DD.MM.YYYY HH:MM:SS"
    ConsoleInteraction::Answer answer = ConsoleInteraction::Answer::None;  // --yes / --no
    bool json = false;
};

// Raised by a command for a usage error (exit code 2).
struct UsageError {
    QString message;
};

class Context {
public:
    explicit Context(GlobalOptions options);

    const GlobalOptions& options() const { return options_; }
    const Clock& clock() const { return *clock_; }
    ConsoleInteraction& ui() { return ui_; }
    // Start directory and association: --root / --verein, else the working directory and
    // the current association of "Verein.csv".
    const AssociationPaths& paths() const { return paths_; }
    ProtocolLog& log();

    // Opens the association's database (once); throws storage::StorageError when it is
    // missing, damaged or held by another program.
    storage::Database& db();
    // Holds the association for this command, as the desktop does for its session: waits a few
    // seconds for another PLVX program, then throws storage::StorageError (busy).
    void lockAssociation();

    // Everything an operation of the program needs, over this association's database.
    AppContext app() { return AppContext{db(), ui_, log(), *clock_, paths_}; }

    void out(const QString& line);  // stdout
    void err(const QString& line);  // stderr
    // A refusal or failure: "Fehler: " + line on stderr (the command then exits with 1; lines
    // that explain it further follow through err()).
    void refuse(const QString& line);
    // The answer of --json: an object, indented, on stdout.
    void printJson(const QJsonValue& value);
    // The --json answer of every list, one shape for all: {"rows": [...], "count": N}, with
    // the fields of `extra` beside them (what the list was made of, e.g. the selection).
    void printRows(const QJsonArray& rows, const QJsonObject& extra = {});

private:
    GlobalOptions options_;
    std::unique_ptr<Clock> clock_;
    ConsoleInteraction ui_;
    AssociationPaths paths_;
    std::unique_ptr<ProtocolLog> log_;
    std::unique_ptr<app::AssociationLock> lock_;
    std::unique_ptr<storage::Database> db_;
};

// The run protocol as one command wrote it. Made before the command's run, print() shows the
// lines written since, once: on stdout after success, on stderr after a failure, leaving out a
// line the user was just shown as an error. Lines of earlier runs never come back.
class CommandProtocol {
public:
    explicit CommandProtocol(Context& ctx);
    void print(bool succeeded);

private:
    Context& ctx_;
    int before_ = 0;
};

// A command and its help. `plvx-cli --help` lists every command with its usage and summary;
// `plvx-cli help WORDS` adds the details and the example.
struct Command {
    QStringList words;  // e.g. {"next-number"} or {"garden", "add"}
    QString usage;      // every argument and option after the words, spelt out (no "…")
    std::function<int(Context&, const QStringList& args)> run;
    QString summary{};  // one line: what the command does
    QString example{};  // one complete call, without "plvx-cli"
    QString details{};  // the arguments explained, one per line (optional)
};

// The help of one command: usage, summary, details and example.
QString commandHelp(const Command& command);

std::vector<Command>& commands();

struct CommandRegistration {
    explicit CommandRegistration(Command c) { commands().push_back(std::move(c)); }
};

// Parses the arguments after the command words: "--name value" pairs and flags.
// Throws UsageError for an option the command does not know.
class ArgParser {
public:
    ArgParser(const QStringList& args, const QStringList& valueOptions, const QStringList& flags = {});
    QString value(const QString& name, const QString& fallback = QString()) const;
    bool has(const QString& name) const;
    const QStringList& positional() const { return positional_; }

private:
    QMap<QString, QString> values_;
    QStringList flags_;
    QStringList positional_;
};

// The value of option `name` as a number, typed with a decimal comma ("110,4") or point;
// nothing when the option is not given. Throws UsageError naming the option for anything else.
std::optional<double> numberOption(const ArgParser& parser, const QString& name);

// A positive whole number given as an argument (a person, an account, a line); a UsageError with
// `usage` for anything else.
int positiveNumber(const QString& text, const QString& usage);

// A number in text output as a German reads it: decimal comma, thousands points, up to four
// decimals without trailing zeros ("1.234,5", "110,4", "0").
QString germanNumber(double value);

// The order words of the person lists (`person list`, `list`), by index: name, kolonie, plz,
// garten, mitgliedsnummer; the index of `--order WORD` (name when not given). A word not among
// them is a UsageError naming `usage`.
const QStringList& orderWords();
int orderIndex(const ArgParser& parser, const QString& usage);

int run(const QStringList& arguments);

// An amount in JSON output, the same in every command: a decimal point, two decimals, up to four
// where the amount holds parts of a cent (unit prices): "1234.56", "-5.00", "0.4167".
QString jsonMoney(Money m);

// Commands that draw pages (PDF files) need fonts and so a QGuiApplication, which main() makes
// instead of a QCoreApplication when the arguments name such a command.
void markDrawsPages(const QStringList& words);
bool drawsPages(const QStringList& arguments);

}  // namespace plvx::cli
