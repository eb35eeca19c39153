#pragma once
// What the master-data windows print through the list print module: the garden lists of the
// garden dialog, the colony lists of the colony dialog and the master sheet of one person.

#include "storage/report_request.h"
#include "storage/app_context.h"

#include <functional>

namespace plvx::masterdata {

enum class GardenList {
    Alle,   // "Gärten"
    Freie,  // "Freie Gärten": the gardens nobody leases (GARTEN.Paechter false)
};
reports::ReportRequest gardenListReport(AppContext& app, GardenList which);

// The gardens of one colony, headed "Gärten der Kolonie " + number + "(" + name + ")".
reports::ReportRequest colonyGardensReport(AppContext& app, int kolonieNr);

// "Übersicht Kolonien": every colony with its steward, gardens and areas as last calculated.
reports::ReportRequest colonyOverviewReport(AppContext& app);

// The master sheet of one person ("Stammblatt"). The sheet prints the persons marked in
// PERSON.RNr; the member dialog cleared every mark when it opened, so the person is marked alone
// (committed), the request goes to `show`, and the mark is taken back (committed), also when
// `show` throws. False after "Datensatz nicht gefunden." when there is no such person.
using ShowReport = std::function<void(const reports::ReportRequest&)>;
bool showMasterSheet(AppContext& app, int pnr, const ShowReport& show);

}  // namespace plvx::masterdata
