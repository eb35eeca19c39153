/*
 * Small helpers for the billing dialogs: buttons that leave the Enter key to the fields, running a
 * nested dialog through an optional runner, and reading or setting the current row of a table
 * view.
 */
#include "billing/ui/widgets.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace plvx::billing {

QPushButton* makeButton(QWidget* parent, const QString& caption, const QString& objectName) {
    auto* b = new QPushButton(caption, parent);
    // With autoDefault off, pressing Enter in a field of the dialog does not trigger this button.
    b->setAutoDefault(false);
    if (!objectName.isEmpty()) b->setObjectName(objectName);
    return b;
}

QPushButton* laterButton(QWidget* parent, const QString& caption, const QString& why) {
    QPushButton* b = makeButton(parent, caption);
    b->setEnabled(false);
    b->setToolTip(why);
    return b;
}

// An empty runner falls back to exec(), the modal loop.
int runDialog(const DialogRunner& runner, QDialog& dialog) { return runner ? runner(dialog) : dialog.exec(); }

int currentRow(const QTableView* view) {
    const QModelIndex i = view->currentIndex();
    // An invalid index, meaning no current cell, gives -1.
    return i.isValid() ? i.row() : -1;
}

void selectRow(QTableView* view, int row) {
    const int rows = view->model()->rowCount();
    if (rows == 0) {
        view->setCurrentIndex(QModelIndex());
        return;
    }
    // Example: with 5 rows, row -1 becomes 0 and row 9 becomes 4.
    row = std::clamp(row, 0, rows - 1);
    view->setCurrentIndex(view->model()->index(row, 0));
}

}  // namespace plvx::billing
