#pragma once
// The transactions of a SEPA file (`TFAbJahresPayment`, "SEPA Lastschriftdatensätze" /
// "SEPA Gutschriftdatensätze"): a grid in the order of the payers' names, the current row in
// detail with its mandate (direct debit) and, for a changed mandate, the previous data; a name
// field that follows the grid and finds the nearest payer while typing; "Liste" writes them into
// the run protocol and previews it.

#include "bank/sepa_maintenance.h"

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::bank::ui {

class TFAbJahresPayment : public QDialog {
    Q_OBJECT
public:
    TFAbJahresPayment(AppContext& app, SepaTransactionList list, QWidget* parent = nullptr);

    QTableView* grid() const { return view_; }
    QLineEdit* nameEdit() const { return name_; }
    QGroupBox* mandatePanel() const { return mandate_; }
    QGroupBox* previousPanel() const { return previous_; }
    // A value of the detail panels by its field name ("PaymentID", "MandatID", "Sequenz", …).
    QLabel* field(const QString& name) const;
    QPushButton* listButton() const { return list_; }
    // How "Liste" shows the run protocol (the print preview by default).
    void setProtocolViewer(std::function<void()> show) { showProtocol_ = std::move(show); }

private:
    void showCurrent();

    AppContext& app_;
    SepaTransactionList list_data_;
    plvx::ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* name_ = nullptr;
    QGroupBox* mandate_ = nullptr;
    QGroupBox* previous_ = nullptr;
    QPushButton* list_ = nullptr;
    std::function<void()> showProtocol_;
};

}  // namespace plvx::bank::ui
