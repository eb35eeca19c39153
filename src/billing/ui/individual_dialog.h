/*
 * Declares the individual amounts dialog. The accessors hand out the grid, search field, panel,
 * binder, edit state and the current member number, which is 0 when no member is shown. pnr_ is
 * set only by showMember. reject is overridden so that every way of closing asks EditState first.
 */
#pragma once
// "Jahresrechnung: Individualbeträge": the five individual texts and amounts of each member.

#include "storage/app_context.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QTableView;

namespace plvx::ui {
class EditState;
class FieldBinder;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::billing {

class TFAbStammIndividual : public QDialog {
    Q_OBJECT
public:
    TFAbStammIndividual(AppContext& app, QWidget* parent = nullptr);

    QTableView* memberView() const { return view_; }
    QLineEdit* searchEdit() const { return search_; }
    QGroupBox* dataPanel() const { return panel_; }
    ui::FieldBinder& binder() const { return *binder_; }
    ui::EditState& state() const { return *state_; }
    int currentMember() const { return pnr_; }

protected:
    void reject() override;

private:
    void showMember(int row);
    void save();

    AppContext& app_;
    int pnr_ = 0;
    ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* search_ = nullptr;
    QGroupBox* panel_ = nullptr;
    ui::FieldBinder* binder_ = nullptr;
    ui::EditState* state_ = nullptr;
};

}  // namespace plvx::billing
