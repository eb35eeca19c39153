#pragma once
// A dialog that chooses one row of a short list (a sheet of an account, a journal run): the
// rows in a grid, one preselected, "OK" and "Abbrechen". A double click is "OK".

#include <QDialog>
#include <QStringList>
#include <optional>
#include <vector>

class QTableWidget;

namespace plvx::bookkeeping {

class RowChoiceDialog : public QDialog {
    Q_OBJECT
public:
    RowChoiceDialog(const QString& caption, const QStringList& headers, const std::vector<QStringList>& rows,
                    int selected, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    // The row chosen (its index), nothing while none is current.
    std::optional<int> chosen() const;

private:
    QTableWidget* grid_;
};

}  // namespace plvx::bookkeeping
