#pragma once
// "Kontenblätter": the accounts of a year with their posted bookings and their sheets, and the
// commands that create the next sheet of one account or of all, check which accounts have new
// bookings, and print a sheet again.

#include "bookkeeping/account_sheets.h"
#include "bookkeeping/ui/evaluation_output.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace plvx::bookkeeping {

class TFBuchKontenblatt : public QDialog {
    Q_OBJECT
public:
    TFBuchKontenblatt(AppContext& app, QWidget* parent = nullptr);

    int year() const;
    QComboBox* yearBox() const { return year_; }
    QLineEdit* numberSearch() const { return search_; }
    QTableView* accounts() const { return accounts_; }
    QTableView* bookings() const { return bookings_; }
    QTableView* sheets() const { return sheets_; }
    QPushButton* button(const QString& objectName) const;

    EvaluationOutput output;

private:
    void refresh();
    void showAccount();
    int currentIknr() const;
    void createOne();
    void createCurrent();
    void checkSheets();
    void printSheet();

    AppContext& app_;
    AccountSheets logic_;
    QComboBox* year_;
    QLineEdit* search_;
    QTableView* accounts_;
    ui::QueryModel* accountModel_;
    QTableView* bookings_;
    ui::QueryModel* bookingModel_;
    QTableView* sheets_;
    ui::QueryModel* sheetModel_;
};

}  // namespace plvx::bookkeeping
