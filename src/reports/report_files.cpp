#include "reports/report_files.h"

#include "common/protocol_log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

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

void ensureReportFiles(const QString& startDir) {
    const QString dir = QDir(startDir).filePath(QStringLiteral("Bin/Reports"));
    if (!QDir().mkpath(dir))
        throw FileError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(dir)), dir);
    for (const QString& name : shippedReportFiles()) {
        const QString target = QDir(dir).filePath(name);
        if (QFile::exists(target)) continue;
        QFile source(QString::fromLatin1(kResourceDir) + u'/' + name);
        QSaveFile out(target);
        if (!source.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(source.readAll()) < 0 ||
            !out.commit())
            throw FileError(QStringLiteral("Die Berichtsdatei %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(target)),
                            target, out.errorString());
    }
}

}  // namespace plvx::reports
