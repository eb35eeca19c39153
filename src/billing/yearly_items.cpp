/*
 * Reads and writes the yearly levies and insurances. The two kinds share one code path through
 * KindTexts, which names per kind the table, assignment table, key, running-number and amount
 * columns, the item code and the texts. selectItems renames the per-kind columns so that fromRow
 * reads both kinds into one YearlyItem. createItem adds an item with a free running number, an
 * income account, an expense account and an invoice item. updateItem renames the item, its
 * accounts and its invoice item; deleteItem removes them unless the item is assigned or booked;
 * moveItem swaps display numbers. Each write runs in one storage::Transaction and reports
 * StorageError with the kind's singular word as context.
 */
#include "billing/yearly_items.h"

#include "billing/billing_year.h"
#include "bookkeeping/account_references.h"
#include "bookkeeping/accounts.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/record_creators.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

#include <algorithm>

namespace plvx::billing {

namespace {

using storage::Database;
using storage::Row;

// What differs between the two kinds.
struct KindTexts {
    const char* table;
    // The table linking members to items; isAssigned looks for the item's key there.
    const char* assignments;
    const char* key;
    // The running number, from 1 to kMaxItemsPerYear within a year. createItem also uses it as the
    // offset of the account and invoice item numbers.
    const char* running;
    const char* amount;  // Betrag / Beitrag
    const char* code;    // item code of RECHNUNGSSTEUERUNG
    const char* plural;  // Umlagen / Versicherungen
    const char* single;  // Umlage / Versicherung
    const char* data;    // Umlagendaten / Versicherungsdaten
};

const KindTexts& texts(ItemKind kind) {
    static const KindTexts levy{"UMLAGE", "MITGLIED_UMLAGE", "UNr", "URNr", "Betrag", "u", "Umlagen", "Umlage", "Umlagendaten"};
    static const KindTexts insurance{"VERSICHERUNG", "MITGLIED_VERSICHERUNG", "VNr", "VRNr", "Beitrag", "v",
                                     "Versicherungen", "Versicherung", "Versicherungsdaten"};
    // Any kind other than Levy gets the insurance texts.
    return kind == ItemKind::Levy ? levy : insurance;
}

QString s(const char* text) { return QString::fromUtf8(text); }

QString selectItems(ItemKind kind) {
    const KindTexts& t = texts(kind);
    // Example for Insurance: "SELECT VNr AS nr, Jahr, Nummer, VRNr AS running, Bezeichnung,
    // Kurzbezeichnung, Rechnungsposten, Beitrag AS Betrag, Beitragsart FROM VERSICHERUNG ". The
    // trailing space lets callers append WHERE directly.
    return QStringLiteral("SELECT %1 AS nr, Jahr, Nummer, %2 AS running, Bezeichnung, Kurzbezeichnung, "
                          "Rechnungsposten, %3 AS Betrag%4 FROM %5 ")
        .arg(s(t.key), s(t.running), s(t.amount), kind == ItemKind::Insurance ? QStringLiteral(", Beitragsart") : QString(),
             s(t.table));
}

// The fields levies and insurances share; number, running number and amount have a name per
// kind and come renamed from selectItems.
YearlyItem fromRow(const Row& r) {
    using storage::field;
    using storage::queryColumn;
    // Built once and shared by both tables. The renamed columns are bound through queryColumn,
    // because their names are the aliases from selectItems rather than table fields.
    static const storage::RecordBinding<YearlyItem> b(QStringList{QStringLiteral("UMLAGE"), QStringLiteral("VERSICHERUNG")}, {
        queryColumn("nr", &YearlyItem::nr),
        field("Jahr", &YearlyItem::Jahr),
        field("Nummer", &YearlyItem::Nummer),
        queryColumn("running", &YearlyItem::running),
        field("Bezeichnung", &YearlyItem::Bezeichnung),
        field("Kurzbezeichnung", &YearlyItem::Kurzbezeichnung),
        field("Rechnungsposten", &YearlyItem::Rechnungsposten),
        queryColumn("Betrag", &YearlyItem::Betrag),
    });
    YearlyItem i = b.read(r);
    // Only insurance queries carry Beitragsart, so levies keep the member's default.
    if (r.has(QStringLiteral("Beitragsart"))) i.Beitragsart = r.text("Beitragsart");
    return i;
}

// Gives Nummer the values 1 to n in itemsOfYear order (Nummer, then key), closing gaps, and resets
// ResInt. Example: keys 7, 4 and 9 with Nummer 1, 3 and 3 become 7→1, 4→2 and 9→3.
void renumber(Database& db, ItemKind kind, int year) {
    const KindTexts& t = texts(kind);
    int n = 0;
    for (const YearlyItem& i : itemsOfYear(db, kind, year))
        storage::updateRows(db, s(t.table), {{"Nummer", ++n}, {"ResInt", 0}}, s(t.key) + QStringLiteral(" = ?"), {i.nr});
}

// An account that has been booked on, or that a booking, voucher line or account sheet names,
// must stay: deleting it would leave the books pointing nowhere.
bool booked(Database& db, int iknr) {
    const auto account = bookkeeping::accountByIknr(db, iknr);
    // When no account has this number, the account counts as not booked.
    if (!account) return false;
    // Any nonzero debit or credit total counts as booked, whatever the references are.
    if (!account->Soll.isZero() || !account->Haben.isZero()) return true;
    const auto refs = bookkeeping::referencesOf(db, *account);
    return refs.asKonto || refs.asGegenkonto || refs.asSteuerkonto || refs.inVoucherLines || refs.inAccountSheets;
}

// Removes the rates the kind of fee does not use.
void clearRatesByKind(Database& db, int vnr, const QString& beitragsart) {
    // Example: the uniform kind keeps Beitrag and loses its steps; the graduated kind keeps its
    // steps and has Beitrag set to zero; any other kind loses both.
    if (beitragsart != kFeeGraduated)
        storage::deleteRows(db, QStringLiteral("STAFFELBEITRAG"), QStringLiteral("VNr = ?"), {vnr});
    if (beitragsart != kFeeUniform)
        storage::updateRows(db, QStringLiteral("VERSICHERUNG"), {{"Beitrag", storage::mv(Money())}},
                            QStringLiteral("VNr = ?"), {vnr});
}

}  // namespace

QString itemTable(ItemKind kind) { return s(texts(kind).table); }
QString assignmentTable(ItemKind kind) { return s(texts(kind).assignments); }
QString itemKey(ItemKind kind) { return s(texts(kind).key); }

std::vector<YearlyItem> itemsOfYear(Database& db, ItemKind kind, int year) {
    std::vector<YearlyItem> list;
    // The key as second sort column gives items with the same Nummer a fixed order.
    for (const Row& r : db.select(selectItems(kind) + QStringLiteral("WHERE Jahr = ? ORDER BY Nummer, ") + itemKey(kind),
                                  {year}))
        list.push_back(fromRow(r));
    return list;
}

std::optional<YearlyItem> itemByNr(Database& db, ItemKind kind, int nr) {
    // Looks the item up by key alone, whatever its year.
    const auto r = db.selectOne(selectItems(kind) + QStringLiteral("WHERE ") + itemKey(kind) + QStringLiteral(" = ?"), {nr});
    if (!r) return std::nullopt;
    return fromRow(*r);
}

std::optional<YearlyItem> itemByRunning(Database& db, ItemKind kind, int year, int running) {
    const auto r = db.selectOne(
        selectItems(kind) + QStringLiteral("WHERE Jahr = ? AND ") + s(texts(kind).running) + QStringLiteral(" = ?"),
        {year, running});
    if (!r) return std::nullopt;
    return fromRow(*r);
}

bool isAssigned(Database& db, ItemKind kind, int nr) {
    // EXISTS yields 1 or 0, so any assignment row makes this true.
    return db.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM ") + assignmentTable(kind) + QStringLiteral(" WHERE ") +
                         itemKey(kind) + QStringLiteral(" = ?)"),
                     {nr})
               .toInt() != 0;
}

