#include "masterdata/garden_import.h"

#include "common/scripted_interaction.h"
#include "masterdata/gardens.h"
#include "masterdata/write_step.h"
#include "storage/program_status.h"

namespace plvx::masterdata {

namespace {

const QString kNumberColumn = QStringLiteral("GBez");

}  // namespace

ImportResult importGardens(AppContext& app, const QByteArray& content) {
    ImportResult result;
    const std::vector<CsvRecord> records = parseSemicolonText(decodeSpreadsheetText(content, &result.encoding));
    if (records.empty()) {
        result.problems.push_back({1, QStringLiteral("Die Datei enthält keine Kopfzeile.")});
        return result;
    }

    const CsvRecord& header = records.front();
    const QStringList known = QStringList{kNumberColumn} + gardenTextFields();
    QStringList columns;
    for (const QString& raw : header.fields) {
        const QString name = raw.trimmed();
        QString canonical;
        for (const QString& k : known)
            if (k.compare(name, Qt::CaseInsensitive) == 0) canonical = k;
        if (canonical.isEmpty()) {
            result.problems.push_back(
                {header.line, QStringLiteral("Die Spalte '%1' kann nicht eingelesen werden. Möglich sind: %2.")
                                  .arg(name, known.join(QStringLiteral(", ")))});
        } else if (columns.contains(canonical)) {
            result.problems.push_back(
                {header.line, QStringLiteral("Die Spalte '%1' steht zweimal in der Kopfzeile.").arg(canonical)});
        }
        columns << canonical;
    }
    for (const QString& required : {kNumberColumn, QStringLiteral("Kolonie"), QStringLiteral("Flaeche")})
        if (!columns.contains(required))
            result.problems.push_back(
                {header.line, QStringLiteral("Die Spalte '%1' fehlt in der Kopfzeile.").arg(required)});
    if (!result.problems.empty()) return result;
    if (gardenDisplayMode(app.db)) {
        result.problems.push_back({header.line, storage::displayModeText().trimmed()});
        return result;
    }

    WriteStep all(app.db);
    int imported = 0;
    for (size_t i = 1; i < records.size(); ++i) {
        const CsvRecord& record = records[i];
        if (record.fields.size() > columns.size()) {
            result.problems.push_back({record.line, QStringLiteral("Die Zeile hat %1 Spalten, die Kopfzeile nur %2.")
                                                        .arg(record.fields.size())
                                                        .arg(columns.size())});
            continue;
        }
        QMap<QString, QString> cells;
        for (qsizetype c = 0; c < record.fields.size(); ++c) cells.insert(columns.at(c), record.fields.at(c));

        // The garden rules speak through the interaction; their texts become the row's message.
        ScriptedInteraction recorder;
        AppContext rowApp{app.db, recorder, app.log, app.clock, app.paths};
        const auto garden = gardenFromTexts(cells, recorder);
        if (garden && createGarden(rowApp, cells.value(kNumberColumn), *garden)) {
            ++imported;
            continue;
        }
        QStringList messages;
        for (const auto& shown : recorder.shown()) messages << shown.text.simplified();
        if (messages.isEmpty()) messages << QStringLiteral("Die Zeile konnte nicht eingelesen werden.");
        result.problems.push_back({record.line, messages.join(QStringLiteral(" "))});
    }
    if (!result.problems.empty()) return result;  // `all` rolls back
    all.done();
    result.imported = imported;
    return result;
}

}  // namespace plvx::masterdata
