/*
 * Shows rows of strings under the given headers in a read-only grid that selects one whole row. It
 * preselects one row when the index is in range and reports the current row as the choice.
 */
#include "bookkeeping/ui/row_choice_dialog.h"

#include "widgets/button_row.h"

#include <QHeaderView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

RowChoiceDialog::RowChoiceDialog(const QString& caption, const QStringList& headers,
                                 const std::vector<QStringList>& rows, int selected, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    resize(560, 360);
    grid_ = new QTableWidget(int(rows.size()), int(headers.size()), this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels(headers);
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Cells past the header count are dropped, and a short row leaves its last cells without an
    // item.
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(headers.size()) && c < rows[size_t(r)].size(); ++c)
            grid_->setItem(r, c, new QTableWidgetItem(rows[size_t(r)][c]));
    // An out-of-range index, such as -1, leaves no row current, so OK does nothing until the user
    // picks one.
    if (selected >= 0 && selected < int(rows.size())) grid_->setCurrentCell(selected, 0);
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        if (chosen()) accept();
    });
    // A double click accepts without the check that OK makes.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons.layout);
}

// currentRow() is -1 when no row is current.
std::optional<int> RowChoiceDialog::chosen() const {
    const int row = grid_->currentRow();
    if (row < 0) return std::nullopt;
    return row;
}

}  // namespace plvx::bookkeeping
