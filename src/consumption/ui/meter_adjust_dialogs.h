#pragma once
// The adjustments of one meter from the window's "Zähler Anpassung" and "Abrechnung" groups:
// its main meter (`TFAbWasserZVHZZu`), price class (`TFAbWasserZVPreis`), credit
// (`TFAbWasserZGut`) and free invoice items (`TFAbWasserZFRP`). Each edits the meter through the
// registry on "OK"; a refusal keeps the dialog open.

#include "consumption/meter_kind.h"
#include "consumption/ui/dialog_parts.h"
#include "storage/app_context.h"

class QComboBox;
class QLineEdit;

namespace plvx::ui {
class MoneyEdit;
}

namespace plvx::consumption {

// A form dialog over one meter of a kind.
class MeterFormDialog : public FormDialog {
    Q_OBJECT
protected:
    MeterFormDialog(const QString& objectName, const QString& caption, AppContext& app, MeterKind kind, int izn,
                    QWidget* parent)
        : FormDialog(objectName, caption, parent), app_(app), kind_(kind), izn_(izn) {}

    AppContext& app_;
    MeterKind kind_;
    int izn_;
};

class TFAbWasserZVHZZu : public MeterFormDialog {
    Q_OBJECT
public:
    TFAbWasserZVHZZu(AppContext& app, MeterKind kind, int izn, QWidget* parent = nullptr);
    QComboBox* choice() const { return choice_; }

protected:
    bool save() override;

private:
    QComboBox* choice_;
};

// The three prices offered as "1,45 €"; "OK" sets the class to the item chosen.
class TFAbWasserZVPreis : public MeterFormDialog {
    Q_OBJECT
public:
    TFAbWasserZVPreis(AppContext& app, MeterKind kind, int izn, QWidget* parent = nullptr);
    QComboBox* choice() const { return choice_; }

protected:
    bool save() override;

private:
    QComboBox* choice_;
};

// The credit of the meter. `askAnother` (electricity): saving asks whether the next meter's
// credit follows.
class TFAbWasserZGut : public MeterFormDialog {
    Q_OBJECT
public:
    TFAbWasserZGut(AppContext& app, MeterKind kind, int izn, QWidget* parent = nullptr);
    plvx::ui::MoneyEdit* creditEdit() const { return credit_; }
    // "Ja" to the question for the next record.
    bool nextRequested() const { return next_; }

protected:
    bool save() override;

private:
    bool next_ = false;
    plvx::ui::MoneyEdit* credit_;
};

class TFAbWasserZFRP : public MeterFormDialog {
    Q_OBJECT
public:
    TFAbWasserZFRP(AppContext& app, MeterKind kind, int izn, QWidget* parent = nullptr);
    QLineEdit* textEdit(int item) const { return item == 1 ? text1_ : text2_; }
    plvx::ui::MoneyEdit* amountEdit(int item) const { return item == 1 ? amount1_ : amount2_; }

protected:
    bool save() override;

private:
    QLineEdit* text1_;
    plvx::ui::MoneyEdit* amount1_;
    QLineEdit* text2_;
    plvx::ui::MoneyEdit* amount2_;
};

using TFAbStromZVHZZu = TFAbWasserZVHZZu;
using TFAbStromZVPreis = TFAbWasserZVPreis;
using TFAbStromZGut = TFAbWasserZGut;
using TFAbStromZFRP = TFAbWasserZFRP;

}  // namespace plvx::consumption
