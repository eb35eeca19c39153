/*
 * Maintains the fee rates of an insurance: the uniform fee stored on VERSICHERUNG and the
 * graduated steps in STAFFELBEITRAG, ordered by SNr. Each change runs in one transaction, either
 * through the local step helper or an explicit Transaction. Setting the uniform fee, adding a step
 * and editing a step also set ResInt to 1 on the insurance. When a committed change alters a fee
 * that persons are assigned to, pushFee then writes the new fee into MITGLIED_VERSICHERUNG in a
 * separate progress run. finishRates runs after the dialog and falls back to the individual kind
 * when no usable rate remains.
 */
#include "billing/insurance_rates.h"

#include "billing/yearly_items.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/record_creators.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"
#include "storage/transaction.h"

#include <algorithm>

namespace plvx::billing {

namespace {

using storage::Database;

// The binding is a function-local static, built once on the first call and reused for every row
// read.
FeeStep stepFromRow(const storage::Row& r) {
    using storage::field;
    static const storage::RecordBinding<FeeStep> b(QStringLiteral("STAFFELBEITRAG"), {
        field("ENr", &FeeStep::ENr),
        field("VNr", &FeeStep::VNr),
        field("SNr", &FeeStep::SNr),
        field("Bezeichnung", &FeeStep::Bezeichnung),
        field("Betrag", &FeeStep::Betrag),
    });
    return b.read(r);
}

// Always called inside the transaction of the step write that caused it, so the mark and the
// change commit together.
void markRatesEdited(Database& db, int vnr) {
    storage::updateRows(db, QStringLiteral("VERSICHERUNG"), {{"ResInt", 1}}, QStringLiteral("VNr = ?"), {vnr});
}

// Reads the steps in SNr, ENr order and rewrites SNr as 1..n with one update per step; for example
// SNr 1, 3, 3 become 1, 2, 3, the lower ENr taking 2.
void renumber(Database& db, int vnr) {
    int n = 0;
    for (const FeeStep& st : stepsOf(db, vnr))
        storage::updateRows(db, QStringLiteral("STAFFELBEITRAG"), {{"SNr", ++n}}, QStringLiteral("ENr = ?"), {st.ENr});
}

// EXISTS yields 0 or 1, so any assignment with this step as StaffelNr gives true.
bool stepAssigned(Database& db, int enr) {
    return db.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM MITGLIED_VERSICHERUNG WHERE StaffelNr = ?)"), {enr})
               .toInt() != 0;
}

// Commits only when write returns true. A false result returns without commit, and a StorageError
// is reported under "Staffelbeitrag"; both give false.
template <typename F>
bool step(AppContext& app, F&& write) {
    try {
        storage::Transaction s(app.db);
        if (!write()) return false;
        s.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Staffelbeitrag"), e.messages(), e.technical());
        return false;
    }
}

}  // namespace

// An unknown insurance, or one not of the uniform kind, gives false without a message. The old fee
// compared below is the value read here, before the update.
bool setUniformRate(AppContext& app, int vnr, Money fee) {
    const auto insurance = itemByNr(app.db, ItemKind::Insurance, vnr);
    if (!insurance || insurance->Beitragsart != kFeeUniform) return false;
    if (!checkFeeAmount(fee, QStringLiteral("Bitte geben Sie einen Beitragssatz größer Null ein."), app.ui)) return false;
    try {
        storage::Transaction s(app.db);
        storage::updateRows(app.db, QStringLiteral("VERSICHERUNG"), {{"Beitrag", storage::mv(fee)}, {"ResInt", 1}},
                            QStringLiteral("VNr = ?"), {vnr});
        s.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Versicherung"), e.messages(), e.technical());
        return false;
    }
    // pushFee with step 0 targets the insurance's assignments as a whole. Its count, 0 included,
    // means success; nothing means an error or cancel.
    if (fee != insurance->Betrag && isAssigned(app.db, ItemKind::Insurance, vnr))
        return pushFee(app, vnr, 0, fee).has_value();
    return true;
}

std::vector<FeeStep> stepsOf(Database& db, int vnr) {
    std::vector<FeeStep> list;
    // ENr breaks ties between equal SNr, giving the same order renumber relies on.
    for (const auto& r : db.select(QStringLiteral("SELECT * FROM STAFFELBEITRAG WHERE VNr = ? ORDER BY SNr, ENr"), {vnr}))
        list.push_back(stepFromRow(r));
    return list;
}

std::optional<FeeStep> stepByEnr(Database& db, int enr) {
    const auto r = db.selectOne(QStringLiteral("SELECT * FROM STAFFELBEITRAG WHERE ENr = ?"), {enr});
    if (!r) return std::nullopt;
    return stepFromRow(*r);
}

