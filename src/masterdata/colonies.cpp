/*
 * Keeps the KOLONIE table in step with the colony numbers the GARTEN rows use. It reads colonies
 * together with their steward's name from PERSON, creates rows for numbers gardens use without
 * one, checks and writes name and target area, and recalculates each colony's area sum, garden
 * count and difference. Every read goes through kColonySelect and colonyFromRow, so each loaded
 * ColonyData carries Obmann. Each write opens a storage::Transaction and commits only after every
 * check inside it passed, so an early return or an exception leaves the guard to roll back.
 * saveColony expects the RecordStamp that colonyStamp took when the editing window opened.
 */
#include "masterdata/colonies.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "common/texts.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"
#include "storage/transaction.h"

namespace plvx::masterdata {

using storage::Row;

namespace {

// Shared head of every colony read: callers append a WHERE or ORDER BY, which is why the text ends
// with a blank. The LEFT JOIN keeps colonies whose MNr matches no person; their OName then comes
// back null.
const QString kColonySelect = QStringLiteral(
    "SELECT k.KolonieNr, k.Text, k.MNr, k.QMSoll, k.QMSumme, k.Differenz, k.BerDatum, k.Gaerten, "
    "p.Name AS OName, p.Vorname AS OVorname FROM KOLONIE k LEFT JOIN PERSON p ON p.PNr = k.MNr ");

// Built once on first use as a function-local static, it maps each KOLONIE column to its
// ColonyData member. Obmann stays outside the binding because it is not a KOLONIE column;
// colonyFromRow fills it separately.
const storage::RecordBinding<ColonyData>& colonyBinding() {
    using storage::field;
    static const storage::RecordBinding<ColonyData> b(QStringLiteral("KOLONIE"), {
        field("KolonieNr", &ColonyData::KolonieNr),
        field("Text", &ColonyData::Text),
        field("MNr", &ColonyData::MNr),
        field("QMSoll", &ColonyData::QMSoll),
        field("QMSumme", &ColonyData::QMSumme),
        field("Differenz", &ColonyData::Differenz),
        field("BerDatum", &ColonyData::BerDatum),
        field("Gaerten", &ColonyData::Gaerten),
    });
    return b;
}

// The steward's name comes from the join with PERSON.
ColonyData colonyFromRow(const Row& r) {
    ColonyData c = colonyBinding().read(r);
    // Only when the join found a person: Name "Meier" and Vorname "Anna" give "Meier, Anna";
    // otherwise Obmann stays empty.
    if (!r.isNull("OName")) c.Obmann = r.text("OName") + QStringLiteral(", ") + r.text("OVorname");
    return c;
}

// Sums of REAL areas keep the areas' own few decimals, not the binary noise of the addition.
double areaSum(double v) { return roundToDecimals(v, 4); }

}  // namespace

// All inserts run in one transaction. If any insert throws, the error is reported under KOLONIE,
// the whole batch rolls back and the returned list is emptied, so the caller never sees numbers
// that were not stored. With nothing missing, the loop is skipped and an empty list is returned.
std::vector<int> createMissingColonies(AppContext& app) {
    std::vector<int> created;
    try {
        storage::Transaction step(app.db);
        // NOT EXISTS picks only colony numbers without a KOLONIE row. DISTINCT gives each number
        // once even when several gardens share it, and ORDER BY makes the returned numbers
        // ascending.
        for (const Row& r : app.db.select(QStringLiteral(
             "SELECT DISTINCT g.Kolonie FROM GARTEN g WHERE g.Kolonie IS NOT NULL "
             "AND NOT EXISTS (SELECT 1 FROM KOLONIE k WHERE k.KolonieNr = g.Kolonie) ORDER BY g.Kolonie"))) {
            const int nr = r.toInt("Kolonie");
            // Only the key is written; name, target and sums keep their column defaults until the
            // dialog or the recalculation fills them.
            storage::insertRow(app.db, QStringLiteral("KOLONIE"), {{"KolonieNr", nr}});
            created.push_back(nr);
        }
        step.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("KOLONIE"), e.messages(), e.technical());
        created.clear();
    }
    return created;
}

