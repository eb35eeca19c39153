#pragma once
// "Zahlung der Jahresrechnungen buchen" (`TFBuchBuchZahlung`): the open invoices of a year with a
// name search, the payment of the selected invoice (amount preset with what is open, date, payment
// account, voucher), its reversal, and the collective payment of a SEPA file and its reversal.
// Payments are booked in the calendar year; for an invoice year before it a hint says so and only
// single payments are offered.

#include "bookkeeping/payments.h"
#include "widgets/button_row.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace plvx::ui {
class DateEdit;
class FieldBinder;
class MoneyEdit;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::bank::ui {

class TFBuchBuchZahlung : public QDialog {
    Q_OBJECT
public:
    explicit TFBuchBuchZahlung(AppContext& app, QWidget* parent = nullptr);

    QComboBox* yearBox() const { return year_; }
    QTableView* grid() const { return view_; }
    QLineEdit* nameEdit() const { return name_; }
    QGroupBox* entryPanel() const { return entry_; }
    plvx::ui::MoneyEdit* amountEdit() const { return amount_; }
    plvx::ui::DateEdit* dateEdit() const { return date_; }
    QLineEdit* voucherEdit() const { return voucher_; }
    QRadioButton* kindButton(bookkeeping::PaymentKind kind) const;
    QCheckBox* confirmBox() const { return confirm_; }
    QLabel* hint() const { return hint_; }
    QPushButton* button(const QString& caption) const;
    // The invoice selected in the grid, or 0.
    qint64 currentInvoice() const;
    void selectInvoice(qint64 rnr);
    // How the window runs its dialogs (exec() unless a test fills them).
    void setDialogRunner(plvx::ui::DialogRunner run) { run_ = std::move(run); }

private:
    void chooseYear();
    void showInvoice();
    void resetEntry();
    void book();
    void reverse();
    void collective(bool reversal);
    void refresh(qint64 keep);
    void updateCommands();

    AppContext& app_;
    bool accountsReady_ = false;
    int calendarYear_ = 0;
    QComboBox* year_ = nullptr;
    plvx::ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* name_ = nullptr;
    QGroupBox* entry_ = nullptr;
    plvx::ui::MoneyEdit* amount_ = nullptr;
    plvx::ui::DateEdit* date_ = nullptr;
    QLineEdit* voucher_ = nullptr;
    QRadioButton* kinds_[4] = {};
    QCheckBox* confirm_ = nullptr;
    QLabel* hint_ = nullptr;
    plvx::ui::FieldBinder* binder_ = nullptr;
    plvx::ui::DialogRunner run_;
};

}  // namespace plvx::bank::ui
