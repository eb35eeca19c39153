/*
 * Sizes the name columns of table views, and name lists, to their contents, capped at 60 average
 * character widths. fitNameColumns widens the further columns to their content and hands the first
 * column to stretchNameColumn as a character count. It repeats this after every model reset or row
 * insertion.
 */
#include "widgets/name_columns.h"

#include "widgets/query_model.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

namespace plvx::ui {
namespace {

// The widest entry of the column, its title included, at most `cap` pixels: one absurd entry
// must not push the window off the screen.
int contentWidth(QTableView* view, int column, int cap) {
    const int title = view->horizontalHeader()->sectionSizeHint(column);
    // QTableView hides the public sizeHintForColumn of its base.
    const int widest = static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column);
    // For example, a title of 80 px, a widest entry of 900 px and a cap of 420 px (7 px × 60) give
    // 420.
    return std::min(std::max(widest, title), cap);
}

}  // namespace

void fitNameColumns(QTableView* view, const QList<int>& columns, int chars) {
    if (columns.isEmpty() || !view->model()) return;
    auto fit = [view, columns, chars] {
        QHeaderView* header = view->horizontalHeader();
        const int average = std::max(1, view->fontMetrics().averageCharWidth());
        const int cap = average * 60;
        // Starting at index 1 skips the first column; the further columns only grow, never shrink.
        for (qsizetype i = 1; i < columns.size(); ++i)
            header->resizeSection(columns[i], std::max(header->sectionSize(columns[i]), contentWidth(view, columns[i], cap)));
        const int needed = std::max(average * chars, contentWidth(view, columns.front(), cap));
        // Rounds up to whole characters: 143 px needed at 7 px per character gives 21.
        stretchNameColumn(view, columns.front(), (needed + average - 1) / average);
    };
    fit();
    // The lambda holds copies of view, columns and chars, so it stays usable after this returns;
    // passing the view as context ends the connection when the view is destroyed.
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, view, fit);
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, view, fit);
}

void fitListToContents(QListView* list) {
    const int cap = list->fontMetrics().averageCharWidth() * 60;
    const int content = std::min(list->sizeHintForColumn(0), cap);
    // The minimum width is the content plus both frame sides plus a vertical scroll bar, and never
    // drops below the present minimum.
    list->setMinimumWidth(std::max(list->minimumWidth(), content + 2 * list->frameWidth() +
                                                             list->verticalScrollBar()->sizeHint().width()));
}

}  // namespace plvx::ui
