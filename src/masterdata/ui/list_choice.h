#pragma once
// What the small choice dialogs of the member relations share: a read-only grid over a query with
// whole-row selection, and the incremental search of the old lists (the first row whose field is
// at or after the typed text in German order).

#include <QString>

class QLineEdit;
class QTableView;
class QWidget;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::masterdata {

QTableView* choiceGrid(QWidget* parent, ui::QueryModel* model, const QString& objectName);
// The first row whose `field` is at or after `typed` in German order, or -1.
int rowAtOrAfter(const ui::QueryModel& model, const QString& field, const QString& typed);
// Moves the grid to rowAtOrAfter while the user types in `edit`.
void searchAtOrAfter(QLineEdit* edit, QTableView* view, ui::QueryModel* model, const QString& field);
// The selected row, or -1.
int selectedRow(const QTableView* view);

}  // namespace plvx::masterdata
