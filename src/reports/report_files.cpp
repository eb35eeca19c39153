/*
 * Installs the layouts built into the program's resources into the report folder without
 * overwriting local edits. A manifest beside the reports records, for each file name, the SHA-256
 * hex fingerprint last installed. ensureReportFiles compares each file on disk with the shipped
 * bytes and with that fingerprint to decide whether to write it. It rewrites the manifest only
 * when an entry changed.
 */
#include "reports/report_files.h"

#include "common/protocol_log.h"
#include "common/safe_output.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>

// Q_INIT_RESOURCE must be used outside any namespace. It is called before each lookup under
// ":/reports" so that the resource is registered even in a static build.
static void initReportResources() { Q_INIT_RESOURCE(reports); }

namespace plvx::reports {

static const char* kResourceDir = ":/reports";

QStringList shippedReportFiles() {
    initReportResources();
    QStringList shipped;
    for (const QString& name : reportFileNames())
        if (QFile::exists(QString::fromLatin1(kResourceDir) + u'/' + name)) shipped << name;
    return shipped;
}

namespace {

// What we installed last, per file: a file still carrying that fingerprint was not edited by
// anybody and may follow the program's newer layout; an edited one is left alone.
const char* kManifest = "Berichte.sha256";

QByteArray fingerprint(const QByteArray& content) {
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

// Each line is "<hex>  <name>" with two spaces. gap > 0 skips empty lines and lines without a
// fingerprint. A missing manifest yields an empty map, so no existing file counts as installed by
// the program.
QMap<QString, QByteArray> readManifest(const QString& dir) {
    QMap<QString, QByteArray> m;
    QFile f(QDir(dir).filePath(QString::fromLatin1(kManifest)));
    if (!f.open(QIODevice::ReadOnly)) return m;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype gap = line.indexOf("  ");
        if (gap > 0) m.insert(QString::fromUtf8(line.mid(gap + 2)).trimmed(), line.left(gap));
    }
    return m;
}

void writeFile(const QString& target, const QByteArray& content) {
    if (const auto problem = writeFileSafely(target, content))
        throw FileError(QStringLiteral("Die Berichtsdatei %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(target)),
                        target, *problem);
}

}  // namespace

// The four cases: a missing file is written. A file equal to the shipped bytes is only recorded. A
// differing file whose fingerprint matches the manifest is an untouched older install and is
// replaced. Any other differing file is kept.
void ensureReportFiles(const QString& startDir) {
    const QString dir = QDir(startDir).filePath(QStringLiteral("Bin/Reports"));
    if (!QDir().mkpath(dir))
        throw FileError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(dir)), dir);
    const QMap<QString, QByteArray> installed = readManifest(dir);
    QMap<QString, QByteArray> manifest = installed;
    for (const QString& name : shippedReportFiles()) {
        QFile source(QString::fromLatin1(kResourceDir) + u'/' + name);
        if (!source.open(QIODevice::ReadOnly))
            throw FileError(QStringLiteral("Die Berichtsdatei %1 fehlt im Programm.").arg(name), name);
        const QByteArray shipped = source.readAll();
        const QString target = QDir(dir).filePath(name);
        QFile current(target);
        if (current.open(QIODevice::ReadOnly)) {
            const QByteArray have = fingerprint(current.readAll());
            current.close();
            if (have == fingerprint(shipped)) {
                manifest.insert(name, have);
                continue;
            }
            // Edited here, or of unknown origin: never overwritten.
            if (installed.value(name) != have) continue;
        }
        writeFile(target, shipped);
        manifest.insert(name, fingerprint(shipped));
    }
    QByteArray lines;
    for (auto it = manifest.begin(); it != manifest.end(); ++it) lines += it.value() + "  " + it.key().toUtf8() + '\n';
    // QMap keeps the lines sorted by name, and the file is left alone when no entry changed.
    if (manifest != installed) writeFile(QDir(dir).filePath(QString::fromLatin1(kManifest)), lines);
}

}  // namespace plvx::reports
