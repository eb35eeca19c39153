/*
 * Keeps the small UTF-8 text files of the installation and of an association: the protocol log,
 * the session time file, the current-association file and the association list. Each class builds
 * its path from a folder plus a fixed file name. It creates the file through createIfMissing when
 * needed, then either appends one line through appendToFile or replaces the whole text through
 * rewriteFile, which hands the bytes to writeFileSafely. Creating, reading, appending and
 * rewriting report failure as FileError, with a German message naming the path and the system's
 * reason as detail. Nothing is cached, and each call reopens the file.
 */
#include "common/protocol_log.h"

#include "common/association_paths.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/safe_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace plvx {

FileError::FileError(const QString& message, const QString& path, const QString& detail)
    : std::runtime_error(message.toStdString()), message_(message), path_(path), detail_(detail) {}

namespace {

[[noreturn]] void throwCannot(const QString& what, const QString& path, const QString& detail) {
    // Builds "Die Datei '<path>' kann nicht <what>." with native separators; the raw path and the
    // system detail travel separately in the exception.
    throw FileError(QStringLiteral("Die Datei '") + QDir::toNativeSeparators(path) + QStringLiteral("' kann nicht ") +
                        what + u'.',
                    path, detail);
}

// Creates the file with `initialContent` unless it exists.
void createIfMissing(const QString& path, const QString& initialContent = QString()) {
    // An existing path is left as it is. If another process creates the file between this check
    // and the open, NewOnly makes the open fail instead of truncating that file.
    if (QFileInfo::exists(path)) return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throwCannot(QStringLiteral("angelegt werden"), path, file.errorString());
    // An empty initialContent writes zero bytes, so the result is an empty file that has still
    // been flushed.
    const QByteArray bytes = initialContent.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throwCannot(QStringLiteral("angelegt werden"), path, file.errorString());
}

// A file edited by hand may lack its last line end; the next line must not run on from it.
bool needsLineBreakFirst(const QString& path) {
    QFile file(path);
    // If the file cannot be opened here, this returns false and leaves the error to the append
    // that follows. Example: a file ending in "x" seeks to its last byte, reads 'x' and returns
    // true.
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return false;
    char last = '\n';
    return file.seek(file.size() - 1) && file.getChar(&last) && last != '\n';
}

void appendToFile(const QString& path, const QString& line) {
    const bool lineBreakFirst = needsLineBreakFirst(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throwCannot(QStringLiteral("geschrieben werden"), path, file.errorString());
    // Every line written here ends in '\n', so only a file changed outside this code ever needs
    // the leading break.
    const QByteArray bytes = ((lineBreakFirst ? QStringLiteral("\n") : QString()) + line + u'\n').toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throwCannot(QStringLiteral("geschrieben werden"), path, file.errorString());
}

// The lines of a text file, without line ends (files from the old installations end in CR LF).
QStringList readLines(const QString& path) {
    // Example: "a\r\nb\r\n" splits into "a\r", "b\r", "" and becomes "a", "b". Only one trailing
    // empty element is dropped; blank lines inside the file stay.
    QStringList lines = readFileText(path).split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void rewriteFile(const QString& path, const QString& content) {
    // The German reason from writeFileSafely becomes the detail of the FileError.
    if (const auto problem = writeFileSafely(path, content.toUtf8()))
        throwCannot(QStringLiteral("geschrieben werden"), path, *problem);
}

// Pads to at least two digits but never cuts, so 125 hours stays "125".
QString twoDigits(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); }

}  // namespace

void appendLine(const QString& text, const QString& folder, const QString& fileName) {
    const QString path = QDir(folder).filePath(fileName);
    createIfMissing(path);
    appendToFile(path, text);
}

QString readFileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throwCannot(QStringLiteral("gelesen werden"), path, file.errorString());
    const QByteArray bytes = file.readAll();
    // A read can fail after a successful open; checking error() keeps a partial text from passing
    // as the whole file.
    if (file.error() != QFileDevice::NoError)
        throwCannot(QStringLiteral("gelesen werden"), path, file.errorString());
    return QString::fromUtf8(bytes);
}

void rewriteTextFile(const QString& path, const QString& content) { rewriteFile(path, content); }

