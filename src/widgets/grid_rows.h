#pragma once
// The current row of a grid and the choice lists' search: what every dialog with a grid asks
// ("which row is current?", "make this one current") and the incremental search of the old
// choice lists (the first row whose field is at or after the typed text in German order).

#include <QString>

class QLineEdit;
class QTableView;
class QWidget;

namespace plvx::ui {

class QueryModel;

// The row of the grid's current index, or -1.
int currentRow(const QTableView* view);
// Makes `row` current (clamped to the rows there are; none when there are none).
void selectRow(QTableView* view, int row);

// A read-only grid of a choice list with its first row current.
QTableView* choiceGrid(QWidget* parent, QueryModel* model, const QString& objectName);
// The first row whose `field` is at or after `typed` in German order, or -1.
int rowAtOrAfter(const QueryModel& model, const QString& field, const QString& typed);
// Moves the grid to rowAtOrAfter while the user types in `edit`.
void searchAtOrAfter(QLineEdit* edit, QTableView* view, QueryModel* model, const QString& field);

}  // namespace plvx::ui