// Renumbers the current billing year, so the displayed numbers have no gaps. A failure is only
// reported, and nothing is returned.
void prepareItems(AppContext& app, ItemKind kind) {
    try {
        storage::Transaction step(app.db);
        renumber(app.db, kind, billingYear(app.db));
        step.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, s(texts(kind).single), e.messages(), e.technical());
    }
}

bool mayCreateItem(AppContext& app, ItemKind kind) {
    // Counts only the items of the current billing year against kMaxItemsPerYear.
    const int count = app.db.scalar(QStringLiteral("SELECT count(*) FROM ") + itemTable(kind) +
                                        QStringLiteral(" WHERE Jahr = ?"),
                                    {billingYear(app.db)})
                          .toInt();
    if (count < kMaxItemsPerYear) return true;
    app.ui.information(QStringLiteral("Es können maximal 10 %1 eingegeben werden.").arg(s(texts(kind).plural)));
    return false;
}

// Walks the used running numbers in ascending order and returns the lowest gap. Example: 1, 2 and
// 4 in use move the candidate from 1 to 3, then 4 is above it and ends the loop, so 3 is returned.
// A repeated number matches neither branch and is skipped.
int freeRunningNumber(Database& db, ItemKind kind, int year) {
    int candidate = 1;
    for (const Row& r : db.select(QStringLiteral("SELECT %1 FROM %2 WHERE Jahr = ? ORDER BY %1")
                                      .arg(s(texts(kind).running), itemTable(kind)),
                                  {year})) {
        const int used = r.toInt(s(texts(kind).running));
        if (used == candidate) ++candidate;
        else if (used > candidate) break;
    }
    // 0 when every number from 1 to kMaxItemsPerYear is taken.
    return candidate <= kMaxItemsPerYear ? candidate : 0;
}

