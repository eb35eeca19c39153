#pragma once
// The standard lists (`TFListStandard`): what is printed (output), whom (selection) and in which
// order. Selection and order are not the report's business: every selected person gets a running
// number in the print-order column `PERSON.RNr`, and the person lists read the persons with
// RNr > 0 in RNr order. The column keeps the last list's numbers afterwards.

#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace plvx::lists {

// The items of the radio group "Ausgabe", by index.
enum class ListOutput {
    Adressen = 0,
    Telefon,
    EMail,
    Beitraege,
    Gesamtdaten,
    Stammblaetter,
    Hebeliste,
    HebelisteVersicherungen,
    HebelisteUmlagen,
    HebelisteIndividual,
    Serienbrief,         // mail-merge control file (address export)
    SerienbriefMandate,  // the same with the mandates of the billing year
};
// "Datenauswahl", by index; "Gesamt" is preselected.
enum class ListSelection { Gesamt = 0, Kolonie, Foerdermitglieder, Bewerber };
// "Sortierung nach", by index; "Name, Vorname" is preselected.
enum class ListOrder { NameVorname = 0, KolonieGarten, Postleitzahl, Gartennummer, Mitgliedsnummer };

// The captions of the three radio groups, in index order.
const QStringList& outputCaptions();
const QStringList& selectionCaptions();
const QStringList& orderCaptions();

// The output's word at the start of the list heading ("EMail Adressen" for the e-mail list).
QString outputHeading(ListOutput output);
// Items 10 and 11 write control files instead of printing.
inline bool writesControlFile(ListOutput o) { return o == ListOutput::Serienbrief || o == ListOutput::SerienbriefMandate; }

// What the dialog does on opening: stores 0 in KOLONIE.MNr wherever it is empty, in one transaction.
void openStandardLists(storage::Database& db);

// Algorithms steps 1 and 2: clears RNr of every person and numbers the selected persons in the
// chosen order. `colony` counts for ListSelection::Kolonie only. Returns how many persons are
// numbered.
int computePrintOrder(storage::Database& db, ListSelection selection, ListOrder order, int colony = 0);

// What both buttons run (steps 1 to 4): checks the choice, asks for the colony through
// `chooseColony` when the selection is "Kolonie" (nothing: cancelled or nothing chosen), numbers
// the persons and gives the report the output's print routine prepares. Nothing after the
// message shown through app.ui.
struct StandardListChoice {
    std::optional<ListOutput> output;
    ListSelection selection = ListSelection::Gesamt;
    ListOrder order = ListOrder::NameVorname;
};
std::optional<reports::ReportRequest> runStandardList(AppContext& app, const StandardListChoice& choice,
                                                      const std::function<std::optional<int>()>& chooseColony);

// Items 10 and 11 ("Steuerdatei Serienbrief", "… Mandate"): the same checks, selection and order,
// then the control file of the numbered persons (with the mandates of the billing year) into
// the file `chooseFile` gives (empty: cancelled, nothing written, no message). False when
// nothing was written.
[[nodiscard]] bool writeStandardControlFile(AppContext& app, const StandardListChoice& choice,
                                            const std::function<std::optional<int>()>& chooseColony,
                                            const std::function<QString()>& chooseFile);

// The colony numbers the colony choice offers (all of KOLONIE, in number order).
QList<int> colonyNumbers(storage::Database& db);

}  // namespace plvx::lists
