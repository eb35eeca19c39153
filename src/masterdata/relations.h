#pragma once
// Links of a person: partner, children, special functions and awards, with the flags
// PERSON.Partner, PERSON.Kinder, MITGLIED.Sonderfunktion and MITGLIED.Auszeichnung kept in step.

#include "storage/app_context.h"
#include "storage/database.h"

#include <QString>
#include <optional>
#include <vector>

namespace plvx::masterdata {

// --- partner ---------------------------------------------------------------------------
struct PersonChoice {
    int PNr = 0;
    QString NameVorname;  // Name + ", " + Vorname
    QString Name;
};
// Persons that may become the partner of `pnr`: not deleted, not yet a partner, not the person
// itself, of the given address form ('m' or 'w'), by name.
std::vector<PersonChoice> partnerCandidates(storage::Database& db, int pnr, const QString& geschlecht);
// Their query (PNr, Name, Vorname, NameVorname) with the parameters Geschlecht and PNr.
QString partnerCandidateQuery();
// The address form the choice starts with: 'w' for a man, else 'm'.
QString defaultPartnerGender(storage::Database& db, int pnr);

// OK of the partner choice: PARTNERSCHAFT (PNr1 = pnr, PNr2 = partner), Partner true on both.
// Refused (error) when the partner is no candidate.
bool linkPartner(AppContext& app, int pnr, int partner);

// "Aufheben" with its refusals (the person or the partner pays the partner contribution) and the
// warning "Die Informationen zur Beziehung werden gelöscht!" (OK/Cancel).
bool dissolvePartnership(AppContext& app, int pnr);

struct PartnerView {
    int ENr = 0;
    int partner = 0;
    QString Name;
    QString Vorname;
    QString GebDat;
    bool Ehe = false;
    QString Datum;
};
std::optional<PartnerView> partnerView(storage::Database& db, int pnr);
// "verheiratet seit" and its date; the date is normalised by the date check.
bool savePartnership(AppContext& app, int enr, bool ehe, QString datum);

// --- children --------------------------------------------------------------------------
struct ChildData {
    int KindNr = 0;
    QString Name;
    QString Vorname;
    QString GebDat;
    QString Geschlecht = QStringLiteral("w");
    QString Text;
};
struct ChildOfPerson {
    ChildData child;
    int relationENr = 0;
    QString Bezeichnung;
};
std::vector<ChildOfPerson> childrenOf(storage::Database& db, int pnr);
// Their query (the KIND fields, BENr, BBezeichnung) with the parameter PNr.
QString childrenOfQuery();
// Their query (KindNr, Name, Vorname, GebDat, …) with the parameter PNr, by name or first name.
QString childCandidateQuery(bool byFirstName = false);
// Children not yet linked to the person, by name (or by first name).
std::vector<ChildData> childCandidates(storage::Database& db, int pnr, bool byFirstName = false);
// OK of the child choice: BEZIEHUNG (pnr, child), Kinder true.
bool linkChild(AppContext& app, int pnr, int kindNr, const QString& bezeichnung = QString());
// OK of the new-child dialog: Name and Vorname must be given; an invalid birth date is emptied.
// A child number from the number allocation; a negative number gives "Fehler: Neueingabe nicht
// möglich!" and writes nothing. Returns the child number.
std::optional<int> createChild(AppContext& app, int pnr, ChildData child, const QString& bezeichnung);
// OK of the child edit: the child and the relation text.
bool updateChild(AppContext& app, int pnr, ChildData child, const QString& bezeichnung);
// "Aufheben": confirmation ("Wollen Sie die Zuordnung wirklich löschen?" when the child has other
// relations, else "Achtung: Wollen Sie die Daten des Kindes wirklich löschen?"); the relation goes,
// the child too when no relation remains, Kinder false when the person has none left.
bool unlinkChild(AppContext& app, int pnr, int kindNr);

// --- special functions -----------------------------------------------------------------
struct FunctionEntry {
    int Nr = 0;
    QString Bezeichnung;
    int ENr = 0;  // FUNKTIONSTRAEGER row, for held functions
};
std::vector<FunctionEntry> functionsOf(storage::Database& db, int pnr);
// Their query (ENr, Funktion, Bezeichnung) with the parameter PNr.
QString functionsOfQuery();
// The functions the member does not hold yet.
std::vector<FunctionEntry> availableFunctions(storage::Database& db, int pnr);
// Their query (Nr, Bezeichnung) with the parameter PNr.
QString availableFunctionQuery();
bool assignFunction(AppContext& app, int pnr, int functionNr);
// "Aufheben": "Wollen Sie den Eintrag wirklich löschen?" (OK/Cancel).
bool removeFunction(AppContext& app, int pnr, int enr);

// --- awards ----------------------------------------------------------------------------
struct AwardEntry {
    int Nr = 0;
    QString Bezeichnung;
};
std::vector<AwardEntry> allAwards(storage::Database& db);
// The member's award (AUSZEICHNUNGSTRAEGER by PNr), or nothing.
std::optional<AwardEntry> awardOf(storage::Database& db, int pnr);
// The award list: the member's award row gets the award (created when missing), Auszeichnung true.
bool setAward(AppContext& app, int pnr, int awardNr);
// "Löschen": without award the information "Dem Mitglied ist keine Auszeichnung zugeordnet.";
// else Auszeichnung false and the award row goes.
bool removeAward(AppContext& app, int pnr);

}  // namespace plvx::masterdata