// The name is compared exactly, without trimming, while names are stored trimmed; the first
// matching step wins.
std::optional<FeeStep> stepByName(Database& db, int vnr, const QString& name) {
    for (const FeeStep& st : stepsOf(db, vnr))
        if (st.Bezeichnung == name) return st;
    return std::nullopt;
}

void renumberSteps(AppContext& app, int vnr) {
    // The result is not passed on; failures show only through the storage error report.
    step(app, [&] {
        renumber(app.db, vnr);
        return true;
    });
}

bool checkStepName(const QString& name, Interaction& ui) {
    // A name of only whitespace is refused like an empty one.
    if (!name.trimmed().isEmpty()) return true;
    ui.information(QStringLiteral("Bitte eine Bezeichnung eingeben!"));
    return false;
}

bool checkStepFee(Money fee, Interaction& ui) {
    return checkFeeAmount(fee, QStringLiteral("Bitte geben Sie einen Beitrag größer Null ein."), ui);
}

std::optional<int> addStep(AppContext& app, int vnr, const QString& name, Money fee) {
    const auto insurance = itemByNr(app.db, ItemKind::Insurance, vnr);
    // Only graduated insurances take steps; any other kind gives nothing without a message.
    if (!insurance || insurance->Beitragsart != kFeeGraduated) return std::nullopt;
    if (!checkStepName(name, app.ui) || !checkStepFee(fee, app.ui)) return std::nullopt;
    int enr = -1;
    const bool ok = step(app, [&] {
        // Without steps the max is NULL, which toInt turns into 0, so the first step gets SNr 1.
        const int last = app.db.scalar(QStringLiteral("SELECT max(SNr) FROM STAFFELBEITRAG WHERE VNr = ?"), {vnr}).toInt();
        storage::TFTabFunc creators(app.db, app.ui, app.log);
        const storage::Created c = creators.Staffelbeitrag_anlegen({vnr, last + 1, fee, name.trimmed()});
        // On a creation error the insurance is not marked and the transaction is not committed.
        if (c.Fehler) {
            app.ui.error(QStringLiteral("Fehler beim Anlegen des Staffelbeitrags."));
            return false;
        }
        markRatesEdited(app.db, vnr);
        enr = c.number;
        return true;
    });
    if (!ok) return std::nullopt;
    return enr;
}

bool editStep(AppContext& app, int enr, const QString& name, Money fee) {
    const auto old = stepByEnr(app.db, enr);
    if (!old) return false;
    if (!checkStepName(name, app.ui) || !checkStepFee(fee, app.ui)) return false;
    const bool ok = step(app, [&] {
        storage::updateRows(app.db, QStringLiteral("STAFFELBEITRAG"),
                            {{"Bezeichnung", name.trimmed()}, {"Betrag", storage::mv(fee)}}, QStringLiteral("ENr = ?"),
                            {enr});
        markRatesEdited(app.db, old->VNr);
        return true;
    });
    if (!ok) return false;
    // Only the assignments of this step, found by its ENr, get the new fee, and only when the fee
    // differs from the step's earlier one.
    if (fee != old->Betrag && stepAssigned(app.db, enr)) return pushFee(app, old->VNr, enr, fee).has_value();
    return true;
}

bool deleteStep(AppContext& app, int enr) {
    const auto old = stepByEnr(app.db, enr);
    if (!old) return false;
    // Checked before the transaction; an assigned step is never deleted.
    if (stepAssigned(app.db, enr)) {
        app.ui.error(QStringLiteral("Dieser Beitragssatz ist noch Mitgliedern zugeordnet.\n\rLöschen nicht möglich!"));
        return false;
    }
    return step(app, [&] {
        storage::deleteRows(app.db, QStringLiteral("STAFFELBEITRAG"), QStringLiteral("ENr = ?"), {enr});
        // Closes the gap in SNr: deleting SNr 2 of 1, 2, 3 leaves the others as 1, 2.
        renumber(app.db, old->VNr);
        return true;
    });
}

