/*
 * Supplies the save-or-discard flow for dialogs with unsaved edits: saveChanges and reload come
 * from the subclass, and changed_ tracks whether anything was typed.
 */
#include "billing/ui/changes_dialog.h"

#include "common/interaction.h"

namespace plvx::billing {

ChangesDialog::ChangesDialog(Interaction& ui, QWidget* parent) : QDialog(parent), ui_(ui) {}

void ChangesDialog::confirm() {
    // A failed save keeps the dialog open with the edits still in place.
    if (changed_ && !saveChanges()) return;
    changed_ = false;
    accept();
}

void ChangesDialog::abandon() {
    changed_ = false;
    // Discards without asking: the fields are reloaded from storage before the dialog closes.
    reload();
    QDialog::reject();
}

void ChangesDialog::reject() {
    if (changed_) {
        // Answering yes saves and stays open if the save fails; answering no reloads the stored
        // values so the dialog shows no stale edits next time.
        if (ui_.confirmYesNo(QStringLiteral("Wollen Sie die Änderungen speichern?"))) {
            if (!saveChanges()) return;
        } else {
            reload();
        }
        changed_ = false;
    }
    QDialog::reject();
}

}  // namespace plvx::billing
