/*
 * Assigns the yearly levies and insurances to persons, removes those assignments, and provides the
 * queries the assignment window lists. ItemKind picks the table, key column and messages, so one
 * code path serves both kinds. assignItem takes an item of the billing year and adds it only if
 * the person does not have it yet. For an insurance it sets the fee by the item's fee kind, then
 * inserts one row in a transaction. Both assignItem and removeAssignment refuse in display mode
 * and report storage errors to the user and the log.
 */
#include "billing/assignments.h"

#include "billing/billing_year.h"
#include "billing/insurance_rates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

#include <algorithm>

namespace plvx::billing {

namespace {

using masterdata::Selection;

// The table named in the storage error report.
QString errorContext(ItemKind kind) {
    return kind == ItemKind::Levy ? QStringLiteral("Mitglied_Umlage") : QStringLiteral("Mitglied_Versicherung");
}

}  // namespace

// The selections the window offers for listing persons; built once on the first call.
const std::vector<Selection>& assignmentSelections() {
    static const std::vector<Selection> list = {Selection::Mitglieder, Selection::AktiveMitglieder,
                                                Selection::Foerdermitglieder, Selection::BeitragsfreieMitglieder,
                                                Selection::Bewerber};
    return list;
}

// The inner select turns a NULL Mitglied or Geloescht into 0 so selectionCondition can compare
// them directly. Garten is the person's garden with the lowest GNr, NULL when there is none. PNr
// sorts last so persons with the same name keep a fixed order.
QString assignmentPersonQuery(Selection selection) {
    return QStringLiteral("SELECT PNr, Name, Vorname, Name || ', ' || coalesce(Vorname, '') AS NameVorname, "
                          "(SELECT g.GBez FROM PAECHTER t JOIN GARTEN g ON g.GNr = t.GNr WHERE t.MNr = p.PNr "
                          "ORDER BY t.GNr LIMIT 1) AS Garten "
                          "FROM (SELECT PNr, Name, Vorname, Beitragsschluessel, coalesce(Mitglied, 0) AS Mitglied, "
                          "coalesce(Geloescht, 0) AS Geloescht FROM PERSON) p WHERE ") +
           masterdata::selectionCondition(selection) +
           QStringLiteral(" ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr");
}

// Both branches give the same column names (nr, Staffel, StaffelNr), so assignmentsOf reads either
// alike. A levy has no step (Staffel '', StaffelNr 0) and takes its amount from UMLAGE. An
// insurance takes its amount from the assignment row, and a StaffelNr of 0 joins no step.
// Parameters: year, then person.
QString assignmentListQuery(ItemKind kind) {
    if (kind == ItemKind::Levy)
        return QStringLiteral(
            "SELECT a.ZNr, a.MNr, a.UNr AS nr, a.Jahr, a.RNr, u.Bezeichnung, '' AS Staffel, u.Betrag, 0 AS StaffelNr "
            "FROM MITGLIED_UMLAGE a LEFT JOIN UMLAGE u ON u.UNr = a.UNr WHERE a.Jahr = ? AND a.MNr = ? "
            "ORDER BY a.RNr, a.ZNr");
    return QStringLiteral(
        "SELECT a.ZNr, a.MNr, a.VNr AS nr, a.Jahr, a.RNr, v.Bezeichnung, coalesce(s.Bezeichnung, '') AS Staffel, "
        "a.Betrag, coalesce(a.StaffelNr, 0) AS StaffelNr "
        "FROM MITGLIED_VERSICHERUNG a LEFT JOIN VERSICHERUNG v ON v.VNr = a.VNr "
        "LEFT JOIN STAFFELBEITRAG s ON s.ENr = a.StaffelNr AND a.StaffelNr > 0 WHERE a.Jahr = ? AND a.MNr = ? "
        "ORDER BY a.RNr, a.ZNr");
}

// Each row fills Assignment's fields in the order of the query's columns.
std::vector<Assignment> assignmentsOf(storage::Database& db, ItemKind kind, int year, int pnr) {
    std::vector<Assignment> list;
    for (const auto& r : db.select(assignmentListQuery(kind), {year, pnr}))
        list.push_back({r.toInt("ZNr"), r.toInt("MNr"), r.toInt("nr"), r.toInt("Jahr"), r.toInt("RNr"),
                        r.text("Bezeichnung"), r.text("Staffel"), r.money("Betrag"), r.toInt("StaffelNr")});
    return list;
}

// True only when the billing year has items of this kind and at least one member exists; otherwise
// it tells the user what is missing.
bool assignmentWindowUsable(AppContext& app, ItemKind kind) {
    if (itemsOfYear(app.db, kind, billingYear(app.db)).empty()) {
        app.ui.information(kind == ItemKind::Levy ? QStringLiteral("Es sind noch keine Umlagendaten definiert!")
                                                  : QStringLiteral("Es sind noch keine Versicherungsdaten definiert!"));
        return false;
    }
    if (app.db.select(assignmentPersonQuery(Selection::Mitglieder) + QStringLiteral(" LIMIT 1")).empty()) {
        app.ui.information(QStringLiteral("Es sind noch keine Mitgliederdaten definiert!"));
        return false;
    }
    return true;
}

// Runs one count per item of the year and keeps the items the person has no row for.
std::vector<YearlyItem> offeredItems(storage::Database& db, ItemKind kind, int year, int pnr) {
    std::vector<YearlyItem> list;
    for (const YearlyItem& item : itemsOfYear(db, kind, year)) {
        const bool has = db.scalar(QStringLiteral("SELECT count(*) FROM ") + assignmentTable(kind) + QStringLiteral(" WHERE ") +
                                       itemKey(kind) + QStringLiteral(" = ? AND MNr = ?"),
                                   {item.nr, pnr})
                             .toInt() > 0;
        if (!has) list.push_back(item);
    }
    return list;
}

QString nothingOfferedText(ItemKind kind) {
    return kind == ItemKind::Levy ? QStringLiteral("Der Person wurden bereits alle möglichen Umlagen zugeordnet")
                                  : QStringLiteral("Der Person wurden bereits alle möglichen Versicherungen zugeordnet");
}

bool checkIndividualFee(const std::optional<Money>& amount, Interaction& ui) {
    // The invoice charges an insurance fee only above 0: a negative one would vanish.
    return checkFeeAmount(amount.value_or(Money()), QStringLiteral("Bitte einen Beitrag grösser Null eingeben!"), ui);
}

std::optional<Money> askIndividualFee(Interaction& ui, const QString& insurance, const QString& person) {
    const auto text = ui.askText(QStringLiteral("Individualbeitrag"), insurance + u'\n' + person, QString());
    if (!text) return std::nullopt;
    // Blank input is not parsed and reaches the fee check without a value. A typing problem is
    // shown and returns nothing.
    const TypedAmount typed = text->trimmed().isEmpty() ? TypedAmount{} : parseTypedAmount(*text);
    if (!typed.problem.isEmpty()) {
        ui.information(typed.problem);
        return std::nullopt;
    }
    const auto& amount = typed.value;
    if (!checkIndividualFee(amount, ui)) return std::nullopt;
    return amount;
}

bool assignItem(AppContext& app, ItemKind kind, int nr, int pnr, const FeeChoice& fee) {
    if (refusedInDisplayMode(app)) return false;
    const int year = billingYear(app.db);
    const auto item = itemByNr(app.db, kind, nr);
    // An unknown item, or one of another year, fails without a message.
    if (!item || item->Jahr != year) return false;
    const auto offered = offeredItems(app.db, kind, year, pnr);
    // Refuses a second assignment. If nothing is offered at all, the message says every item is
    // assigned; otherwise it says this one is.
    if (std::none_of(offered.begin(), offered.end(), [&](const YearlyItem& i) { return i.nr == nr; })) {
        app.ui.information(offered.empty() ? nothingOfferedText(kind)
                                           : (kind == ItemKind::Levy
                                                  ? QStringLiteral("Diese Umlage ist der Person bereits zugeordnet.")
                                                  : QStringLiteral("Diese Versicherung ist der Person bereits zugeordnet.")));
        return false;
    }
    // RNr takes the item's Nummer.
    storage::Values values{{itemKey(kind), nr}, {"MNr", pnr}, {"Jahr", year}, {"RNr", item->Nummer}};
    if (kind == ItemKind::Insurance) {
        Money amount;
        int staffel = 0;
        // Uniform: the item's amount. Graduated: the chosen step, which must belong to this
        // insurance, with its ENr stored as StaffelNr. Any other fee kind: the typed individual
        // fee, which must pass checkIndividualFee.
        if (item->Beitragsart == kFeeUniform) {
            amount = item->Betrag;
        } else if (item->Beitragsart == kFeeGraduated) {
            const auto st = stepByEnr(app.db, fee.stepEnr);
            if (!st || st->VNr != nr) return false;  // no step chosen: nothing is assigned
            amount = st->Betrag;
            staffel = st->ENr;
        } else {
            if (!checkIndividualFee(fee.amount, app.ui)) return false;
            amount = *fee.amount;
        }
        values.emplace_back(QStringLiteral("Betrag"), storage::mv(amount));
        // Uniform and individual fees store StaffelNr 0, which the list query reads as no step.
        values.emplace_back(QStringLiteral("StaffelNr"), staffel);
    }
    try {
        // Inserts one row in its own transaction; if insertRow throws, commit is not reached and
        // the catch reports the error.
        storage::Transaction step(app.db);
        storage::insertRow(app.db, assignmentTable(kind), values);
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        // Not silent: the user must learn that the person did not get the item.
        reportStorageError(app.ui, app.log, errorContext(kind), e.messages(), e.technical());
        return false;
    }
}

bool removeAssignment(AppContext& app, ItemKind kind, int nr, int pnr) {
    if (refusedInDisplayMode(app)) return false;
    // Cancel returns false before anything is deleted.
    if (!app.ui.confirmOkCancel(QStringLiteral("Wollen Sie die Zuordnung wirklich entfernen?"))) return false;
    try {
        storage::Transaction step(app.db);
        storage::deleteRows(app.db, assignmentTable(kind), itemKey(kind) + QStringLiteral(" = ? AND MNr = ?"), {nr, pnr});
        // Read before commit: the number of rows the delete touched. It is 0, and the result
        // false, when the person had no such assignment.
        const int n = app.db.changes();
        step.commit();
        return n > 0;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, errorContext(kind), e.messages(), e.technical());
        return false;
    }
}

}  // namespace plvx::billing
