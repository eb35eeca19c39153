/*
 * The note files are placed from AssociationPaths: the local note in the association folder, the
 * global memo and session time file in the start directory. Reading and writing go straight to the
 * shared file helpers.
 */
#include "app/memo_files.h"

#include "common/protocol_log.h"

#include <QDir>
#include <QFileInfo>

namespace plvx::app {

QString localMemoFile(const AssociationPaths& paths) {
    return QDir(paths.associationDir()).filePath(QStringLiteral("Notiz.html"));
}

QString globalMemoFile(const AssociationPaths& paths) { return QDir(paths.startDir).filePath(QStringLiteral("Memo.txt")); }

QString sessionTimeFile(const AssociationPaths& paths) { return SessionTimeFile(paths.startDir).filePath(); }

void ensureMemoFiles(const AssociationPaths& paths, const ProtocolLog& log) {
    // Called only so that the list file is created when missing; the names are not used.
    AssociationListFile(paths.startDir).read();
    for (const QString& file : {localMemoFile(paths), globalMemoFile(paths)})
        if (!QFileInfo::exists(file)) rewriteTextFile(file, QString());
    SessionTimeFile(paths.startDir).ensureExists();
    log.ensureExists();
}

QString readMemo(const QString& path) { return readFileText(path); }

void writeMemo(const QString& path, const QString& text) { rewriteTextFile(path, text); }

}  // namespace plvx::app
