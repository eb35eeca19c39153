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
// The lines of a text file without their line ends; a final line end gives no empty last line.
QStringList readTextLines(const QString& path);
// Writes UTF-8 text, replacing the file; fails the test when it cannot.
void writeTextFile(const QString& path, const QString& content);

}  // namespace plvx::test
