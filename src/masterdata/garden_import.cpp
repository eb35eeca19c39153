/*
 * Feeds a garden spreadsheet to the shared importRecords. The columns are GBez plus the garden
 * dialog's text fields, display mode is checked through a callback, and each row is parsed by
 * gardenFromTexts and stored by createGarden under the dialog's rules.
 */
#include "masterdata/garden_import.h"

#include "masterdata/gardens.h"

namespace plvx::masterdata {

namespace {

const QString kNumberColumn = QStringLiteral("GBez");

}  // namespace

ImportResult importGardens(AppContext& app, const QByteArray& content) {
    const ImportColumns columns{QStringList{kNumberColumn} + gardenTextFields(),
                                {kNumberColumn, QStringLiteral("Kolonie"), QStringLiteral("Flaeche")},
                                QStringLiteral("GARTEN")};
    return importRecords(
        app, content, columns, [&app] { return gardenDisplayMode(app.db); },
        [](AppContext& rowApp, const QMap<QString, QString>& cells) {
            const auto garden = gardenFromTexts(cells, rowApp.ui);
            // A row counts only when it parses and createGarden returns a key; both report
            // refusals through the row's own ui.
            return garden && createGarden(rowApp, cells.value(kNumberColumn), *garden).has_value();
        });
}

}  // namespace plvx::masterdata
