#pragma once
// The notes of the main window's memo tabs and the files behind them: "Lokal" (the association's
// notes, rich text kept as HTML in Notiz.html), "Global" (Memo.txt in the start directory) and
// "Zeit" (the session time file).

#include "common/association_paths.h"

#include <QString>

namespace plvx {
class ProtocolLog;
}

namespace plvx::app {

// The association's own notes. The old program kept them as RTF; Qt writes HTML, which keeps
// the same formatting.
QString localMemoFile(const AssociationPaths& paths);
// Notes for every association of the installation.
QString globalMemoFile(const AssociationPaths& paths);
QString sessionTimeFile(const AssociationPaths& paths);

// Creates every file the main window shows or writes when it is missing: the association list,
// "Notiz.html", "Zeit.csv" (with its header line), "Memo.txt" and the protocol log.
// Throws FileError.
void ensureMemoFiles(const AssociationPaths& paths, const ProtocolLog& log);

// The file's text (UTF-8). Throws FileError.
QString readMemo(const QString& path);
// Replaces the file's text; a failed write leaves the old file. Throws FileError.
void writeMemo(const QString& path, const QString& text);

}  // namespace plvx::app
