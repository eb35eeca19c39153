#pragma once
// The current row (and key) of a grid and the choice lists' search: what every dialog with a grid asks
// ("which row/key is current?", "make this one current") and the incremental search of the old
// choice lists (the first row whose field is at or after the typed text in German order).

#include <QString>
#include <QVariant>

class QLineEdit;
class QTableView;
class QWidget;

namespace plvx::ui {

class QueryModel;

// The row of the grid's current index, or -1.
int currentRow(const QTableView* view);
// Makes `row` current (clamped to the rows there are; none when there are none).
void selectRow(QTableView* view, int row);

// Grids whose rows carry a key field (PNr, nr, ENr, Kennzeichen, …): the key of the current row
// (an invalid QVariant when no row is current), and making the row with a key current (when no
// row holds it: false, and the first row current).
QVariant currentKey(const QTableView* view, const QueryModel& model, const QString& field);
int currentKeyInt(const QTableView* view, const QueryModel& model, const QString& field);  // 0 when none
bool selectKey(QTableView* view, const QueryModel& model, const QString& field, const QVariant& key);

// A read-only grid of a choice list with its first row current.
QTableView* choiceGrid(QWidget* parent, QueryModel* model, const QString& objectName);
// The first row whose `field` is at or after `typed` in German order, or -1.
int rowAtOrAfter(const QueryModel& model, const QString& field, const QString& typed);
// Moves the grid to rowAtOrAfter while the user types in `edit`.
void searchAtOrAfter(QLineEdit* edit, QTableView* view, QueryModel* model, const QString& field);

}  // namespace plvx::ui
