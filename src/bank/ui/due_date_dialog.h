#pragma once
// The due date of a SEPA file ("Lastschriftdatei", label "Fälligkeitsdatum:"): preset with the
// earliest day the bank takes, today + 9 days; an earlier date is refused when the field is left
// and the earliest put back.

#include "storage/app_context.h"

#include <QDate>
#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace plvx::ui {
class FieldBinder;
}

namespace plvx::bank::ui {

class TFAbJahresErstellungFaelligDatum : public QDialog {
    Q_OBJECT
public:
    explicit TFAbJahresErstellungFaelligDatum(AppContext& app, QWidget* parent = nullptr);

    QLineEdit* dateEdit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The due date after "OK"; nothing after cancelling or with an empty field.
    std::optional<QDate> result() const { return result_; }

private:
    AppContext& app_;
    QLineEdit* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    plvx::ui::FieldBinder* binder_ = nullptr;
    std::optional<QDate> result_;
};

}  // namespace plvx::bank::ui
