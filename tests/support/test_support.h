#pragma once
// Helpers shared by the test executables.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

// Lets GoogleTest print QStrings readably in failure messages.
void PrintTo(const QString& text, std::ostream* os);

namespace plvx::test {

// A fresh start directory for one test, removed afterwards, with one association folder in it.
class TempStartDir {
public:
    explicit TempStartDir(const QString& association = QStringLiteral("Verein"));

    QString startDir() const { return dir_.path(); }
    QString association() const { return association_; }
    // start directory / association, created.
    QString associationDir() const;
    // A path below the start directory.
    QString path(const QString& relative) const;

private:
    QTemporaryDir dir_;
    QString association_;
};

// The whole file as UTF-8 text; fails the test (and gives an empty text) when it cannot be read.
QString readTextFile(const QString& path);
// The file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString& path);
// The lines of a text file without their line ends; a final line end gives no empty last line.
QStringList readTextLines(const QString& path);
// Writes UTF-8 text, replacing the file; fails the test when it cannot.
void writeTextFile(const QString& path, const QString& content);

}  // namespace plvx::test

#include "common/clock.h"
#include "common/money.h"
#include "common/protocol_log.h"
#include "common/scripted_interaction.h"
#include "storage/app_context.h"
#include "storage/database.h"

#include <gtest/gtest.h>
#include <memory>

namespace plvx {
// Readable failures: amounts as the user reads them, shown texts with their kind.
inline void PrintTo(const Money& m, std::ostream* os) { *os << m.toPlain().toStdString(); }
inline void PrintTo(const ScriptedInteraction::Shown& s, std::ostream* os) {
    *os << s.kind.toStdString() << ": \"" << s.text.toStdString() << '"';
}
}  // namespace plvx

namespace plvx::test {

// "119,00" → Money; fails the test for a text that is no amount.
inline Money eur(const char* text) {
    const auto m = Money::parse(QString::fromUtf8(text));
    EXPECT_TRUE(m.has_value()) << text;
    return m.value_or(Money());
}

// A new association in a temporary start directory, created and initialised exactly as
// `plvx-cli init` does it (shipped chart of accounts, first-start initialisation for the
// clock's year), with a scripted user and a fixed clock. Tests queue answers on `ui` and
// read the shown texts from it.
// Sets an environment variable for the scope; the value before comes back at its end, also when
// an assertion leaves the test early.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), before_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_) qputenv(name_, before_);
        else qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray before_;
};

class TestAssociation {
public:
    explicit TestAssociation(QDate today = QDate(2026, 3, 1), const QString& name = QStringLiteral("Verein"));

    storage::Database& db() { return *db_; }
    ScriptedInteraction ui;
    FixedClock clock;
    AssociationPaths paths() const { return paths_; }
    const ProtocolLog& log() const { return *log_; }
    AppContext app() { return AppContext{*db_, ui, *log_, clock, paths_}; }
    // Closes and reopens the database (to see what was committed).
    void reopen();

private:
    TempStartDir dir_;
    AssociationPaths paths_;
    std::unique_ptr<ProtocolLog> log_;
    std::unique_ptr<storage::Database> db_;
};

}  // namespace plvx::test

namespace plvx::test {

// plvx-cli (the binary named by PLVX_CLI) run with `--root root` and `args`, as a user runs it.
struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};
CliResult runCli(const QString& root, const QStringList& args);
// plvx-cli on a test association (`--verein` its name), working with the date `today`.
CliResult runCliOn(const TestAssociation& association, const QString& today, const QStringList& args);

}  // namespace plvx::test