// --- protocol log ---

ProtocolLog::ProtocolLog(QString associationDir, const Clock& clock) : dir_(std::move(associationDir)), clock_(clock) {}

QString ProtocolLog::filePath() const { return QDir(dir_).filePath(QString::fromLatin1(kFileName)); }

void ProtocolLog::ensureExists() const { createIfMissing(filePath()); }

void ProtocolLog::entry(const QString& key, const QString& text) const {
    // The timestamp comes from clock_ at each call, not from the time the log was built.
    append(dateTimeText(clock_) + u'\t' + key + u'\t' + text);
}

void ProtocolLog::entry(const QString& text) const { append(dateTimeText(clock_) + u'\t' + text); }

void ProtocolLog::append(const QString& line) const {
    ensureExists();
    appendToFile(filePath(), line);
    // Someone may clear the log from the editor meanwhile; the next entry finds it again.
    ensureExists();
}

void informationWithProtocol(Interaction& ui, const ProtocolLog& log, const QString& text) {
    ui.information(text);
    log.entry(text);
}

// --- session time file ---

SessionTimeFile::SessionTimeFile(QString startDir) : startDir_(std::move(startDir)) {}

QString SessionTimeFile::filePath() const { return QDir(startDir_).filePath(QString::fromLatin1(kFileName)); }

void SessionTimeFile::ensureExists() const { createIfMissing(filePath(), QString::fromLatin1(kHeader) + u'\n'); }

void SessionTimeFile::appendSession(const QString& association, const QDateTime& sessionStart,
                                    const Clock& clock) const {
    const QDateTime end = clock.now();
    // A clock earlier than sessionStart gives a negative count, which is clamped to zero. Example:
    // 90061 seconds gives 25, 1501 % 60 = 1 and 1, so "25:01:01".
    const qint64 seconds = std::max<qint64>(0, sessionStart.secsTo(end));
    const QString duration =
        twoDigits(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
    const QString line = association + u';' + formatDate(sessionStart.date()) + u';' +
                         sessionStart.time().toString(QStringLiteral("hh:mm")) + u';' +
                         end.time().toString(QStringLiteral("hh:mm:ss")) + u';' + duration;
    ensureExists();
    appendToFile(filePath(), line);
}

// --- current association ---

CurrentAssociationFile::CurrentAssociationFile(QString startDir) : startDir_(std::move(startDir)) {}

QString CurrentAssociationFile::filePath() const { return QDir(startDir_).filePath(QString::fromLatin1(kFileName)); }

CurrentAssociation CurrentAssociationFile::read() const {
    const QString path = filePath();
    createIfMissing(path, QString::fromLatin1(kDefaultFirstLine) + u'\n' + QString::fromLatin1(kDefaultName) + u'\n');
    const QStringList lines = readLines(path);
    CurrentAssociation result;
    if (!lines.isEmpty()) result.startDirLine = lines.at(0);
    if (lines.size() > 1) result.name = lines.at(1).trimmed();
    if (associationNameProblem(result.name))
        throw FileError(QStringLiteral("Die Datei '") + QDir::toNativeSeparators(path) +
                            QStringLiteral("' nennt in Zeile 2 keinen gültigen Vereinsordner."),
                        path);
    return result;
}

void CurrentAssociationFile::write(const QString& name) const {
    if (const auto problem = associationNameProblem(name)) throw std::invalid_argument(problem->toStdString());
    rewriteFile(filePath(), startDir_ + u'\n' + name + u'\n');
}

// --- association list ---

AssociationListFile::AssociationListFile(QString startDir) : startDir_(std::move(startDir)) {}

QString AssociationListFile::filePath() const { return QDir(startDir_).filePath(QString::fromLatin1(kFileName)); }

QStringList AssociationListFile::read() const {
    createIfMissing(filePath());
    QStringList names;
    for (const QString& line : readLines(filePath()))
        if (!line.trimmed().isEmpty()) names.append(line.trimmed());
    return names;
}

void AssociationListFile::add(const QString& name) const {
    // read() also creates a missing file before the append. The check is an exact match on trimmed
    // names.
    if (read().contains(name.trimmed())) return;
    appendToFile(filePath(), name.trimmed());
}

}  // namespace plvx
