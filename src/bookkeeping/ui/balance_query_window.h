#pragma once
// "Abfrage Kontenstand": the accounts of a year, the bookings of the selected one (as account
// or counter account), and "Übersicht", the printout of every account's balance.

#include "bookkeeping/ui/evaluation_output.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace plvx::bookkeeping {

class TFBuchKontenstand : public QDialog {
    Q_OBJECT
public:
    TFBuchKontenstand(AppContext& app, QWidget* parent = nullptr);

    int year() const;
    QComboBox* yearBox() const { return year_; }
    QLineEdit* numberSearch() const { return search_; }
    QTableView* accounts() const { return accounts_; }
    QTableView* bookings() const { return bookings_; }
    QPushButton* overviewButton() const { return overview_; }

    EvaluationOutput output;

private:
    void refresh();
    void showBookings();

    AppContext& app_;
    QComboBox* year_;
    QLineEdit* search_;
    QTableView* accounts_;
    ui::QueryModel* accountModel_;
    QTableView* bookings_;
    ui::QueryModel* bookingModel_;
    QPushButton* overview_;
};

// The bookings grid of the evaluation windows: number, date, voucher, accounts, side, amount, text.
ui::QueryModel* bookingGridModel(AppContext& app, const QString& sql, const QVariantList& params, QObject* parent);

}  // namespace plvx::bookkeeping
