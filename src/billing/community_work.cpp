/*
 * Keeps each member's community work amounts (ARBEIT) for the billing year: the member list of the
 * window, reading and saving one member's amounts, giving many members a share at once, and
 * deleting rows that hold nothing. Every writer first checks display mode and the fee limit, then
 * writes through writeWork, which updates the PNr/Jahr row and inserts it only when the update
 * touched none. The member list, the save check and the mass assignment all use kMembers, so they
 * reach the same persons.
 */
#include "billing/community_work.h"

#include "billing/billing_year.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::billing {

namespace {

// A filter on the PERSON alias p, in which a NULL Geloescht counts as not deleted; every query
// that appends it must name PERSON as p.
const QString kMembers = QStringLiteral("coalesce(p.Geloescht, 0) = 0 AND p.Mitglied = 1");

// Inserts or updates the person's row of the year inside the caller's transaction.
void writeWork(storage::Database& db, int pnr, int year, const storage::Values& values, const storage::Values& insertExtra) {
    storage::updateRows(db, QStringLiteral("ARBEIT"), values, QStringLiteral("PNr = ? AND Jahr = ?"), {pnr, year});
    // changes() counts the rows of the update just run, and 0 means the person has no row for the
    // year yet. When the update finds a row, no insert runs.
    if (db.changes() > 0) return;
    storage::Values all{{"PNr", pnr}, {"Jahr", year}};
    all.insert(all.end(), values.begin(), values.end());
    // insertExtra reaches only a new row: assignWorkShare sets Geleistet to 0 there, while an
    // existing row keeps its credit.
    all.insert(all.end(), insertExtra.begin(), insertExtra.end());
    storage::insertRow(db, QStringLiteral("ARBEIT"), all);
}

}  // namespace

QString workMemberQuery() {
    return QStringLiteral(
               "SELECT p.PNr, p.Name, p.Vorname, p.Name || ', ' || coalesce(p.Vorname, '') AS NameVorname, "
               "(SELECT g.GBez FROM PAECHTER t JOIN GARTEN g ON g.GNr = t.GNr WHERE t.MNr = p.PNr ORDER BY t.GNr "
               "LIMIT 1) AS Garten, b.Bezeichnung AS Status "
               "FROM PERSON p LEFT JOIN BEITRAGSSTATUS b ON b.Kennzeichen = p.Beitragsschluessel WHERE ") +
           kMembers + QStringLiteral(" ORDER BY p.Name COLLATE DE, p.Vorname COLLATE DE, p.PNr");
}

std::optional<WorkAmounts> workOf(storage::Database& db, int pnr, int year) {
    const auto r = db.selectOne(QStringLiteral("SELECT Anteil, Geleistet FROM ARBEIT WHERE PNr = ? AND Jahr = ?"), {pnr, year});
    if (!r) return std::nullopt;
    return WorkAmounts{r->money("Anteil"), r->money("Geleistet")};
}

bool saveWork(AppContext& app, int pnr, const WorkAmounts& amounts) {
    if (refusedInDisplayMode(app)) return false;
    for (const Money& m : {amounts.Anteil, amounts.Geleistet})
        if (const QString problem = feeLimitProblem(m); !problem.isEmpty()) {
            app.ui.error(problem);
            return false;
        }
    // Repeating kMembers here refuses a deleted person or a non-member before anything is written.
    if (app.db.scalar(QStringLiteral("SELECT count(*) FROM PERSON p WHERE p.PNr = ? AND ") + kMembers, {pnr}).toInt() == 0) {
        app.ui.information(QStringLiteral("Die Person %1 ist kein Mitglied.").arg(pnr));
        return false;
    }
    try {
        storage::Transaction step(app.db);
        // The year is read at save time inside the transaction, not taken from the caller.
        writeWork(app.db, pnr, billingYear(app.db),
                  {{"Anteil", storage::mv(amounts.Anteil)}, {"Geleistet", storage::mv(amounts.Geleistet)}}, {});
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Arbeit"), e.messages(), e.technical());
        informationWithProtocol(app.ui, app.log, QStringLiteral("BDE - Fehler beim Speichern der Individualbeträge."));
        return false;
    }
}

QString workAssignmentCondition(const QString& key) {
    // An empty key reaches all members; otherwise one placeholder is added, which each caller
    // binds only when the key is non-empty.
    return key.isEmpty() ? kMembers : kMembers + QStringLiteral(" AND p.Beitragsschluessel = ?");
}

int countWorkAssignment(storage::Database& db, const QString& key) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM PERSON p WHERE ") + workAssignmentCondition(key),
                     key.isEmpty() ? QVariantList{} : QVariantList{key})
        .toInt();
}

std::optional<int> assignWorkShare(AppContext& app, Money amount, const QString& key) {
    if (refusedInDisplayMode(app)) return std::nullopt;
    if (const QString problem = feeLimitProblem(amount); !problem.isEmpty()) {
        app.ui.error(problem);
        return std::nullopt;
    }
    // Same condition as countWorkAssignment, so both reach the same persons as long as the data
    // does not change between the calls.
    const auto persons = app.db.select(
        QStringLiteral("SELECT p.PNr FROM PERSON p WHERE ") + workAssignmentCondition(key) +
            QStringLiteral(" ORDER BY p.Name COLLATE DE, p.Vorname COLLATE DE, p.PNr"),
        key.isEmpty() ? QVariantList{} : QVariantList{key});
    if (persons.empty()) {
        app.ui.information(QStringLiteral("Keine Mitglieder ausgewählt!"));
        return std::nullopt;
    }
    const int year = billingYear(app.db);
    // done is returned only when every person succeeded, and it then equals persons.size().
    int done = 0;
    for (const auto& p : persons) {
        try {
            // A step: its own transaction, or a part of the caller's (the demo association).
            storage::Transaction step(app.db);
            writeWork(app.db, p.toInt("PNr"), year, {{"Anteil", storage::mv(amount)}},
                      {{"Geleistet", storage::mv(Money())}});
            step.commit();
            ++done;
        } catch (const storage::StorageError& e) {
            reportStorageError(app.ui, app.log, QStringLiteral("Arbeit"), e.messages(), e.technical());
            informationWithProtocol(app.ui, app.log, QStringLiteral("BDE - Zuordnung unvollständig durchgeführt!"));
            return std::nullopt;
        }
    }
    return done;
}

void removeEmptyWorkRows(AppContext& app) {
    try {
        storage::Transaction tx(app.db);
        // Covers every year, not only the billing year, and a NULL amount counts as 0.
        storage::deleteRows(app.db, QStringLiteral("ARBEIT"),
                            QStringLiteral("coalesce(Anteil, 0) = 0 AND coalesce(Geleistet, 0) = 0"), {});
        tx.commit();
    } catch (const storage::StorageError& e) {
        // A failed delete is only reported; the function returns normally and the empty rows stay.
        reportStorageError(app.ui, app.log, QStringLiteral("Arbeit"), e.messages(), e.technical());
    }
}

}  // namespace plvx::billing
