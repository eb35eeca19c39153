#pragma once
// "Zählerstand erfassen": one reading of the window's current meter. "Weiter" asks whether more
// readings follow and saves; a refused reading keeps the dialog open with what was typed.

#include "consumption/meter_kind.h"
#include "storage/app_context.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace plvx::ui {
class DateEdit;
}

namespace plvx::consumption {

class TFAbWasserZStErf : public QDialog {
    Q_OBJECT
public:
    TFAbWasserZStErf(AppContext& app, MeterKind kind, int izn, QWidget* parent = nullptr);

    // The user asked for the next meter ("Ja" to the question of "Weiter").
    bool nextRequested() const { return next_; }

    plvx::ui::DateEdit* dateEdit() const { return date_; }
    QLineEdit* standEdit() const { return stand_; }
    QRadioButton* interimButton() const { return interim_; }
    QPushButton* weiterButton() const { return weiter_; }

private:
    void weiter();

    AppContext& app_;
    MeterKind kind_;
    int izn_;
    bool next_ = false;
    plvx::ui::DateEdit* date_ = nullptr;
    QLineEdit* stand_ = nullptr;
    QRadioButton* annual_ = nullptr;
    QRadioButton* interim_ = nullptr;
    QPushButton* weiter_ = nullptr;
};

using TFAbStromZStErf = TFAbWasserZStErf;

}  // namespace plvx::consumption
