#pragma once
// The consumption print module (`TFAbVerbrauchDruck`): the reading list, the consumption and
// settlement overviews and the bills of one kind, through "RvP_Wasser.rav" or "RvP_Strom.rav".
// Each routine decides selection, order and parameters and gives back the request; the caller
// previews, prints or writes it. The selection of the reading list and of the bills is kept in
// the work fields WASSERZAEHLER.ResInt and WABRECHNUNG.RFNr (STROMZAEHLER, SABRECHNUNG), as the
// report reads them.

#include "consumption/meter_kind.h"
#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QList>
#include <functional>
#include <optional>

namespace plvx::consumption {

// Reports of the two layout files.
inline const QString kReadingListReport = QStringLiteral("RepAbleseliste");
inline const QString kConsumptionOverviewReport = QStringLiteral("RepVerbrliste");
inline const QString kSettlementOverviewReport = QStringLiteral("RepAbrliste");
inline const QString kBillReport = QStringLiteral("RepAbrechnung");
inline const QString kAdvanceBillReport = QStringLiteral("RepAbrechnungVoraus");

// ---------------------------------------------------------------- reading list
// "Datenauswahl" and "Sortierung" of the reading list dialog, by index.
enum class ReadingSelection { Gesamt = 0, Kolonie, Hauptzaehler };
enum class ReadingOrder { Zaehlernummer = 0, KolonieGarten, Garten, KolonieNameGarten };
const QStringList& readingSelectionCaptions();
const QStringList& readingOrderCaptions();

// Clears ResInt of every meter of the kind and numbers the chosen meters in the chosen order
// (`colony` counts for Kolonie, `mainMeter` (IHZNr) for Hauptzaehler). Returns how many
// meters are listed.
int numberReadingList(storage::Database& db, const KindInfo& kind, ReadingSelection selection, ReadingOrder order,
                      int colony = 0, int mainMeter = 0);

// What "Vorschau" and "Drucken" of the reading list dialog run: asks for the colony or the main
// meter through the choosers (nothing: none chosen), numbers the meters and gives the request.
// Nothing after the message shown through app.ui.
struct ReadingListChoosers {
    std::function<std::optional<int>()> colony;     // KolonieNr
    std::function<std::optional<int>()> mainMeter;  // IHZNr
};
std::optional<reports::ReportRequest> readingList(AppContext& app, const KindInfo& kind, ReadingSelection selection,
                                                  ReadingOrder order, const ReadingListChoosers& choose);

// The colonies (number and name) and the kind's main meters (IHZNr and designation) the
// choosers offer.
struct Choice {
    int key = 0;
    QString text;
};
QList<Choice> colonyChoices(storage::Database& db);
QList<Choice> mainMeterChoices(storage::Database& db, const KindInfo& kind);

// ---------------------------------------------------------------- overviews
// The years the overviews offer: the calendar year (consumption) or the billing year
// (settlements) and the four years before it, newest first.
QList<int> consumptionOverviewYears(AppContext& app);
QList<int> settlementOverviewYears(AppContext& app);

// Consumption of `year` against the year before; nothing after "2 Keine Vergleichsdaten
// vorhanden." when either year has no consumption rows.
std::optional<reports::ReportRequest> consumptionOverview(AppContext& app, const KindInfo& kind, int year);
// The settlements of `year`; nothing after "Keine Abrechnungsdaten vorhanden.".
std::optional<reports::ReportRequest> settlementOverview(AppContext& app, const KindInfo& kind, int year);

// ---------------------------------------------------------------- bills
// "Drucken" of the bill print dialog, by index.
enum class BillOrder { NameVorname = 0, KolonieGarten, Postleitzahl, Einzeldruck };
const QStringList& billOrderCaptions();

// A settlement the single print offers: RNr, the meter's designation and the line text.
struct BillCandidate {
    int rnr = 0;
    QString meter;
    QString text;
};

// The bill print's steps: the annual settlements of `year` (interim ones are printed from
// their dialog), RFNr cleared for every settlement of the kind and the chosen ones numbered.
// Every settlement of a person is numbered, each once, next to each other. For Einzeldruck
// `chooseSingle` gets the candidates in meter order and gives the RNr to print (nothing: none).
// Nothing after "Es sind keine Abrechnungsdaten vorhanden!" when the year has none.
std::optional<reports::ReportRequest> bills(AppContext& app, const KindInfo& kind, int year, BillOrder order,
                                            const std::function<std::optional<int>(const QList<BillCandidate>&)>& chooseSingle = {});

// The bills of the settlements marked with RFNr > 0, in that order (the settlement dialogs mark
// their one settlement and call this). `advanceForm`: the advance-payment form.
reports::ReportRequest billReport(AppContext& app, const KindInfo& kind, int year, bool advanceForm = false);

// Clears RFNr of every settlement of the kind (the window and the settlement dialogs on opening).
void clearBillMarks(storage::Database& db, const KindInfo& kind);
// Marks one settlement as the only one to print (RFNr 1, every other 0).
void markBill(storage::Database& db, const KindInfo& kind, int rnr);

}  // namespace plvx::consumption
