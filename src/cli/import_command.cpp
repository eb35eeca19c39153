/*
 * Runs an import command: it checks that one file is named, reads the whole file and hands its
 * bytes to the importer it was given. It then reports the ImportResult in one of three forms: as
 * JSON, as a count line, or as a refusal followed by one line per bad row. The exit code follows
 * result.ok() in every form, so a JSON run with problems still ends with kFailed.
 */
#include "cli/import_command.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace plvx::cli {

int runImportCommand(Context& ctx, const QStringList& args, const QString& kind, const QString& counted,
                     const Importer& import) {
    ArgParser parser(args, {});
    if (parser.positional().size() != 1)
        throw UsageError{QStringLiteral("Aufruf: plvx-cli import %1 DATEI.csv").arg(kind)};
    const QString path = parser.positional().front();
    QFile file(path);
    // An unreadable file is refused with Qt's error text, and the importer never runs.
    if (!file.open(QIODevice::ReadOnly)) {
        ctx.refuse(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
        return kFailed;
    }
    AppContext app = ctx.app();
    const masterdata::ImportResult result = import(app, file.readAll());
    // In JSON mode the problems appear in the document instead of as a refusal; the return below
    // still reports failure.
    if (ctx.options().json) {
        QJsonArray problems;
        for (const auto& p : result.problems) problems.append(QJsonObject{{"line", p.line}, {"message", p.message}});
        const QJsonObject o{{"imported", result.imported}, {"encoding", result.encoding}, {"problems", problems}};
        ctx.out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)).trimmed());
    } else if (result.ok()) {
        ctx.out(QStringLiteral("%1 %2 eingelesen (%3).").arg(result.imported).arg(counted, result.encoding));
    } else {
        // The refusal comes first, then each bad row on the error channel as "Zeile N: message".
        ctx.refuse(QStringLiteral("Die Datei wurde nicht eingelesen; nichts wurde geändert. Fehlerhafte Zeilen:"));
        for (const auto& p : result.problems) ctx.err(QStringLiteral("Zeile %1: %2").arg(p.line).arg(p.message));
    }
    return result.ok() ? kOk : kFailed;
}

}  // namespace plvx::cli