bool checkItemName(ItemKind kind, const QString& name, Interaction& ui) {
    // A name of spaces only is rejected like an empty one.
    if (!name.trimmed().isEmpty()) return true;
    ui.information(kind == ItemKind::Levy ? QStringLiteral("Es muss eine Bezeichnung vergeben werden!")
                                          : QStringLiteral("Bitte Bezeichnung eintragen!"));
    return false;
}

bool checkFeeAmount(Money fee, const QString& notAboveZero, Interaction& ui) {
    // A positive fee is checked by feeLimitProblem, where an empty text means it is within limits.
    // Zero or less gets the caller's own message.
    const QString problem = fee > Money() ? feeLimitProblem(fee) : notAboveZero;
    if (problem.isEmpty()) return true;
    ui.information(problem);
    return false;
}

bool checkLevyAmount(Money amount, Interaction& ui) {
    return checkFeeAmount(amount, QStringLiteral("Es muss ein Betrag > 0 eingegeben werden!"), ui);
}

// Example: "Wasserumlage" gives "Wasserum". Trimming removes a space that falls at the cut.
QString defaultShortName(const QString& name) { return name.left(8).trimmed(); }

std::optional<int> createItem(AppContext& app, ItemKind kind, const ItemInput& input) {
    // All checks run before any write. Only levies need an amount; an insurance is created with a
    // fee of 0.
    if (!mayCreateItem(app, kind)) return std::nullopt;
    if (!checkItemName(kind, input.Bezeichnung, app.ui)) return std::nullopt;
    if (kind == ItemKind::Levy && !checkLevyAmount(input.Betrag, app.ui)) return std::nullopt;
    const KindTexts& t = texts(kind);
    const int year = billingYear(app.db);
    const QString name = input.Bezeichnung.trimmed();
    const QString shortName =
        input.Kurzbezeichnung.trimmed().isEmpty() ? defaultShortName(name) : input.Kurzbezeichnung.trimmed();

    storage::TFTabFunc creators(app.db, app.ui, app.log);
    try {
        storage::Transaction step(app.db);
        // Chosen inside the writing transaction: a second program adding at the same time waits
        // for this one and then sees its number.
        const int running = freeRunningNumber(app.db, kind, year);
        // Using count + 1 as Nummer puts the new item after the others, since renumber leaves the
        // numbers running from 1 to count.
        const int count = int(itemsOfYear(app.db, kind, year).size());
        storage::Created item;
        if (kind == ItemKind::Levy)
            item = creators.Umlage_anlegen({year, count + 1, running, input.Betrag, 0, shortName, name});
        else
            item = creators.Versicherung_anlegen({year, count + 1, running, Money(), input.Beitragsart, 0, shortName, name});
        // These error returns leave before step.commit(), so nothing of this step is committed.
        if (item.number < 0) {
            app.ui.error(QStringLiteral("Fehler beim Hinzufügen einer %1 (Nummer)").arg(s(t.single)));
            return std::nullopt;
        }
        if (item.Fehler) {
            app.ui.error(QStringLiteral("DB-Fehler beim Hinzufügen einer %1").arg(s(t.single)));
            return std::nullopt;
        }

        // The item code's row gives the bases of item number and accounts; each account joins
        // the group that starts at its base.
        const auto steering = app.db.selectOne(
            QStringLiteral("SELECT Postennr, EKontoNr, AKontoNr FROM RECHNUNGSSTEUERUNG WHERE Kennzeichen = ?"),
            {s(t.code)});
        // When there is no steering row, the bases are 0 and no account is created below.
        const int postenBase = steering ? steering->toInt("Postennr") : 0;
        const int incomeBase = steering ? steering->toInt("EKontoNr") : 0;
        const int expenseBase = steering ? steering->toInt("AKontoNr") : 0;
        const auto incomeGroup = bookkeeping::groupByStart(app.db, incomeBase);
        const auto expenseGroup = bookkeeping::groupByStart(app.db, expenseBase);

        storage::Created income;
        if (steering && incomeGroup)
            income = creators.Konto_anlegen({incomeBase + running - 1, year, QStringLiteral("Haben"), false, false,
                                             QStringLiteral("0"), name, incomeGroup->Kgr});
        if (income.Fehler) {
            app.ui.error(QStringLiteral("Fehler beim Anlegen des Einnahmenkontos."));
            return std::nullopt;
        }
        // An expense account starts on the debit side, as every other expense account does.
        storage::Created expense;
        // When there is no group starting at the base, this account is skipped and the default
        // Created is passed on to the invoice item.
        if (steering && expenseGroup)
            expense = creators.Konto_anlegen({expenseBase + running - 1, year, QStringLiteral("Soll"), false, false,
                                              QStringLiteral("0"), name, expenseGroup->Kgr});
        if (expense.Fehler) {
            app.ui.error(QStringLiteral("Fehler beim Anlegen des Ausgabenkontos."));
            return std::nullopt;
        }
        // The invoice item links the expense and income account numbers created above.
        const storage::Created posten = creators.Rechnungsposten_anlegen(
            {postenBase + running - 1, year, expense.number, income.number, shortName, name});
        if (posten.Fehler) {
            app.ui.error(QStringLiteral("Fehler beim Anlegen des Rechnungspostens."));
            return std::nullopt;
        }
        // Writes the new invoice item's number back into the item, which updateItem and deleteItem
        // read later.
        storage::updateRows(app.db, itemTable(kind), {{"Rechnungsposten", posten.number}},
                            itemKey(kind) + QStringLiteral(" = ?"), {item.number});
        step.commit();
        return item.number;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, s(t.single), e.messages(), e.technical());
        // Besides the storage report, the user gets the general creation error.
        app.ui.error(QStringLiteral("Fehler beim Anlegen der %1.").arg(s(t.single)));
        return std::nullopt;
    }
}