// Walks the gardens' colony groups in number order and looks each one up with its own loadColony
// query. A number without a KOLONIE row still gets an entry holding just KolonieNr, so the list
// mirrors what the gardens use rather than what KOLONIE holds.
std::vector<ColonyData> coloniesInUse(storage::Database& db) {
    std::vector<ColonyData> list;
    for (const Row& g : db.select(
             QStringLiteral("SELECT MIN(GNr) AS FirstGNr, Kolonie FROM GARTEN GROUP BY Kolonie ORDER BY Kolonie"))) {
        const int nr = g.toInt("Kolonie");
        auto colony = loadColony(db, nr);
        if (!colony) {
            colony = ColonyData{};
            colony->KolonieNr = nr;
        }
        list.push_back(*colony);
    }
    return list;
}

std::vector<ColonyData> allColonies(storage::Database& db) {
    std::vector<ColonyData> list;
    for (const Row& r : db.select(kColonySelect + QStringLiteral("ORDER BY k.KolonieNr"))) list.push_back(colonyFromRow(r));
    return list;
}

// Null when no row has that number; otherwise the steward name is filled through colonyFromRow, as
// in allColonies.
std::optional<ColonyData> loadColony(storage::Database& db, int kolonieNr) {
    const auto row = db.selectOne(kColonySelect + QStringLiteral("WHERE k.KolonieNr = ?"), {kolonieNr});
    if (!row) return std::nullopt;
    return colonyFromRow(*row);
}

// What the colony's name and target may be, told as information.
static bool colonyInputValid(AppContext& app, const QString& text, double qmSoll) {
    // The limit is kColonyNameInput, counted in QString units. The message repeats the number 20,
    // so the two change together. Only the first failed rule is shown.
    if (text.size() > kColonyNameInput) {
        app.ui.information(QStringLiteral("Der Koloniename darf höchstens 20 Zeichen lang sein."));
        return false;
    }
    // Zero is accepted as target area; only values below it are refused.
    if (qmSoll < 0) {
        app.ui.information(QStringLiteral("Die Soll-Fläche darf nicht negativ sein."));
        return false;
    }
    return true;
}

// The stamp covers Text and QMSoll, the two columns saveColony writes, and is keyed by KolonieNr
// like the update.
storage::RecordStamp colonyStamp(storage::Database& db, int kolonieNr) {
    return storage::RecordStamp::take(db, QStringLiteral("KOLONIE"), QStringLiteral("KolonieNr = ?"), {kolonieNr},
                                      {QStringLiteral("Text"), QStringLiteral("QMSoll")});
}

bool saveColony(AppContext& app, int kolonieNr, const QString& text, double qmSoll,
                const storage::RecordStamp& openedAs) {
    // Validation comes before the transaction opens, so refused input never reaches the database.
    if (!colonyInputValid(app, text, qmSoll)) return false;
    try {
        storage::Transaction step(app.db);
        // The stamp is checked inside the transaction, so the comparison and the update see the
        // same state; returning here lets the guard roll back the empty step.
        if (!openedAs.stillAsShown(app.db, app.ui)) return false;
        storage::updateRows(app.db, QStringLiteral("KOLONIE"), {{"Text", text}, {"QMSoll", qmSoll}},
                            QStringLiteral("KolonieNr = ?"), {kolonieNr});
        // Zero changed rows means no KOLONIE row has this number, for instance one the
        // recalculation deleted meanwhile. The early return leaves the update uncommitted.
        if (app.db.changes() != 1) {
            app.ui.error(QStringLiteral("Die Kolonie ") + QString::number(kolonieNr) +
                         QStringLiteral(" ist nicht vorhanden."));
            return false;
        }
        // Recorded in the same transaction as the update, so the save note and the changed values
        // commit or roll back together.
        storage::noteSaved(app.db, app.clock, QStringLiteral("KOLONIE"), QStringLiteral("KolonieNr = ?"), {kolonieNr});
        step.commit();
    } catch (const storage::StorageError&) {
        app.ui.error(QStringLiteral("Fehler beim Schreiben der Koloniedaten."));
        return false;
    }
    return true;
}

