#pragma once
// "Kontenplan": the accounts of a year with their group's codes, and the commands that open,
// change, delete and align accounts, choose the payment accounts and the closing method.

#include "bookkeeping/chart_of_accounts.h"
#include "bookkeeping/ui/evaluation_output.h"
#include "storage/app_context.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::bookkeeping {

class TFKontenplan : public QDialog {
    Q_OBJECT
public:
    TFKontenplan(AppContext& app, QWidget* parent = nullptr);

    int year() const;
    std::optional<Account> current() const;
    void selectNumber(int knr);

    QComboBox* yearChoice() const { return year_; }
    QLineEdit* numberSearch() const { return search_; }
    QTableView* accounts() const { return view_; }
    QLabel* details() const { return details_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* changeButton() const { return change_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* alignButton() const { return align_; }

    // Where the chart and the account plan go: preview ("Gesamtansucht", "Gesamtansicht") and printer ("Drucken").
    EvaluationOutput output;

Q_SIGNALS:
    void closingCaptionsChanged(const QStringList& captions);

private:
    void refresh(std::optional<int> knr = std::nullopt);
    void showCurrent();
    void addAccount();
    void changeAccount();
    void deleteAccount();
    void alignAccount();
    void paymentAccounts();
    void closingMethod();
    QString codeName(const QString& table, const QString& code) const;

    AppContext& app_;
    ChartOfAccounts chart_;
    QComboBox* year_;
    QLineEdit* search_;
    QTableView* view_;
    ui::QueryModel* model_;
    QLabel* details_;
    QPushButton* add_;
    QPushButton* change_;
    QPushButton* delete_;
    QPushButton* align_;
};

}  // namespace plvx::bookkeeping
