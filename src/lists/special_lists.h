#pragma once
// The special lists: colony stewards, holders of a special function or an award, the board,
// members by status and sex, tenants, members with children born in a date range, and the
// birthdays and anniversaries of a year. Each numbers its persons in PERSON.RNr (every other
// person 0) in its order and is printed by the list print module, or written as a mail-merge
// control file; the anniversaries fill the work table FEIER instead.

#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace plvx::lists {

// "Sortierung": the orders the special lists offer (each list a few of them).
enum class SpecialOrder { NameVorname, KolonieGarten, Kolonie, Garten, Postleitzahl, Mitgliedsnummer };

// "Status" and "Geschlecht" of the members list, by index.
enum class MemberStatus { Alle, Aktiv, Foerdermitglied, Partnerbeitrag, Beitragsfrei, Bewerber };
enum class MemberSex { Alle, Weiblich, Maennlich };

// Each returns how many persons it numbered.
int markStewards(storage::Database& db, SpecialOrder order);
int markFunctionHolders(storage::Database& db, int funktion, SpecialOrder order);
// Members with MITGLIED.Auszeichnung set that hold the award.
int markAwardHolders(storage::Database& db, int award, SpecialOrder order);
int markBoard(storage::Database& db);
int markMembers(storage::Database& db, MemberStatus status, MemberSex sex, SpecialOrder order);
int markTenants(storage::Database& db, SpecialOrder order);
// Members (not deleted, with children) of whom a child has no birth date or one in [from, to].
int markParents(storage::Database& db, const QDate& from, const QDate& to, SpecialOrder order);

// "Aktive Mitglieder / weiblich" and the like.
QString membersHeading(MemberStatus status, MemberSex sex);

// One entry of the anniversary list.
struct Anniversary {
    QString Datum;  // dd.mm. of the date + the year
    QString Text;
    int Tag = 0, Monat = 0;
    QString Monatbez;
};
// The entries of year `year`, in the order the persons are read (the report sorts by month and
// day). `all`: every birthday, not only the round ones from 50 on.
std::vector<Anniversary> anniversaries(storage::Database& db, int year, bool all);
// FEIER emptied and filled with the entries. Returns how many.
int fillAnniversaries(storage::Database& db, int year, bool all);
// "Alle Geburtstage und Jubiläen für 2026" / "Geburtstage und Jubiläen für 2026".
QString anniversaryHeading(int year, bool all);

// The year field of the anniversary list when it is left: blanks removed, two digits become
// 19xx from 90 on and 20xx below. Nothing after "Ungültige Jahresangabe" (one or three digits,
// or no number) or "Bitte eine Jahreszahl angeben!" (empty).
std::optional<int> anniversaryYear(const QString& text, Interaction& ui);

// The lists as the command line and the dialogs run them: numbering (or FEIER), the heading and
// the report of the list print module. Nothing after "Es sind keine Daten vorhanden!" (or the
// anniversary list's "Keine Geburtstage oder Jubiläen für <Y>.").
enum class SpecialList { Obleute, Funktionen, Auszeichnungen, Vorstand, Mitglieder, Paechter, Jubilaeen, Kinder };
struct SpecialListChoice {
    SpecialList list = SpecialList::Mitglieder;
    SpecialOrder order = SpecialOrder::NameVorname;
    int nr = 0;  // the special function or award
    MemberStatus status = MemberStatus::Alle;
    MemberSex sex = MemberSex::Alle;
    int year = 0;      // anniversaries
    bool all = false;  // anniversaries: every birthday
    QDate from, to;    // children
};
std::optional<reports::ReportRequest> runSpecialList(AppContext& app, const SpecialListChoice& choice);

// The orders a list offers, in the dialog's order, with their captions.
struct OrderChoice {
    SpecialOrder order;
    QString caption;
};
std::vector<OrderChoice> specialOrders(SpecialList list);

// The grids of the dialogs (program text):
// the colonies with their stewards: KolonieNr, Name, Vorname (empty without a steward);
QString stewardGridQuery();
// the board: ENr, RangNr, Aufgabe, Mitglied ("Name, Vorname");
QString boardGridQuery();
// the special functions or the awards to choose from: Nr, Bezeichnung;
QString catalogueGridQuery(SpecialList list);
// the members (not deleted) with children, by name: PNr, Name, Vorname;
QString parentsGridQuery();
// one person's children (parameter PNr): KindNr, Name, Vorname, GebDat, Bezeichnung of the relation.
QString childrenGridQuery();

// The birth-date limits of the children list when a field is left: an empty field becomes
// `empty` ("01.01.1900" for "vom ", "01.01.2400" for "bis"); anything else goes through the
// date check, which may refuse it (false, after its message).
inline const QString kChildrenFromEmpty = QStringLiteral("01.01.1900");
inline const QString kChildrenToEmpty = QStringLiteral("01.01.2400");
bool checkBirthLimit(QString& text, const QString& empty, Interaction& ui);

}  // namespace plvx::lists
