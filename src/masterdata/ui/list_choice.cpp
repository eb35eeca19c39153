/*
 * Helpers for the choice dialogs. choiceGrid preselects the first row, so OK has a target at once.
 * rowAtOrAfter scans rows in order with German comparison, so its result is the nearest match only
 * when the query sorts by that field. searchAtOrAfter applies that scan to every edit of the text.
 */
#include "masterdata/ui/list_choice.h"

#include "widgets/query_model.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

namespace plvx::masterdata {

QTableView* choiceGrid(QWidget* parent, ui::QueryModel* model, const QString& objectName) {
    QTableView* view = ui::readOnlyGrid(parent, model, objectName);
    // An empty model leaves no current row, and selectedRow then gives -1.
    if (model->rowCount() > 0) view->setCurrentIndex(model->index(0, 0));
    return view;
}

int rowAtOrAfter(const ui::QueryModel& model, const QString& field, const QString& typed) {
    for (int row = 0; row < model.rowCount(); ++row)
        if (storage::germanCompare(model.rowAt(row).text(field), typed) >= 0) return row;
    return -1;
}

void searchAtOrAfter(QLineEdit* edit, QTableView* view, ui::QueryModel* model, const QString& field) {
    QObject::connect(edit, &QLineEdit::textEdited, view, [view, model, field](const QString& typed) {
        const int row = rowAtOrAfter(*model, field, typed);
        if (row >= 0) view->setCurrentIndex(model->index(row, 0));
    });
}

int selectedRow(const QTableView* view) {
    const QModelIndex current = view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

}  // namespace plvx::masterdata