// Each refusal shows its own message: a number below 1, an existing row, then name and target. The
// existence check reads outside the transaction, before the insert. A StorageError from the insert
// is answered with the general write error.
bool addColony(AppContext& app, int kolonieNr, const QString& text, double qmSoll) {
    if (kolonieNr < 1) {
        app.ui.information(QStringLiteral("Bitte eine Koloniennummer ab 1 angeben."));
        return false;
    }
    if (loadColony(app.db, kolonieNr)) {
        app.ui.error(QStringLiteral("Die Kolonie %1 ist bereits vorhanden.").arg(kolonieNr));
        return false;
    }
    if (!colonyInputValid(app, text, qmSoll)) return false;
    try {
        storage::Transaction step(app.db);
        storage::insertRow(app.db, QStringLiteral("KOLONIE"), {{"KolonieNr", kolonieNr}, {"Text", text}, {"QMSoll", qmSoll}});
        step.commit();
    } catch (const storage::StorageError&) {
        app.ui.error(QStringLiteral("Fehler beim Schreiben der Koloniedaten."));
        return false;
    }
    return true;
}

// Reads the colony list first, then lets RunScope with commitBlock 1 drive progress and commits.
// Each colony's figures come from a fresh COUNT/TOTAL query. A StorageError that leaves the outer
// transaction usable is shown, noted in allWritten, and the loop goes on; one that loses it is
// rethrown past finish.
bool recalculateColonies(AppContext& app) {
    // Read once, so every colony written in this run gets the same BerDatum even if the day
    // changes during the walk.
    const QString today = formatDate(app.clock.today());
    const auto colonies = app.db.select(QStringLiteral("SELECT KolonieNr, QMSoll FROM KOLONIE ORDER BY KolonieNr"));
    // Each colony is committed on its own: one that fails leaves the others written.
    storage::RunScope run(app, {.caption = QStringLiteral("Kolonien neu berechnen"), .commitBlock = 1,
                                .errorContext = QStringLiteral("KOLONIE")});
    if (!run.started()) return false;
    // The total is the number of colonies read before the scope started; each iteration advances
    // one step.
    run.progress(QString(), int(colonies.size()));
    bool allWritten = true;
    for (const Row& k : colonies) {
        const int nr = k.toInt("KolonieNr");
        // COUNT and TOTAL without GROUP BY always return one row, even for a colony with no
        // gardens. SQLite's TOTAL gives 0.0 rather than null for an empty set, which is why sums
        // is dereferenced and real() read without checks.
        const auto sums = app.db.selectOne(
            QStringLiteral("SELECT COUNT(*) AS Anzahl, TOTAL(Flaeche) AS Summe FROM GARTEN WHERE Kolonie = ?"), {nr});
        const int count = sums->toInt("Anzahl");
        try {
            storage::Transaction tx(app.db);
            // A colony without gardens is removed, including one made by addColony that has not
            // received its first garden yet.
            if (count == 0) {
                storage::deleteRows(app.db, QStringLiteral("KOLONIE"), QStringLiteral("KolonieNr = ?"), {nr});
            } else {
                // Areas 0.1 and 0.2 add up to 0.30000000000000004 in binary floating point;
                // rounding to four decimals stores 0.3. The difference to the target is rounded
                // the same way.
                const double sum = areaSum(sums->real("Summe"));
                storage::updateRows(app.db, QStringLiteral("KOLONIE"),
                                    {{"QMSumme", sum},
                                     {"Gaerten", count},
                                     {"Differenz", areaSum(k.real("QMSoll") - sum)},
                                     {"BerDatum", today}},
                                    QStringLiteral("KolonieNr = ?"), {nr});
            }
            tx.commit();
        } catch (const storage::StorageError& e) {  // the guard has rolled this colony back
            if (e.transactionLost()) throw;  // nothing more can be written in the caller's scope
            // The message follows the branch that failed: count 0 means the delete was attempted.
            app.ui.error(count == 0 ? QStringLiteral("Fehler beim Löschen der leeren Kolonie.")
                                    : QStringLiteral("Fehler beim Schreiben der Koloniedaten."));
            allWritten = false;
        }
        (void)run.step();  // the recalculation offers no "Abbrechen"
    }
    // finish() is evaluated first, so the scope is closed even when a colony failed. The result is
    // false if either the scope or any colony did not complete.
    return run.finish() && allWritten;
}

}  // namespace plvx::masterdata
