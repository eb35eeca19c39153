#pragma once
// "Neuer Zähler" and "Schwundberechnung" of a kind: the new meter with its initial reading, and
// the loss of a main meter against the consumptions of its meters.

#include "consumption/meter_kind.h"
#include "storage/app_context.h"
#include "storage/transaction.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plvx::ui {
class DateEdit;
class MoneyEdit;
}  // namespace plvx::ui

namespace plvx::consumption {

// "OK" asks whether another meter follows and creates the meter; a refusal or a failed save shows its reason and keeps the dialog open
// with everything typed.
class TFAbWasserZVerNeu : public QDialog {
    Q_OBJECT
public:
    TFAbWasserZVerNeu(AppContext& app, MeterKind kind, QWidget* parent = nullptr);

    int createdMeter() const { return created_; }
    // "Ja" to the question for the next record: the window opens the dialog again.
    bool nextRequested() const { return next_; }
    QLineEdit* designationEdit() const { return designation_; }
    QComboBox* gardenChoice() const { return garden_; }
    plvx::ui::DateEdit* dateEdit() const { return date_; }
    QLineEdit* standEdit() const { return stand_; }
    QPushButton* okButton() const { return ok_; }

private:
    void save();

    AppContext& app_;
    MeterKind kind_;
    int created_ = 0;
    bool next_ = false;
    QLineEdit* designation_ = nullptr;
    QComboBox* garden_ = nullptr;
    plvx::ui::DateEdit* date_ = nullptr;
    QLineEdit* stand_ = nullptr;
    plvx::ui::MoneyEdit* credit_ = nullptr;
    QComboBox* priceClass_ = nullptr;
    QComboBox* mainMeter_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// The dialog works in one transaction: "OK" keeps the computed losses, "Abbrechen" undoes them.
class TFAbWasserAbSchwund : public QDialog {
    Q_OBJECT
public:
    TFAbWasserAbSchwund(AppContext& app, MeterKind kind, QWidget* parent = nullptr);

    QComboBox* mainMeterChoice() const { return mainMeter_; }
    QLineEdit* consumptionEdit() const { return consumption_; }
    QPushButton* recomputeButton() const { return recompute_; }
    QPushButton* okButton() const { return ok_; }
    QLabel* lossLabel() const { return loss_; }
    QLabel* sumLabel() const { return sum_; }
    QLabel* countLabel() const { return count_; }

private:
    void show(int ihznr);
    void recompute();

    AppContext& app_;
    MeterKind kind_;
    storage::DialogTransaction tx_;
    QComboBox* mainMeter_ = nullptr;
    QLineEdit* consumption_ = nullptr;
    QLabel* sum_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* of_ = nullptr;
    QLabel* loss_ = nullptr;
    QPushButton* recompute_ = nullptr;
    QPushButton* ok_ = nullptr;
};

using TFAbStromZVerNeu = TFAbWasserZVerNeu;
using TFAbStromAbSchwund = TFAbWasserAbSchwund;

}  // namespace plvx::consumption
