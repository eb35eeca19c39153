/*
 * Reads and sets the current row of a table view over a QueryModel and maps rows to key-field
 * values and back through the model's rows. It also moves the current row as the user types into a
 * search edit. The view's current index is the current row, and selectRow, choiceGrid and the
 * search always set it in column 0.
 */
#include "widgets/grid_rows.h"

#include "widgets/query_model.h"

#include <QLineEdit>
#include <QTableView>

#include <algorithm>

namespace plvx::ui {

int currentRow(const QTableView* view) {
    const QModelIndex i = view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void selectRow(QTableView* view, int row) {
    const int rows = view->model()->rowCount();
    if (rows == 0) {
        view->setCurrentIndex(QModelIndex());
        return;
    }
    // A row past the end or below zero is pulled in: row 7 in a 5-row model becomes 4, and -1
    // becomes 0.
    row = std::clamp(row, 0, rows - 1);
    view->setCurrentIndex(view->model()->index(row, 0));
}

QVariant currentKey(const QTableView* view, const QueryModel& model, const QString& field) {
    const int row = currentRow(view);
    // rowAt uses at(), so an out-of-range row would throw; this check returns an invalid QVariant
    // instead.
    return row >= 0 && row < model.rowCount() ? model.rowAt(row).value(field) : QVariant();
}

int currentKeyInt(const QTableView* view, const QueryModel& model, const QString& field) {
    // toInt of an invalid QVariant gives 0, so 0 also stands for no current row.
    return currentKey(view, model, field).toInt();
}

bool selectKey(QTableView* view, const QueryModel& model, const QString& field, const QVariant& key) {
    const int row = model.find(field, key);
    selectRow(view, row >= 0 ? row : 0);
    return row >= 0;
}

QTableView* choiceGrid(QWidget* parent, QueryModel* model, const QString& objectName) {
    QTableView* view = readOnlyGrid(parent, model, objectName);
    if (model->rowCount() > 0) view->setCurrentIndex(model->index(0, 0));
    return view;
}

int rowAtOrAfter(const QueryModel& model, const QString& field, const QString& typed) {
    for (int row = 0; row < model.rowCount(); ++row)
        if (storage::germanCompare(model.rowAt(row).text(field), typed) >= 0) return row;
    return -1;
}

void searchAtOrAfter(QLineEdit* edit, QTableView* view, QueryModel* model, const QString& field) {
    QObject::connect(edit, &QLineEdit::textEdited, view, [view, model, field](const QString& typed) {
        const int row = rowAtOrAfter(*model, field, typed);
        // When no row is at or after the text, the current row stays where it was.
        if (row >= 0) view->setCurrentIndex(model->index(row, 0));
    });
}

}  // namespace plvx::ui
