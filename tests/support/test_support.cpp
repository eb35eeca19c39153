#include "test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {
// Tests that hold a lock on purpose would wait out the program's 5 s each time: a third of a
// second shows the same refusal. Set before any connection opens; command lines the tests start
// inherit it.
const bool shortBusyWait = [] {
    if (!qEnvironmentVariableIsSet("PLVX_BUSY_TIMEOUT_MS")) qputenv("PLVX_BUSY_TIMEOUT_MS", "300");
    return true;
}();
}  // namespace

namespace plvx::test {

TempStartDir::TempStartDir(const QString& association) : association_(association) {
    if (!dir_.isValid()) {
        ADD_FAILURE() << "cannot create a temporary directory: " << dir_.errorString().toStdString();
        return;
    }
    if (!association_.isEmpty() && !QDir(dir_.path()).mkpath(association_))
        ADD_FAILURE() << "cannot create the association folder " << association_.toStdString();
}

QString TempStartDir::associationDir() const { return QDir(dir_.path()).filePath(association_); }

QString TempStartDir::path(const QString& relative) const { return QDir(dir_.path()).filePath(relative); }

QString readTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList readTextLines(const QString& path) {
    QString text = readTextFile(path);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void writeTextFile(const QString& path, const QString& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    file.write(content.toUtf8());
}

}  // namespace plvx::test

#include "storage/association_database.h"
#include "storage/association_setup.h"
#include "support/server_engine.h"

namespace plvx::test {

namespace {

// On the server runs the association moves to a schema of its own on the test cluster, as
// `plvx-cli server move` does, and is used from there.
void moveToServerWhenAsked(const AssociationPaths& paths) {
    if (!onServerEngine()) return;
    const storage::ServerAddress address = freshServerSchema();
    auto file = storage::Database::open(paths.databaseFile());
    storage::moveAssociationToServer(*file, paths, address);
}

}  // namespace

TestAssociation::TestAssociation(QDate today, const QString& name)
    : clock(today), dir_(QString()), paths_{dir_.startDir(), name} {
    ui.answerYesNo(true);  // "Jahr … korrekt?"
    if (!storage::createAssociation(paths_, clock, ui)) {
        ADD_FAILURE() << "the test association could not be created";
        return;
    }
    ui.clearRecord();
    log_ = std::make_unique<ProtocolLog>(paths_.associationDir(), clock);
    moveToServerWhenAsked(paths_);
    db_ = storage::openAssociationDatabase(paths_);
}

void TestAssociation::reopen() {
    db_.reset();
    db_ = storage::openAssociationDatabase(paths_);
}

}  // namespace plvx::test

#include <QFileInfo>
#include <QProcess>

namespace plvx::test {

CliResult runCli(const QString& root, const QStringList& args) {
    QString program = qEnvironmentVariable("PLVX_CLI");
    // Run by hand without CTest's environment: the binary beside build/tests.
    if (program.isEmpty())
        program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/../plvx-cli");
    QProcess p;
    p.setProgram(program);
    p.setArguments(QStringList{QStringLiteral("--root"), root} + args);
    p.start();
    if (!p.waitForFinished(120000)) ADD_FAILURE() << "plvx-cli did not finish: " << args.join(u' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

CliResult runCliOn(const TestAssociation& association, const QString& today, const QStringList& args) {
    return runCli(association.paths().startDir,
                  QStringList{QStringLiteral("--verein"), association.paths().name, QStringLiteral("--today"), today} + args);
}

}  // namespace plvx::test
