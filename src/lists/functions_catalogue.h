#pragma once
// What the functions window maintains: the catalogues of special functions and awards, the
// steward of each colony and the board. Each change is one step inside whatever transaction the
// caller holds (the window's edit, kept by "OK" and undone by "Abbrechen"); a failed write is
// reported and undone, and the step returns false.

#include "storage/app_context.h"

#include <QString>
#include <optional>
#include <vector>

namespace plvx::storage {
class Database;
}

namespace plvx::lists {

// SONDERFUNKTION or AUSZEICHNUNG: rows of `Nr` and `Bezeichnung`.
enum class Catalogue { Sonderfunktion, Auszeichnung };

struct CatalogueEntry {
    int Nr = 0;
    QString Bezeichnung;
};
// The rows in number order.
std::vector<CatalogueEntry> catalogueEntries(storage::Database& db, Catalogue c);

// "Einfügen": a row with the next number of the number allocation ("Sonderfunktion",
// "Auszeichnung") and an empty Bezeichnung; its number. Nothing after "Fehler beim Anlegen der
// Sonderfunktion!" / "Fehler beim Anlegen der Auszeichnung!".
std::optional<int> insertCatalogueEntry(AppContext& app, Catalogue c);
// The Bezeichnung typed into the grid (cut to the field's 50 characters).
bool setCatalogueText(AppContext& app, Catalogue c, int nr, const QString& bezeichnung);
// How many persons hold the entry (FUNKTIONSTRAEGER by Funktion, AUSZEICHNUNGSTRAEGER by
// Auszeichnung).
int catalogueHolders(storage::Database& db, Catalogue c, int nr);
// "Löschen": refused with an error while persons hold the entry (a deleted award would leave
// its holders pointing at nothing); otherwise "Wollen Sie die Sonderfunktion wirklich löschen?"
// (or "… die Auszeichnung …", OK/Cancel) and the row goes. True when it was deleted.
bool deleteCatalogueEntry(AppContext& app, Catalogue c, int nr);

// The person choices of the steward and board grids: members not deleted, in name order.
struct PersonChoice {
    qint64 PNr = 0;
    QString NameVorname;  // "Name, Vorname"
};
std::vector<PersonChoice> functionPersonChoices(storage::Database& db);
QString nameVorname(const QString& name, const QString& vorname);

// One colony with its steward (KOLONIE.MNr, 0 for none), in colony order.
struct StewardRow {
    int KolonieNr = 0;
    qint64 MNr = 0;
    QString Obmann;  // "Name, Vorname" of the steward, empty for none
    QString Text;    // the colony's name
};
std::vector<StewardRow> stewardRows(storage::Database& db);
// The colony's steward; 0 empties it (the steward group's "Löschen").
bool setSteward(AppContext& app, int kolonieNr, qint64 mnr);

// The board in the order of RangNr.
struct BoardRow {
    qint64 ENr = 0;
    int RangNr = 0;
    QString Aufgabe;
    qint64 MNr = 0;
    QString Mitglied;  // "Name, Vorname"
};
std::vector<BoardRow> boardRows(storage::Database& db);
// The rank typed into the board grid's "Reihenfolge": empty is 0; anything but a whole number
// from 0 to 32767 is refused with "'…' ist keine gültige Reihenfolge!".
std::optional<int> boardRank(const QString& typed, Interaction& ui);
// The rank of a board row added without one: after the last (1 for the first).
int nextBoardRank(storage::Database& db);
// A new board row (the grid's empty last line typed into); its ENr, or nothing after the
// storage error.
std::optional<qint64> insertBoardRow(AppContext& app, const BoardRow& row);
// RangNr, Aufgabe and MNr of the row ENr.
bool updateBoardRow(AppContext& app, const BoardRow& row);
// Without a question, as the grid's "Löschen" does.
bool deleteBoardRow(AppContext& app, qint64 enr);

}  // namespace plvx::lists
