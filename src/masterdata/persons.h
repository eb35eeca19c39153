#pragma once
// Persons of the association: numbers, the selections of the member dialog with their counts,
// creating a person, the field checks of the address and status groups and saving a person.

#include "storage/app_context.h"
#include "storage/database.h"
#include "storage/record_stamp.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace plvx::masterdata {

// The next person number: the highest PNr + 1, counting deleted persons; 1 for an empty
// table; −1 when the table cannot be read.
int nextPersonNumber(storage::Database& db);

// The entries of the selection box, in its order.
enum class Selection {
    AllePersonen,
    Mitglieder,
    AktiveMitglieder,
    Foerdermitglieder,
    BeitragsfreieMitglieder,
    Partner,
    Bewerber,
};
const std::vector<Selection>& allSelections();
// "Alle Personen", "Mitglieder", …
QString selectionLabel(Selection s);
// The selection for its label or one of the short words of the command line ("alle",
// "mitglieder", "aktive", "foerdermitglieder", "beitragsfrei", "partner", "bewerber").
std::optional<Selection> selectionByName(const QString& name);
// The SQL condition over PERSON (booleans stored 0/1). Program text, never user input.
QString selectionCondition(Selection s);
// "Anzahl": the number of persons the selection shows.
int countPersons(storage::Database& db, Selection s);

struct PersonListEntry {
    int PNr = 0;
    QString Name;
    QString Vorname;
    QString Beitragsschluessel;
    bool Mitglied = false;
};
// The query of the person list (PNr, Name, Vorname, Beitragsschluessel, Mitglied) in the order
// chosen, equal keys by Name;Vorname in German order. Program text, no parameters.
// The orders of the person list, as the standard lists offer them. Persons without a garden
// (for the garden orders) or without a membership number come last, by name.
enum class PersonOrder { Name = 0, KolonieGarten, Postleitzahl, Gartennummer, Mitgliedsnummer };
QString personListQuery(Selection s, PersonOrder order = PersonOrder::Name);
// The person list of the member dialog.
std::vector<PersonListEntry> listPersons(storage::Database& db, Selection s, PersonOrder order = PersonOrder::Name);
// Incremental search by name: the first entry whose Name is at or after `typed` in German order,
// or −1 when there is none.
int searchByName(const std::vector<PersonListEntry>& list, const QString& typed);

// What the member dialog shows of a person: the PERSON fields, Eintrittsdatum of MITGLIED and
// MandatID, MandatDatum, IBAN, BIC and Bankname of the mandate of `year` (Bankname is the
// mandate's: the person's own is older data).
std::optional<storage::Row> memberDialogRecord(storage::Database& db, int pnr, int year);
// The PERSON row, or nothing. Only the named fields when `fields` is given (program text): a
// check that needs two flags does not read and convert all the others.
std::optional<storage::Row> loadPerson(storage::Database& db, int pnr, const QStringList& fields = {});
// The person as questions name it: "Name, Vorname" (empty for an unknown number).
QString personNameVorname(storage::Database& db, int pnr);

// The PERSON fields the member dialog and the import edit. The flags Mitglied, Partner, Kinder and
// Geloescht follow the relations and are not among them; neither are PNr and the work fields.
const QStringList& editablePersonFields();

// The member dialog's display mode: the annual invoices of the billing year exist and the year
// is not closed. Persons cannot be created or deleted then, nor their contribution status changed.
bool memberDialogDisplayMode(storage::Database& db);

// Opening the member dialog: commits what is open, sets RNr := 0 for every person and
// recomputes every garden's tenant flag.
void prepareMemberDialog(storage::Database& db);

// "Anlegen": a new person with the next number, address form "Herr" and status 'b'
// (new persons start as applicants). Returns the number, or nothing when refused:
// display mode (information), no number to be had ("Fehler in den Personendaten: Anlegen nicht
// möglich!"; no row is written).
std::optional<int> createPerson(AppContext& app);

// --- checks when a field is left (the message is shown, false keeps the focus) ----------
bool checkName(const QString& text, Interaction& ui);     // "Bitte Namen eingeben!"
bool checkVorname(const QString& text, Interaction& ui);  // "Bitte Vornamen eingeben!"
// Date check, then not after today: error "Bitte kein Datum in der Zukunft eingeben."
// ("Geburtsdatum", "Bew. Datum"). `text` is normalised in place.
bool checkPastDate(QString& text, Interaction& ui, const Clock& clock);
// "Eintritt am": empty gives the information "Bitte zuerst Eintrittsdatum erfassen.", a date in
// the future the information "Bitte kein Datum in der Zukunft eingeben.".
bool checkEintrittsdatum(QString& text, Interaction& ui, const Clock& clock);
// A changed Name of a person whose mandate was used for direct debits: the information
// "Name nur bei Heirat ändern. Lastschriften bereits vorhanden" (the change is kept).
void noticeNameChange(storage::Database& db, Interaction& ui, int pnr, const QString& oldName,
                      const QString& newName);
// The first name is read-only once a mandate of the person was used.
bool hasUsedMandate(storage::Database& db, int pnr);

// Posts the person's fields (a subset of editablePersonFields(); unknown names are a
// programming fault). Runs the checks of Name, Vorname, the dates, the codes and the status
// choice; on the first refusal shows its message and writes nothing.
bool savePerson(AppContext& app, int pnr, const QVariantMap& fields);
// The person as an editing window read it, for saving it without overwriting another's change.
storage::RecordStamp personStamp(storage::Database& db, int pnr);

}  // namespace plvx::masterdata