bool updateItem(AppContext& app, ItemKind kind, int nr, const ItemInput& input) {
    const KindTexts& t = texts(kind);
    // A missing item stops with an error before any check.
    const auto old = itemByNr(app.db, kind, nr);
    if (!old) {
        app.ui.error(QStringLiteral("Fehler beim Ändern der %1.").arg(s(t.single)));
        return false;
    }
    if (!checkItemName(kind, input.Bezeichnung, app.ui)) return false;
    if (kind == ItemKind::Levy && !checkLevyAmount(input.Betrag, app.ui)) return false;
    // Only insurances have a kind, and the checks below run only when the kind actually changes.
    const bool kindChanged = kind == ItemKind::Insurance && input.Beitragsart != old->Beitragsart;
    if (kindChanged) {
        // An unknown kind is refused without a message.
        if (input.Beitragsart != kFeeUniform && input.Beitragsart != kFeeGraduated && input.Beitragsart != kFeeIndividual)
            return false;
        if (isAssigned(app.db, kind, nr)) {
            app.ui.information(QStringLiteral("Diese Versicherung ist bereits Mitgliedern zugeordnet.\n\rDie Beitragsart "
                                              "läßt sich nur nach Löschen der Zuordnungen ändern!"));
            return false;
        }
        // The confirmation is needed because clearRatesByKind below deletes the rates the new kind
        // does not use.
        if (!app.ui.confirmOkCancel(QStringLiteral("Achtung: Die bisher gespeicherten Beitragssätze werden gelöscht!")))
            return false;
    }
    const QString name = input.Bezeichnung.trimmed();
    const QString shortName =
        input.Kurzbezeichnung.trimmed().isEmpty() ? defaultShortName(name) : input.Kurzbezeichnung.trimmed();

    try {
        storage::Transaction step(app.db);
        const auto posten = app.db.selectOne(
            QStringLiteral("SELECT Einnahmenkontonr, Ausgabenkontonr FROM RECHNUNGSPOSTEN WHERE IPNr = ?"),
            {old->Rechnungsposten});
        // Shows which part of the item's data is missing and returns false before commit.
        auto dataError = [&](const char* what) {
            app.ui.error(QStringLiteral("Fehler in den %1 (%2)").arg(s(t.data), s(what)));
            return false;
        };
        if (!posten) return dataError("Rechnungsposten");
        const int expense = posten->toInt("Ausgabenkontonr");
        const int income = posten->toInt("Einnahmenkontonr");
        auto accountExists = [&](int iknr) {
            return app.db.scalar(QStringLiteral("SELECT count(*) FROM KONTO WHERE IKNr = ?"), {iknr}).toInt() > 0;
        };
        if (!accountExists(expense)) return dataError("Ausgabenkonto");
        if (!accountExists(income)) return dataError("Einnahmenkonto");

        storage::Values values{{"Bezeichnung", name}, {"Kurzbezeichnung", shortName}};
        // A levy writes its amount and an insurance its kind; an insurance's fee is not touched
        // here.
        if (kind == ItemKind::Levy) values.emplace_back(QStringLiteral("Betrag"), storage::mv(input.Betrag));
        else values.emplace_back(QStringLiteral("Beitragsart"), input.Beitragsart);
        storage::updateRows(app.db, itemTable(kind), values, itemKey(kind) + QStringLiteral(" = ?"), {nr});
        // Both accounts take the item's new name.
        storage::updateRows(app.db, QStringLiteral("KONTO"), {{"Bezeichnung", name}}, QStringLiteral("IKNr IN (?, ?)"),
                            {expense, income});
        storage::updateRows(app.db, QStringLiteral("RECHNUNGSPOSTEN"), {{"Bezeichnung", name}, {"Kurztext", shortName}},
                            QStringLiteral("IPNr = ?"), {old->Rechnungsposten});
        // This runs on every insurance update. With an unchanged kind it removes only rates that
        // the kind does not use anyway.
        if (kind == ItemKind::Insurance) clearRatesByKind(app.db, nr, input.Beitragsart);
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, s(t.single), e.messages(), e.technical());
        app.ui.error(QStringLiteral("Fehler beim Ändern der %1.").arg(s(t.single)));
        return false;
    }
}