// Swaps SNr with the neighbour in list order; for example the step at index 1 with direction -1
// takes the SNr of index 0 and gives it its own. Both updates share one transaction.
bool moveStep(AppContext& app, int enr, int direction) {
    const auto st = stepByEnr(app.db, enr);
    if (!st) return false;
    const auto list = stepsOf(app.db, st->VNr);
    const auto it = std::find_if(list.begin(), list.end(), [&](const FeeStep& f) { return f.ENr == enr; });
    const auto pos = std::distance(list.begin(), it) + direction;
    // Moving the first step up or the last down gives false and changes nothing.
    if (it == list.end() || pos < 0 || pos >= qsizetype(list.size())) return false;
    const FeeStep& other = list[size_t(pos)];
    return step(app, [&] {
        storage::updateRows(app.db, QStringLiteral("STAFFELBEITRAG"), {{"SNr", other.SNr}}, QStringLiteral("ENr = ?"), {enr});
        storage::updateRows(app.db, QStringLiteral("STAFFELBEITRAG"), {{"SNr", st->SNr}}, QStringLiteral("ENr = ?"),
                            {other.ENr});
        return true;
    });
}

std::optional<int> pushFee(AppContext& app, int vnr, int enr, Money fee) {
    // coalesce turns a missing StaffelNr into 0, so step 0 counts the assignments that have no
    // step.
    const int count = app.db.scalar(QStringLiteral("SELECT count(*) FROM MITGLIED_VERSICHERUNG WHERE VNr = ? "
                                                   "AND coalesce(StaffelNr, 0) = ?"),
                                    {vnr, enr})
                          .toInt();
    if (count == 0) {
        app.ui.information(QStringLiteral("Es wurden keine Beitragssätze geändert."));
        return 0;
    }
    const auto insurance = itemByNr(app.db, ItemKind::Insurance, vnr);
    QString label = insurance ? insurance->Bezeichnung : QString();
    if (enr) {
        if (const auto st = stepByEnr(app.db, enr)) label += u' ' + st->Bezeichnung;
    }
    // With a step, the rows are chosen by StaffelNr alone; with step 0, every assignment of the
    // insurance is chosen by VNr.
    const auto rows = enr ? app.db.select(QStringLiteral("SELECT ZNr FROM MITGLIED_VERSICHERUNG WHERE StaffelNr = ? "
                                                         "ORDER BY ZNr"),
                                          {enr})
                          : app.db.select(QStringLiteral("SELECT ZNr FROM MITGLIED_VERSICHERUNG WHERE VNr = ? ORDER BY ZNr"),
                                          {vnr});
    // Commits in blocks of a tenth of the count; 250 persons give blocks of 25.
    storage::RunScope run(app, {.caption = QStringLiteral("Beitragssätze aktualisieren"), .commitBlock = count / 10,
                                .errorContext = QStringLiteral("Mitglied_Versicherung")});
    if (!run.started()) return std::nullopt;
    run.progress(label, int(rows.size()));
    try {
        for (const auto& r : rows) {
            storage::updateRows(app.db, QStringLiteral("MITGLIED_VERSICHERUNG"), {{"Betrag", storage::mv(fee)}},
                                QStringLiteral("ZNr = ?"), {r.integer("ZNr")});
            // A cancel from the progress window ends the run and gives nothing.
            if (!run.step()) {
                (void)run.cancel();
                return std::nullopt;
            }
        }
    } catch (const storage::StorageError& e) {
        (void)run.fail(e);
        return std::nullopt;
    }
    // The reported number is the count from the first query, not the number of rows updated.
    if (!run.finish(QStringLiteral("Es wurden die Beitragssätze für %1 Personen geändert.").arg(count))) return std::nullopt;
    return count;
}

// Returns the kind of fee after the check, or an empty string for an unknown insurance. If writing
// the individual kind fails, the earlier kind is returned after the error report.
QString finishRates(AppContext& app, int vnr) {
    const auto insurance = itemByNr(app.db, ItemKind::Insurance, vnr);
    if (!insurance) return QString();
    QString message;
    if (insurance->Beitragsart == kFeeUniform && insurance->Betrag.isZero())
        message = QStringLiteral("Der einheitliche Beitragssatz ist Null. \n\rDie Beitragsart wird auf individuell zurückgesetzt!");
    else if (insurance->Beitragsart == kFeeGraduated && stepsOf(app.db, vnr).empty())
        message = QStringLiteral("Es wurden keine Beiträge eingegeben. \n\rDie Beitragsart wird auf individuell zurückgesetzt!");
    if (message.isEmpty()) return insurance->Beitragsart;
    app.ui.error(message);
    try {
        storage::Transaction s(app.db);
        storage::updateRows(app.db, QStringLiteral("VERSICHERUNG"), {{"Beitragsart", kFeeIndividual}},
                            QStringLiteral("VNr = ?"), {vnr});
        s.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Versicherung"), e.messages(), e.technical());
        return insurance->Beitragsart;
    }
    return kFeeIndividual;
}

}  // namespace plvx::billing
