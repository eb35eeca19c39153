/*
 * Prepares the participant lists and per-person overviews of levies and insurances by writing a
 * print order into PERSON.RNr and pairing it with a heading and a restriction of the assignments.
 * Each report builder first numbers the persons in its own committed transaction and then builds
 * the request through ListStandardDruck, so the report reads the new numbers. participantReport
 * gives nothing when markParticipants returns 0, whether there were no participants or the
 * numbering failed. overviewReport ignores the count and builds its request in any case.
 */
#include "billing/participant_lists.h"

#include "billing/billing_year.h"
#include "billing/insurance_rates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::billing {

namespace {

// Numbers the persons of `pnrs` 1, 2, … in that order; the others keep RNr 0 when `clear`.
void numberPersons(storage::Database& db, const std::vector<storage::Row>& pnrs, bool clear) {
    // Only rows with a nonzero RNr are reset, so persons from an earlier list drop out without
    // rewriting every row.
    if (clear) storage::updateRows(db, QStringLiteral("PERSON"), {{"RNr", 0}}, QStringLiteral("RNr <> 0"), {});
    int n = 0;
    // Numbers follow the order of `pnrs`, which is the caller's ORDER BY; three rows get 1, 2 and
    // 3.
    for (const auto& r : pnrs)
        storage::updateRows(db, QStringLiteral("PERSON"), {{"RNr", ++n}}, QStringLiteral("PNr = ?"), {r.integer("PNr")});
}

}  // namespace

AssignmentFilter participantFilter(ItemKind kind, int nr, int stepEnr) {
    // With a step, the filter is on the step and the insurance, with its values in placeholder
    // order; stepEnr 0 falls through to the item key.
    if (kind == ItemKind::Insurance && stepEnr) return {QStringLiteral("StaffelNr = ? AND VNr = ?"), {stepEnr, nr}};
    return {itemKey(kind) + QStringLiteral(" = ?"), {nr}};
}

int markParticipants(AppContext& app, ItemKind kind, int nr, int stepEnr) {
    const AssignmentFilter f = participantFilter(kind, nr, stepEnr);
    // Selecting from PERSON with IN lists each person once, even with several assignment rows for
    // the item; PNr breaks ties between equal names so the order stays stable.
    const auto persons = app.db.select(
        QStringLiteral("SELECT PNr FROM PERSON WHERE PNr IN (SELECT MNr FROM ") + assignmentTable(kind) +
            QStringLiteral(" WHERE ") + f.where + QStringLiteral(") ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr"),
        f.params);
    try {
        storage::Transaction step(app.db);
        numberPersons(app.db, persons, true);
        step.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Person"), e.messages(), e.technical());
        // A storage error returns 0, which participantReport treats as no participants, but
        // without the "keine Teilnehmer" message.
        return 0;
    }
    // Reached only after a successful commit, so an empty list still clears the old numbers.
    if (persons.empty()) app.ui.information(QStringLiteral("Es sind keine Teilnehmer vorhanden."));
    return int(persons.size());
}

QString participantHeading(storage::Database& db, ItemKind kind, int nr, int stepEnr) {
    const auto item = itemByNr(db, kind, nr);
    if (!item) return QString();
    if (kind == ItemKind::Levy) return item->Bezeichnung;
    if (item->Beitragsart == kFeeUniform) return item->Bezeichnung + QStringLiteral(" - einheitlicher Beitrag");
    if (item->Beitragsart == kFeeGraduated) {
        const auto st = stepByEnr(db, stepEnr);
        // A step that is not found leaves the text after the colon empty.
        return item->Bezeichnung + QStringLiteral(" - Staffelbeitrag: ") + (st ? st->Bezeichnung : QString());
    }
    // Any Beitragsart other than uniform or graduated counts as individual.
    return item->Bezeichnung + QStringLiteral(" - Individuelle Beiträge");
}

int numberPersonsForOverview(AppContext& app, ItemKind kind) {
    // The levy overview numbers every person, deleted ones and non-members included, in PNr order
    // and clears nothing first; the insurance overview numbers only members, by name.
    const auto persons =
        kind == ItemKind::Levy
            ? app.db.select(QStringLiteral("SELECT PNr FROM PERSON ORDER BY PNr"))
            : app.db.select(QStringLiteral("SELECT PNr FROM PERSON WHERE coalesce(Geloescht, 0) = 0 AND Mitglied = 1 "
                                           "ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr"));
    try {
        storage::Transaction step(app.db);
        // The insurance list numbers members only: the others must not keep an old number.
        numberPersons(app.db, persons, kind == ItemKind::Insurance);
        step.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Person"), e.messages(), e.technical());
        return 0;
    }
    return int(persons.size());
}

QString overviewHeading(ItemKind kind, int year) {
    return (kind == ItemKind::Levy ? QStringLiteral("Umlagenteilnehmer Jahresrechnung ")
                                   : QStringLiteral("Versicherungsnehmer Jahresrechnung ")) +
           QString::number(year);
}

// The overview is restricted by year only, for every item.
AssignmentFilter overviewFilter(int year) { return {QStringLiteral("Jahr = ?"), {year}}; }

std::optional<reports::ReportRequest> participantReport(AppContext& app, ItemKind kind, int nr, int stepEnr) {
    // Stops both when nobody is assigned and when the numbering failed.
    if (markParticipants(app, kind, nr, stepEnr) == 0) return std::nullopt;
    const QString heading = participantHeading(app.db, kind, nr, stepEnr);
    const AssignmentFilter filter = participantFilter(kind, nr, stepEnr);
    output::ListStandardDruck print(app);
    return kind == ItemKind::Levy ? print.umlagenteilnehmer(heading, filter)
                                  : print.versicherungsteilnehmer(heading, filter);
}

reports::ReportRequest overviewReport(AppContext& app, ItemKind kind) {
    // The count is ignored; the report is built even after a failed numbering.
    numberPersonsForOverview(app, kind);
    const int year = billingYear(app.db);
    output::ListStandardDruck print(app);
    return kind == ItemKind::Levy ? print.umlagenteilnehmerUebersicht(overviewHeading(kind, year), overviewFilter(year))
                                  : print.versicherungsnehmer(overviewHeading(kind, year), overviewFilter(year));
}

reports::ReportRequest definitionsReport(AppContext& app, ItemKind kind) {
    const int year = billingYear(app.db);
    const output::Filter ofYear{QStringLiteral("Jahr = ?"), {year}};
    output::ListStandardDruck print(app);
    return kind == ItemKind::Levy ? print.umlagen(overviewTitle(kind, year), ofYear)
                                  : print.versicherungen(overviewTitle(kind, year), ofYear);
}

}  // namespace plvx::billing
