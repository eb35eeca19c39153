#pragma once
// "Jahresrechnung: Umlagen einheitlich zuordnen" / "… Versicherungen einheitlich zuordnen":
// one item of the billing year to the members of chosen fee keys, or all items to all members,
// and cancelling their assignments.

#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "billing/yearly_items.h"
#include "storage/app_context.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::billing {

class MassAssignmentDialog : public QDialog {
    Q_OBJECT
public:
    QTableView* itemView() const { return view_; }
    QTableView* stepView() const { return stepView_; }
    QGroupBox* uniformPanel() const { return uniform_; }
    QGroupBox* stepPanel() const { return steps_; }
    // "Aktiv", "Fördernd", "Beitragsfrei", "Partnerbeitrag" by their keys a, f, -, e.
    QCheckBox* keyBox(const QString& key) const;
    QLabel* countLabel() const { return count_; }
    QPushButton* button(const QString& caption) const;
    // The individual fee dialog of kind 3 is shown through this.
    void setDialogRunner(ui::DialogRunner run) { run_ = std::move(run); }
    int currentItem() const;
    void selectItem(int nr);

protected:
    MassAssignmentDialog(AppContext& app, ItemKind kind, QWidget* parent);

private:
    void itemChanged();
    void countChecked();
    QStringList checkedKeys() const;
    void assign();

    AppContext& app_;
    const ItemKind kind_;
    ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QGroupBox* uniform_ = nullptr;
    QLabel* uniformFee_ = nullptr;
    QGroupBox* steps_ = nullptr;
    ui::QueryModel* stepModel_ = nullptr;
    QTableView* stepView_ = nullptr;
    QLabel* count_ = nullptr;
    ui::DialogRunner run_;
};

class TFAbJahresUmlageZuordnen : public MassAssignmentDialog {
    Q_OBJECT
public:
    TFAbJahresUmlageZuordnen(AppContext& app, QWidget* parent = nullptr);
};

class TFAbJahresVersicherungZuordnen : public MassAssignmentDialog {
    Q_OBJECT
public:
    TFAbJahresVersicherungZuordnen(AppContext& app, QWidget* parent = nullptr);
};

}  // namespace plvx::billing
