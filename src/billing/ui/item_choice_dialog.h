#pragma once
// "Jahresrechnung: Umlage zuordnen" / "Jahresrechung: Versicherung zuordnen": the items of the
// billing year the person has not got yet; "Zuordnen" gives the current one to the person.

#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "billing/yearly_items.h"
#include "storage/app_context.h"

#include <QDialog>

class QPushButton;
class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::billing {

class ItemChoiceDialog : public QDialog {
    Q_OBJECT
public:
    QTableView* itemView() const { return view_; }
    QPushButton* assignButton() const { return assign_; }
    // The step and fee dialogs of an insurance are shown through this.
    void setDialogRunner(ui::DialogRunner run) { run_ = std::move(run); }
    void assignCurrent();

protected:
    ItemChoiceDialog(AppContext& app, ItemKind kind, int pnr, QWidget* parent);

private:
    void refresh();

    AppContext& app_;
    const ItemKind kind_;
    const int pnr_;
    ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QPushButton* assign_ = nullptr;
    ui::DialogRunner run_;
};

class TFAbJahresUmlageAuswahl : public ItemChoiceDialog {
    Q_OBJECT
public:
    TFAbJahresUmlageAuswahl(AppContext& app, int pnr, QWidget* parent = nullptr);
};

class TFAbJahresVersicherungAuswahl : public ItemChoiceDialog {
    Q_OBJECT
public:
    TFAbJahresVersicherungAuswahl(AppContext& app, int pnr, QWidget* parent = nullptr);
};

}  // namespace plvx::billing
