#pragma once
// "Stammdaten Versicherungsbeitrag": the uniform fee of an insurance of kind 1, or the list of
// steps of kind 2; and "Beitragssatz gestaffelt", one step.

#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "common/money.h"
#include "storage/app_context.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace plvx::ui {
class MoneyEdit;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::billing {

class TFAbStammVersicherungBeitrag : public QDialog {
    Q_OBJECT
public:
    TFAbStammVersicherungBeitrag(AppContext& app, int vnr, QWidget* parent = nullptr);

    QGroupBox* uniformPanel() const { return uniform_; }
    QGroupBox* stepPanel() const { return steps_; }
    ui::MoneyEdit* feeEdit() const { return fee_; }
    QTableView* stepView() const { return view_; }
    QPushButton* okButton() const { return ok_; }

    // "Anlegen" and "Ändern" show the step dialog through this; tests replace it.
    void setStepDialogRunner(ui::DialogRunner run) { runStep_ = std::move(run); }
    void addStep();
    void changeStep();
    void deleteStep();
    void moveStep(int direction);

private:
    void confirmUniform();
    int currentStep() const;
    void refresh(int enr);

    AppContext& app_;
    const int vnr_;
    QGroupBox* uniform_ = nullptr;
    QGroupBox* steps_ = nullptr;
    ui::MoneyEdit* fee_ = nullptr;
    ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QPushButton* ok_ = nullptr;
    ui::DialogRunner runStep_;
};

// One step: name and fee. OK checks both and accepts; the caller posts.
class TFAbStammVersicherungStaffel : public QDialog {
    Q_OBJECT
public:
    TFAbStammVersicherungStaffel(AppContext& app, const QString& name, std::optional<Money> fee, QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return name_; }
    ui::MoneyEdit* feeEdit() const { return fee_; }
    QString name() const;
    Money fee() const;

private:
    void confirm();
    AppContext& app_;
    QLineEdit* name_ = nullptr;
    ui::MoneyEdit* fee_ = nullptr;
};

}  // namespace plvx::billing
