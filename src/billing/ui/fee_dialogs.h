#pragma once
// The two small questions of an insurance assignment: "Staffelbeitrag" (which step) and
// "Individualbeitrag" (the person's own fee).

#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "common/money.h"
#include "storage/app_context.h"

#include <QDialog>
#include <optional>

class QLabel;
class QTableView;

namespace plvx::ui {
class MoneyEdit;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::billing {

// The steps of an insurance by SNr; OK takes the current one.
class TFAbJahresVersicherungBeitragStaffel : public QDialog {
    Q_OBJECT
public:
    TFAbJahresVersicherungBeitragStaffel(AppContext& app, int vnr, QWidget* parent = nullptr);
    QTableView* stepView() const { return view_; }
    // ENr of the current step, 0 when there is none.
    int chosenStep() const;

private:
    ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
};

// One amount for one person; closing without OK drops the assignment.
class TFAbJahresVersicherungBeitragInd : public QDialog {
    Q_OBJECT
public:
    TFAbJahresVersicherungBeitragInd(AppContext& app, const QString& insurance, const QString& person,
                                     QWidget* parent = nullptr);
    ui::MoneyEdit* feeEdit() const { return fee_; }
    std::optional<Money> fee() const;

private:
    void confirm();
    AppContext& app_;
    ui::MoneyEdit* fee_ = nullptr;
};

// The individual fee of a person asked with the dialog; nothing when it was not confirmed.
std::optional<Money> askIndividualFeeDialog(AppContext& app, QWidget* parent, const ui::DialogRunner& runner,
                                            const QString& insurance, const QString& person);

}  // namespace plvx::billing
