#pragma once
// "Eröffnungsbilanzwerte: Saldovorträge Sachkonten" with its two dialogs: booking an opening
// balance ("Eröffnungsbilanzwert buchen") and the date of a reset ("EB-Wert zurücksetzen").

#include "bookkeeping/opening_balances.h"
#include "storage/app_context.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;

namespace plvx::ui {
class DateEdit;
class FieldBinder;
class MoneyEdit;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::bookkeeping {

class TFEBWertBuchen : public QDialog {
    Q_OBJECT
public:
    TFEBWertBuchen(OpeningBalances& balances, const Account& account, Interaction& ui, QWidget* parent = nullptr);

    ui::DateEdit* dateEdit() const { return date_; }
    ui::MoneyEdit* amountEdit() const { return amount_; }
    QRadioButton* soll() const { return soll_; }
    QRadioButton* haben() const { return haben_; }
    QPushButton* okButton() const { return ok_; }

    void accept() override;

private:
    OpeningBalances& balances_;
    Account account_;
    ui::FieldBinder* binder_;
    ui::DateEdit* date_;
    ui::MoneyEdit* amount_;
    QRadioButton* soll_;
    QRadioButton* haben_;
    QPushButton* ok_;
    bool confirming_ = false;  // "OK" is checking the fields
};

class TFEBWertZuruecksetzen : public QDialog {
    Q_OBJECT
public:
    TFEBWertZuruecksetzen(const QString& preset, Interaction& ui, QWidget* parent = nullptr);

    ui::DateEdit* dateEdit() const { return date_; }
    QString date() const;
    // The date, or nothing after "Abbrechen".
    static std::optional<QString> ask(const QString& preset, Interaction& ui, QWidget* parent = nullptr);

private:
    ui::DateEdit* date_;
};

class TFEBWerte : public QDialog {
    Q_OBJECT
public:
    TFEBWerte(AppContext& app, QWidget* parent = nullptr);

    QComboBox* yearChoice() const { return year_; }
    QTableView* accounts() const { return view_; }
    QPushButton* setzen() const { return setzen_; }
    QPushButton* zuruecksetzen() const { return zuruecksetzen_; }
    QLabel* details() const { return details_; }

    // The account selected in the list.
    std::optional<Account> current() const;
    // Selects the account with this number.
    void selectNumber(int knr);

private:
    void chooseYear(int index);
    void showCurrent();
    void set();
    void reset();

    AppContext& app_;
    OpeningBalances balances_;
    QComboBox* year_;
    QTableView* view_;
    ui::QueryModel* model_;
    QLabel* details_;
    QPushButton* setzen_;
    QPushButton* zuruecksetzen_;
};

}  // namespace plvx::bookkeeping
