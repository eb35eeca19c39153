/*
 * Table model over one SQL query. The constructor and refresh load the rows through
 * Database::select inside a model reset, and data formats each cell by its column's kind for
 * display, check state and alignment. find and searchPrefix scan the rows linearly. The free
 * functions build a read-only grid, give a name column the stretch, and link a line edit's typing
 * to searchPrefix.
 */
#include "widgets/query_model.h"

#include "common/dates.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace plvx::ui {

QueryModel::QueryModel(storage::Database& db, QString sql, QVariantList params, std::vector<Column> columns,
                       QObject* parent)
    : QAbstractTableModel(parent), db_(db), sql_(std::move(sql)), params_(std::move(params)),
      columns_(std::move(columns)) {
    // The query already runs in the constructor, so the database must be usable by this point.
    refresh();
}

void QueryModel::refresh() {
    // The reset pair tells attached views to drop every index and reread rows and columns.
    beginResetModel();
    rows_ = db_.select(sql_, params_);
    endResetModel();
}

void QueryModel::setParams(QVariantList params) {
    params_ = std::move(params);
    refresh();
}

// A flat table: a valid parent has no children.
int QueryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int QueryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QString QueryModel::display(const Column& c, const QVariant& v) {
    if (v.isNull()) return QString();
    switch (c.kind) {
    // Amounts are stored as integer units and converted through Money::fromUnits.
    case Column::Kind::Money: return Money::fromUnits(v.toLongLong()).toGerman();
    case Column::Kind::Date: {
        const QDate iso = QDate::fromString(v.toString(), Qt::ISODate);
        // Text that is not an ISO date is shown as stored.
        return iso.isValid() ? formatDate(iso) : v.toString();
    }
    case Column::Kind::Boolean: return QString();  // shown as a check mark
    default: return v.toString();
    }
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    // An index beyond the current rows, such as one held across a refresh, gives an empty
    // QVariant.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Column& c = columns_.at(size_t(index.column()));
    const QVariant& v = rows_.at(size_t(index.row())).value(c.field);
    switch (role) {
    case Qt::DisplayRole: return display(c, v);
    case Qt::CheckStateRole:
        // Any non-zero value counts as checked.
        if (c.kind == Column::Kind::Boolean) return v.toLongLong() != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (c.kind == Column::Kind::Money || c.kind == Column::Kind::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return columns_.at(size_t(section)).caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

int QueryModel::find(const QString& field, const QVariant& value) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].value(field) == value) return int(i);
    return -1;
}

int QueryModel::searchPrefix(const QString& field, const QString& prefix) const {
    // An empty prefix would match the first row; returning -1 makes connectIncrementalSearch leave
    // the current row alone.
    if (prefix.isEmpty()) return -1;
    const QString key = storage::germanSortKey(prefix);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (storage::germanSortKey(rows_[i].text(field)).startsWith(key)) return int(i);
    return -1;
}

QTableView* readOnlyGrid(QWidget* parent, QAbstractItemModel* model, const QString& objectName) {
    auto* view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

void stretchNameColumn(QTableView* view, int column, int chars) {
    QHeaderView* header = view->horizontalHeader();
    // The name column takes the stretch instead of the last column.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(column, QHeaderView::Stretch);
    const int name = view->fontMetrics().averageCharWidth() * chars;
    // Lowers the header's minimum section size to the name width if that is smaller, and never
    // raises it.
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), name));
    int others = 0;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (c != column && !view->isColumnHidden(c))
            others += std::max(header->sectionSize(c), header->sectionSizeHint(c));
    // For example, other columns of 300, a name of 7 × 30 = 210, a frame of 1 on each side and a
    // 15 px scroll bar give a minimum of 527.
    view->setMinimumWidth(others + name + 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width());
}

void connectIncrementalSearch(QLineEdit* edit, QTableView* view, QueryModel* model, const QString& field) {
    QObject::connect(edit, &QLineEdit::textEdited, view, [view, model, field](const QString& text) {
        const int row = model->searchPrefix(field, text);
        // With no match, the current row stays.
        if (row < 0) return;
        const QModelIndex index = model->index(row, 0);
        view->setCurrentIndex(index);
        view->scrollTo(index);
    });
}

}  // namespace plvx::ui
