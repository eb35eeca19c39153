#pragma once
// The text files of the installation and of an association: the protocol log, the session
// time file, the current-association file and the association list. All UTF-8.
// A file that cannot be read or written is never passed over in silence: FileError reaches the
// caller, which decides how to go on.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace plvx {

class Clock;
class Interaction;

// A text file could not be created, read or written. what() is the German message (UTF-8);
// detail() the system's reason, for the log of whoever investigates.
class FileError : public std::runtime_error {
public:
    FileError(const QString& message, const QString& path, const QString& detail = QString());
    QString message() const { return message_; }
    QString path() const { return path_; }
    QString detail() const { return detail_; }

private:
    QString message_;
    QString path_;
    QString detail_;
};

// Appends `text` as one line to folder/fileName, creating the file first when it is missing.
void appendLine(const QString& text, const QString& folder, const QString& fileName);

// The whole text of a file (UTF-8).
QString readFileText(const QString& path);
// Replaces a file's text; written aside and renamed, so a failed write leaves the old file.
void rewriteTextFile(const QString& path, const QString& content);

// "Protokol.log" in the association directory: one line per entry,
// "dd.MM.yyyy hh:mm:ss" TAB key TAB text, or without the key for a one-part entry.
class ProtocolLog {
public:
    static constexpr const char* kFileName = "Protokol.log";

    ProtocolLog(QString associationDir, const Clock& clock);

    QString filePath() const;
    // Creates the file empty when it is missing.
    void ensureExists() const;

    void entry(const QString& key, const QString& text) const;
    void entry(const QString& text) const;

private:
    void append(const QString& line) const;

    QString dir_;
    const Clock& clock_;
};

// Information box, then a one-part protocol entry with the same text.
void informationWithProtocol(Interaction& ui, const ProtocolLog& log, const QString& text);

// "Zeit.csv" in the start directory: one line per session of the program.
class SessionTimeFile {
public:
    static constexpr const char* kFileName = "Zeit.csv";
    static constexpr const char* kHeader = "Verein; Datum; Start; Ende; Zeit";

    explicit SessionTimeFile(QString startDir);

    QString filePath() const;
    // Creates the file with the header line when it is missing.
    void ensureExists() const;

    // "association;dd.MM.yyyy;hh:mm;hh:mm:ss;hh:mm:ss": session start (date; time), end = now,
    // duration. The duration counts whole hours on past 24 and never goes below zero.
    void appendSession(const QString& association, const QDateTime& sessionStart, const Clock& clock) const;

private:
    QString startDir_;
};

// "Verein.csv" in the start directory: line 1 the start directory when it was written (kept, not
// used), line 2 the folder name of the current association.
struct CurrentAssociation {
    QString startDirLine;
    QString name;
};

class CurrentAssociationFile {
public:
    static constexpr const char* kFileName = "Verein.csv";
    static constexpr const char* kDefaultFirstLine = "plv-dienst";
    static constexpr const char* kDefaultName = "Verein";

    explicit CurrentAssociationFile(QString startDir);

    QString filePath() const;
    // Creates the file with "plv-dienst" and "Verein" when it is missing, then reads it.
    // Throws FileError when line 2 holds no usable folder name.
    CurrentAssociation read() const;
    // Rewrites the file with the start directory and `name`. A name that cannot be an association
    // folder (associationNameProblem) is refused with std::invalid_argument carrying the reason.
    void write(const QString& name) const;

private:
    QString startDir_;
};

// "Vereine.csv" in the start directory: one association folder name per line.
class AssociationListFile {
public:
    static constexpr const char* kFileName = "Vereine.csv";

    explicit AssociationListFile(QString startDir);

    QString filePath() const;
    // Creates the file empty when it is missing. Empty lines are skipped.
    QStringList read() const;
    // Appends `name` unless it is listed already.
    void add(const QString& name) const;

private:
    QString startDir_;
};

}  // namespace plvx
