#pragma once
// The checks some commands of the main window run before they open their dialog. Each says
// why not through the Interaction and writes nothing.

#include <functional>

namespace plvx {
class Interaction;
namespace storage {
class Database;
}
}  // namespace plvx

namespace plvx::app {

// "Mitglieder": members need gardens ("Bitte erst die Gärten und Kolonien eingeben").
bool gardensExist(storage::Database& db, Interaction& ui);

// "Vorschau": persons and gardens must exist ("Es liegen noch keine Daten vor!"); with the
// invoices of the billing year created but not closed the preview opens after a hint.
bool previewDataExist(storage::Database& db, Interaction& ui);

// "Zahlung Jahresrechnung", "Belege", "EB-Werte": the bookkeeping form of the open year must be
// confirmed. If it is not: "Bitte erst Buchhaltungsform festlegen!", then the closing-control
// dialog (`openClosingControl`, modal), then the form is tested again.
bool closingFormConfirmed(storage::Database& db, Interaction& ui, const std::function<void()>& openClosingControl);

}  // namespace plvx::app