bool deleteItem(AppContext& app, ItemKind kind, int nr) {
    const KindTexts& t = texts(kind);
    const auto item = itemByNr(app.db, kind, nr);
    // A missing item returns false without a message.
    if (!item) return false;
    if (isAssigned(app.db, kind, nr)) {
        app.ui.error(QStringLiteral("Diese %1 ist bereits Mitgliedern zugeordnet!\n\rLöschen nicht möglich!")
                               .arg(s(t.single)));
        return false;
    }
    const auto posten = app.db.selectOne(
        QStringLiteral("SELECT Einnahmenkontonr, Ausgabenkontonr FROM RECHNUNGSPOSTEN WHERE IPNr = ?"),
        {item->Rechnungsposten});
    // Without an invoice item both numbers are 0 and the booked check skips them.
    const int income = posten ? posten->toInt("Einnahmenkontonr") : 0;
    const int expense = posten ? posten->toInt("Ausgabenkontonr") : 0;
    if ((income && booked(app.db, income)) || (expense && booked(app.db, expense))) {
        app.ui.error(QStringLiteral("Einnahmen- bzw. Ausgabenkonto wurden bereits bebucht!\n\rLöschen nicht möglich!"));
        return false;
    }
    // Confirmation comes only after every check has passed.
    if (!app.ui.confirmYesNo(QStringLiteral("Wollen Sie die %1 wirklich löschen?").arg(s(t.single)))) return false;
    try {
        storage::Transaction step(app.db);
        storage::deleteRows(app.db, itemTable(kind), itemKey(kind) + QStringLiteral(" = ?"), {nr});
        // The invoice item and both accounts are deleted only when the invoice item row was found.
        if (posten) {
            storage::deleteRows(app.db, QStringLiteral("RECHNUNGSPOSTEN"), QStringLiteral("IPNr = ?"),
                                {item->Rechnungsposten});
            storage::deleteRows(app.db, QStringLiteral("KONTO"), QStringLiteral("IKNr IN (?, ?)"), {income, expense});
        }
        if (kind == ItemKind::Insurance)
            storage::deleteRows(app.db, QStringLiteral("STAFFELBEITRAG"), QStringLiteral("VNr = ?"), {nr});
        // Renumbers the deleted item's year to close the gap it leaves.
        renumber(app.db, kind, item->Jahr);
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, s(t.single), e.messages(), e.technical());
        return false;
    }
}

