#pragma once
// A read-only grid model over one query: the rows of a program-written SELECT with bound
// parameters, the columns with their captions and German formatting (amounts "1.234,56",
// dates dd.mm.yyyy, booleans as check marks), and the incremental search of the lists
// (the first row whose text begins with what the user typed, in German order).

#include "storage/database.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVariantList>
#include <vector>

class QLineEdit;
class QTableView;
class QWidget;

namespace plvx::ui {

struct Column {
    enum class Kind { Text, Integer, Money, Date, Boolean };
    QString field;    // column of the query
    QString caption;  // header text
    Kind kind = Kind::Text;
};

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `sql` is program text; what the user typed only ever goes into `params`.
    QueryModel(storage::Database& db, QString sql, QVariantList params, std::vector<Column> columns,
               QObject* parent = nullptr);

    // Runs the query again (after a change, or with new parameters).
    void refresh();
    void setParams(QVariantList params);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The whole row of the query (also the columns the grid does not show).
    const storage::Row& rowAt(int row) const { return rows_.at(size_t(row)); }
    // The first row whose `field` equals `value`, or -1: finds a record again after refresh().
    int find(const QString& field, const QVariant& value) const;
    // The first row whose `field` begins with `prefix` in German order (letter case, umlauts
    // and "ß" as the collation DE treats them), or -1. An empty prefix gives -1.
    int searchPrefix(const QString& field, const QString& prefix) const;

    // The text a cell shows.
    static QString display(const Column& column, const QVariant& value);

private:
    storage::Database& db_;
    QString sql_;
    QVariantList params_;
    std::vector<Column> columns_;
    std::vector<storage::Row> rows_;
};

// The read-only grid of the lists: whole rows, one at a time, no row numbers, the last column
// taking the rest of the width.
QTableView* readOnlyGrid(QWidget* parent, QAbstractItemModel* model, const QString& objectName);

// A column that holds names takes the width the others leave, and never less than `chars`
// average characters: the grid's minimum width makes room for it beside the other columns.
void stretchNameColumn(QTableView* view, int column, int chars = 30);

// Moves `view` to the row that the text of `edit` begins, while the user types.
void connectIncrementalSearch(QLineEdit* edit, QTableView* view, QueryModel* model, const QString& field);

}  // namespace plvx::ui
