#pragma once
// Levies (UMLAGE) and insurances (VERSICHERUNG) of the billing year: at most ten of each, each
// with a running number that never changes and picks its invoice item and its two accounts
// (base of the item code "u" resp. "v" + running number − 1). Creating one creates the item and
// the accounts, renaming it renames them, deleting it deletes them. The two kinds share all of
// this and differ in their texts and in the insurance's kind of fee.

#include "common/money.h"
#include "storage/app_context.h"

#include <QString>
#include <optional>
#include <vector>

namespace plvx::billing {

enum class ItemKind { Levy, Insurance };

inline constexpr int kMaxItemsPerYear = 10;

// Kinds of fee of an insurance.
inline const QString kFeeUniform = QStringLiteral("1");     // "einheitlich"
inline const QString kFeeGraduated = QStringLiteral("2");   // "gestaffelt"
inline const QString kFeeIndividual = QStringLiteral("3");  // "individuell"

struct YearlyItem {
    int nr = 0;       // UNr / VNr
    int Jahr = 0;
    int Nummer = 0;   // position 1..n
    int running = 0;  // URNr / VRNr
    QString Bezeichnung;
    QString Kurzbezeichnung;
    int Rechnungsposten = 0;  // RECHNUNGSPOSTEN.IPNr
    Money Betrag;             // UMLAGE.Betrag / VERSICHERUNG.Beitrag
    QString Beitragsart;      // insurances only
};

struct ItemInput {
    QString Bezeichnung;
    QString Kurzbezeichnung;                // empty: the first 8 characters of the name
    Money Betrag;                           // levies: the amount per person, > 0
    QString Beitragsart = kFeeIndividual;  // insurances; a new one starts individual
};

// Table and field names of a kind (program text).
QString itemTable(ItemKind kind);        // UMLAGE / VERSICHERUNG
QString assignmentTable(ItemKind kind);  // MITGLIED_UMLAGE / MITGLIED_VERSICHERUNG
QString itemKey(ItemKind kind);          // UNr / VNr

std::vector<YearlyItem> itemsOfYear(storage::Database& db, ItemKind kind, int year);
std::optional<YearlyItem> itemByNr(storage::Database& db, ItemKind kind, int nr);
std::optional<YearlyItem> itemByRunning(storage::Database& db, ItemKind kind, int year, int running);
// Some person has an assignment of the item.
bool isAssigned(storage::Database& db, ItemKind kind, int nr);

// Opening the master-data dialog: Nummer rewritten 1, 2, 3 … in its order, ResInt 0; committed.
void prepareItems(AppContext& app, ItemKind kind);

// "Anlegen": false after the information "Es können maximal 10 Umlagen eingegeben werden."
// (resp. "… Versicherungen …") when the year has ten.
bool mayCreateItem(AppContext& app, ItemKind kind);
// The smallest running number no item of the year uses; 0 when all ten are taken.
int freeRunningNumber(storage::Database& db, ItemKind kind, int year);

// Field rules while editing: the name ("Es muss eine Bezeichnung vergeben werden!" resp.
// "Bitte Bezeichnung eintragen!") and the levy amount ("Es muss ein Betrag > 0 eingegeben werden!",
// and not beyond kLargestFee).
bool checkItemName(ItemKind kind, const QString& name, Interaction& ui);
bool checkLevyAmount(Money amount, Interaction& ui);
// A fee of a levy or an insurance: above 0 (else the information `notAboveZero`; the invoice
// charges nothing else) and not beyond kLargestFee (information).
bool checkFeeAmount(Money fee, const QString& notAboveZero, Interaction& ui);
QString defaultShortName(const QString& name);

// Creates the item with its two accounts and its invoice item, all or nothing; the number
// (UNr / VNr) or nothing after the message.
std::optional<int> createItem(AppContext& app, ItemKind kind, const ItemInput& input);

// Posts a changed item and renames its accounts and invoice item. An insurance whose kind of fee
// changes is refused while assigned, and asks "Achtung: Die bisher gespeicherten Beitragssätze
// werden gelöscht!" (OK/Cancel) first; after posting, the rates the kind does not use are cleared.
bool updateItem(AppContext& app, ItemKind kind, int nr, const ItemInput& input);

// "Löschen" with its refusals (assigned; an account has bookings) and the question; deletes the
// item, its invoice item, both accounts (and an insurance's steps) and renumbers.
bool deleteItem(AppContext& app, ItemKind kind, int nr);

// Up (-1) / down (+1): swaps Nummer with the neighbour; nothing at the ends.
bool moveItem(AppContext& app, ItemKind kind, int nr, int direction);

// "Umlagen Jahresrechnung <year>" / "Versicherungen Jahresrechnung <year>".
QString overviewTitle(ItemKind kind, int year);

}  // namespace plvx::billing