bool moveItem(AppContext& app, ItemKind kind, int nr, int direction) {
    const auto item = itemByNr(app.db, kind, nr);
    if (!item) return false;
    const auto list = itemsOfYear(app.db, kind, item->Jahr);
    const auto it = std::find_if(list.begin(), list.end(), [&](const YearlyItem& i) { return i.nr == nr; });
    // Negative directions move toward the front of the Nummer order. Example: the first of three
    // items with direction -1 gives -1 and is refused.
    const auto pos = std::distance(list.begin(), it) + direction;
    if (it == list.end() || pos < 0 || pos >= qsizetype(list.size())) return false;
    const YearlyItem& other = list[size_t(pos)];
    try {
        storage::Transaction step(app.db);
        const QString where = itemKey(kind) + QStringLiteral(" = ?");
        // The two items exchange their Nummer values, and both updates commit together.
        storage::updateRows(app.db, itemTable(kind), {{"Nummer", other.Nummer}}, where, {nr});
        storage::updateRows(app.db, itemTable(kind), {{"Nummer", item->Nummer}}, where, {other.nr});
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, s(texts(kind).single), e.messages(), e.technical());
        return false;
    }
}

QString overviewTitle(ItemKind kind, int year) {
    // Example: Levy gives "Umlagen Jahresrechnung " followed by the year.
    return QStringLiteral("%1 Jahresrechnung %2").arg(s(texts(kind).plural)).arg(year);
}

}  // namespace plvx::billing
