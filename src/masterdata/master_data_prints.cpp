/*
 * Builds the report requests for the garden and colony lists through ListStandardDruck. Shows one
 * person's master sheet by marking that person in PERSON.RNr for the length of the show.
 */
#include "masterdata/master_data_prints.h"

#include "common/interaction.h"
#include "output/standard_list_print.h"
#include "storage/database.h"
#include "storage/transaction.h"

namespace plvx::masterdata {

namespace {

// Each mark is committed in its own transaction, so the print that reads the marks sees it, and
// the reset holds independently of what `show` did.
void markForSheet(storage::Database& db, int pnr, int mark) {
    storage::Transaction tx(db);
    db.exec(QStringLiteral("UPDATE PERSON SET RNr = ? WHERE PNr = ?"), {mark, pnr});
    tx.commit();
}

}  // namespace

reports::ReportRequest gardenListReport(AppContext& app, GardenList which) {
    output::ListStandardDruck print(app);
    if (which == GardenList::Freie)
        return print.gaerten(QStringLiteral("Freie Gärten"), {QStringLiteral("COALESCE(Paechter, 0) = 0"), {}});
    return print.gaerten(QStringLiteral("Gärten"), {});
}

reports::ReportRequest colonyGardensReport(AppContext& app, int kolonieNr) {
    // Without a KOLONIE row the name comes back empty, and the heading reads "Gärten der Kolonie
    // 3()" for colony 3.
    const QString name =
        app.db.scalar(QStringLiteral("SELECT Text FROM KOLONIE WHERE KolonieNr = ?"), {kolonieNr}).toString();
    output::ListStandardDruck print(app);
    return print.gaerten(QStringLiteral("Gärten der Kolonie %1(%2)").arg(kolonieNr).arg(name),
                         {QStringLiteral("Kolonie = ?"), {kolonieNr}});
}

reports::ReportRequest colonyOverviewReport(AppContext& app) {
    return output::ListStandardDruck(app).kolonien(QStringLiteral("Übersicht Kolonien"));
}

bool showMasterSheet(AppContext& app, int pnr, const ShowReport& show) {
    // An invalid scalar means the select found no row.
    if (!app.db.scalar(QStringLiteral("SELECT 1 FROM PERSON WHERE PNr = ?"), {pnr}).isValid()) {
        app.ui.error(QStringLiteral("Datensatz nicht gefunden."));
        return false;
    }
    markForSheet(app.db, pnr, 1);
    try {
        show(output::ListStandardDruck(app).stammblaetter());
    } catch (...) {
        markForSheet(app.db, pnr, 0);
        throw;
    }
    markForSheet(app.db, pnr, 0);
    return true;
}

}  // namespace plvx::masterdata
