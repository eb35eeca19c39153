#pragma once
// Small pieces the billing dialogs share: a button with its object name, how a dialog shows the
// dialogs it opens, and the current row of a grid. The grids themselves are the kit's
// ui::readOnlyGrid.

#include <QString>

#include <functional>

class QDialog;
class QPushButton;
class QTableView;
class QWidget;

namespace plvx::billing {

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
