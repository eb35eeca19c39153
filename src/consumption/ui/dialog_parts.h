#pragma once
// Pieces the consumption dialogs share: numbers as the user types and reads them (German
// comma), and the choice of a kind's main meters.

#include "consumption/meter_kind.h"
#include "storage/database.h"

#include <QDialog>
#include <QString>
#include <optional>

class QComboBox;
class QLineEdit;
class QFormLayout;
class QPushButton;

namespace plvx {
class Interaction;
}

namespace plvx::consumption {

// The question of the dialogs that can go on with the next record.
inline const QString kAnotherRecord = QStringLiteral("Möchten Sie noch \n\reinen Datensatz eingeben");

// A number as typed: "1.234,5" with the German comma or a plain "1234.5"; nothing when empty.
// `valid` is false for a text that is no number.
std::optional<double> typedNumber(const QString& text, bool* valid);
// The number in a field (empty: 0); false with "'…' ist keine gültige Zahl!" and the focus on
// the field for a text that is no number.
bool numberOfField(QLineEdit* edit, Interaction& ui, double* value);
// A quantity or rate as shown: shortest form with a comma ("7", "10,5").
QString numberText(double value);
// The main meters of the kind by designation, their IHZNr as item data.
void fillMainMeters(QComboBox* box, storage::Database& db, MeterKind kind);

// A dialog of a few fields: the fields in a form, "OK" saves through the logic and closes, a
// refusal (its reason shown) keeps the dialog open with what was typed; "Abbrechen" changes
// nothing.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    FormDialog(const QString& objectName, const QString& caption, QWidget* parent);
    QPushButton* okButton() const { return ok_; }

protected:
    QFormLayout* form() const { return form_; }
    // Writes what the dialog edits; false when it was refused.
    virtual bool save() = 0;

private:
    QFormLayout* form_;
    QPushButton* ok_;
};

}  // namespace plvx::consumption
