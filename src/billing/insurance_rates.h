#pragma once
// The fee rates of an insurance ("Beitragssatz"): the uniform fee of kind 1, the graduated
// steps (STAFFELBEITRAG) of kind 2, and writing a changed fee into the persons' assignments.

#include "common/money.h"
#include "storage/app_context.h"

#include <QString>
#include <optional>
#include <vector>

namespace plvx::billing {

struct FeeStep {
    int ENr = 0;
    int VNr = 0;
    int SNr = 0;  // position 1..n
    QString Bezeichnung;
    Money Betrag;
};

// Kind 1 "OK": the fee must be > 0 ("Bitte geben Sie einen Beitragssatz größer Null ein.");
// marks the insurance (ResInt = 1) and commits. A fee that differs from the stored one is then
// written into the assignments when the insurance has any.
bool setUniformRate(AppContext& app, int vnr, Money fee);

// The steps of an insurance by SNr.
std::vector<FeeStep> stepsOf(storage::Database& db, int vnr);
std::optional<FeeStep> stepByEnr(storage::Database& db, int enr);
std::optional<FeeStep> stepByName(storage::Database& db, int vnr, const QString& name);
// Opening the rate dialog: SNr rewritten 1..n; committed.
void renumberSteps(AppContext& app, int vnr);

// "Bitte eine Bezeichnung eingeben!" / "Bitte geben Sie einen Beitrag größer Null ein."
bool checkStepName(const QString& name, Interaction& ui);
bool checkStepFee(Money fee, Interaction& ui);

// "Anlegen": a step at the end (ENr from the number allocation; failure "Fehler beim Anlegen des
// Staffelbeitrags."); marks the insurance and commits. The ENr or nothing.
std::optional<int> addStep(AppContext& app, int vnr, const QString& name, Money fee);
// "Ändern": a changed fee is written into the assignments of the step when it has any.
bool editStep(AppContext& app, int enr, const QString& name, Money fee);
// "Löschen": refused while persons are assigned to the step; the rest renumbered.
bool deleteStep(AppContext& app, int enr);
// Up (-1) / down (+1) swaps SNr with the neighbour.
bool moveStep(AppContext& app, int enr, int direction);

// Writes `fee` into the assignments of the insurance (kind 1, `enr` 0) or of the step, in blocks
// of a tenth, with the information "Es wurden die Beitragssätze für <n> Personen geändert." or
// "Es wurden keine Beitragssätze geändert.". The number of persons changed, or nothing after an
// error.
[[nodiscard]] std::optional<int> pushFee(AppContext& app, int vnr, int enr, Money fee);

// After the rate dialog closed: a uniform insurance without fee, or a graduated one without
// steps, is set back to individual with its error. Returns the kind of fee afterwards.
QString finishRates(AppContext& app, int vnr);

}  // namespace plvx::billing
