/*
 * Routes the three ways of closing the dialog. confirm posts through the subclass's saveChanges
 * and closes only on success. abandon reloads and closes without asking. reject (Esc, title bar)
 * asks through mayCloseWithChanges. Each path clears changed_ before it closes.
 */
#include "widgets/changes_dialog.h"

#include "widgets/button_row.h"
#include "widgets/pending_changes.h"

#include <QPushButton>

namespace plvx::ui {

ChangesDialog::ChangesDialog(Interaction& ui, QWidget* parent) : QDialog(parent), ui_(ui) {}

void ChangesDialog::confirm() {
    if (changed_ && !saveChanges()) return;
    changed_ = false;
    accept();
}

void ChangesDialog::abandon() {
    changed_ = false;
    reload();
    // QDialog::reject is called directly rather than the overridden reject, so abandoning never
    // asks the save question.
    QDialog::reject();
}

void ChangesDialog::reject() {
    if (!mayCloseWithChanges(ui_, changed_, [this] { return saveChanges(); }, [this] { reload(); })) return;
    changed_ = false;
    QDialog::reject();
}

ButtonRow ChangesDialog::addConfirmRow(const QList<QWidget*>& leading) {
    ButtonRow row = footButtons(this, leading);
    connect(row.ok, &QPushButton::clicked, this, &ChangesDialog::confirm);
    connect(row.cancel, &QPushButton::clicked, this, &ChangesDialog::abandon);
    return row;
}

}  // namespace plvx::ui
