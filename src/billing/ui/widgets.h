#pragma once
// Small pieces the billing dialogs share: a read-only grid, a button with its object name,
// and the display-mode check of an opening dialog.

#include <QString>

#include <functional>

class QAbstractItemModel;
class QDialog;
class QPushButton;
class QTableView;
class QWidget;

namespace plvx::billing {

// A read-only grid of whole rows, one selectable at a time.
QTableView* makeGrid(QWidget* parent, const QString& objectName, QAbstractItemModel* model);

// A button that never becomes the default button by focus (Enter belongs to the fields).
QPushButton* makeButton(QWidget* parent, const QString& caption, const QString& objectName = QString());

// A button whose dialog another part of the program brings: visible and disabled.
QPushButton* laterButton(QWidget* parent, const QString& caption, const QString& why);

// How a dialog shows the dialogs it opens: exec() unless a test put its own runner in, which
// fills the inner dialog and returns its result.
using DialogRunner = std::function<int(QDialog&)>;
int runDialog(const DialogRunner& runner, QDialog& dialog);

// The row of the grid's current index, or -1.
int currentRow(const QTableView* view);
// Makes `row` current (clamped to the rows there are; -1 when there are none).
void selectRow(QTableView* view, int row);

}  // namespace plvx::billing
