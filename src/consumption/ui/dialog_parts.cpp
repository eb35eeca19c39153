/*
 * Turns typed text into numbers and back using the German decimal comma, fills a combo box with a
 * kind's main meters, and builds the shared form dialog. The dialog's OK button calls the
 * subclass's save() and closes only when it returns true.
 */
#include "consumption/ui/dialog_parts.h"

#include "common/interaction.h"
#include "consumption/main_meters.h"

#include "widgets/button_row.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::consumption {

std::optional<double> typedNumber(const QString& text, bool* valid) {
    *valid = true;
    QString number = text.trimmed();
    // Blank text is valid but has no number, so callers can treat an empty field as 0.
    if (number.isEmpty()) return std::nullopt;
    // Dots count as thousands separators only when a comma is present: "1.234,5" becomes "1234.5",
    // while "1234.5" with no comma is left as it is.
    if (number.contains(u',')) number = number.remove(u'.').replace(u',', u'.');
    const double value = number.toDouble(valid);
    return *valid ? std::optional<double>(value) : std::nullopt;
}

bool numberOfField(QLineEdit* edit, Interaction& ui, double* value) {
    bool valid = true;
    const auto number = typedNumber(edit->text(), &valid);
    if (!valid) {
        ui.error(u'\'' + edit->text() + QStringLiteral("' ist keine gültige Zahl!"));
        edit->setFocus();
        return false;
    }
    *value = number.value_or(0);
    return true;
}

QString numberText(double value) { return QString::number(value).replace(u'.', u','); }

void fillMainMeters(QComboBox* box, storage::Database& db, MeterKind kind) {
    for (const auto& m : listMainMeters(db, kind)) box->addItem(m.HZBez, m.IHZNr);
}

FormDialog::FormDialog(const QString& objectName, const QString& caption, QWidget* parent) : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(caption);
    form_ = new QFormLayout;
    const plvx::ui::ButtonRow row = plvx::ui::addButtonRow(this);
    ok_ = row.ok;
    // When save() returns false, accept() is skipped, so the dialog stays open with what was
    // typed.
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (save()) accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    layout->addLayout(row.layout);
}

}  // namespace plvx::consumption
