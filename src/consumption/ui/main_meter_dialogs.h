#pragma once
// The main meters of a kind (`TFAbWasserZVerHWW` "Hauptzähler Wasserwerke", electricity
// `TFAbStromZVerHEW`): their basic fee, advance rule (percent or flat, exclusive) and flat loss
// charge, new ones (`TFAbWasserHZNeu`), deletion and the overview of the meters attached. The
// dialog works in one transaction: "OK" keeps the changes, "Abbrechen" undoes them; "Neu"
// keeps what was changed before the new main meter is made.

#include "consumption/meter_kind.h"
#include "consumption/main_meters.h"
#include "storage/transaction.h"
#include "widgets/button_row.h"

#include <QDialog>
#include <QMap>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace plvx::ui {
class MoneyEdit;
}

namespace plvx::consumption {

class TFAbWasserZVerHWW : public QDialog {
    Q_OBJECT
public:
    TFAbWasserZVerHWW(AppContext& app, MeterKind kind, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    plvx::ui::MoneyEdit* basicFeeEdit() const { return basicFee_; }
    plvx::ui::MoneyEdit* lossChargeEdit() const { return lossCharge_; }
    QCheckBox* percentBox() const { return percentBox_; }
    QLineEdit* percentEdit() const { return percent_; }
    QCheckBox* flatBox() const { return flatBox_; }
    plvx::ui::MoneyEdit* flatEdit() const { return flat_; }
    QPushButton* button(const QString& caption) const { return buttons_.value(caption); }
    // The main meter shown (IHZNr), 0 when there is none.
    int current() const;

    plvx::ui::DialogRunner runner;  // the new-main-meter dialog
    std::function<void()> showProtocol;

private:
    void reload(int select);
    void showRow(int row);
    // Writes the shown main meter's changed terms; false (reason shown) keeps them on screen.
    bool post();
    void advanceRuleChanged(QCheckBox* ticked, bool on);

    AppContext& app_;
    MeterKind kind_;
    storage::DialogTransaction tx_;
    std::vector<MainMeterData> meters_;
    int row_ = -1;
    bool dirty_ = false;
    QListWidget* list_ = nullptr;
    plvx::ui::MoneyEdit* basicFee_ = nullptr;
    QLabel* lossChargeLabel_ = nullptr;
    plvx::ui::MoneyEdit* lossCharge_ = nullptr;
    QCheckBox* percentBox_ = nullptr;
    QLineEdit* percent_ = nullptr;
    QCheckBox* flatBox_ = nullptr;
    plvx::ui::MoneyEdit* flat_ = nullptr;
    QMap<QString, QPushButton*> buttons_;
};

// "Neu" of the main meters: designation and basic fee; a refusal keeps the dialog open.
class TFAbWasserHZNeu : public QDialog {
    Q_OBJECT
public:
    TFAbWasserHZNeu(AppContext& app, MeterKind kind, QWidget* parent = nullptr);

    int created() const { return created_; }
    QLineEdit* designationEdit() const { return designation_; }
    plvx::ui::MoneyEdit* basicFeeEdit() const { return basicFee_; }
    QPushButton* okButton() const { return ok_; }

private:
    AppContext& app_;
    MeterKind kind_;
    int created_ = 0;
    QLineEdit* designation_ = nullptr;
    plvx::ui::MoneyEdit* basicFee_ = nullptr;
    QPushButton* ok_ = nullptr;
};

using TFAbStromZVerHEW = TFAbWasserZVerHWW;
using TFAbStromHZNeu = TFAbWasserHZNeu;

}  // namespace plvx::consumption
