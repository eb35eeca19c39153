#pragma once
// "Zahlungskonten für die Jahresrechnungen" and, before the first choice, the closing of
// outdated open invoices.

#include "bookkeeping/payment_accounts.h"
#include "storage/app_context.h"

#include <QDialog>
#include <array>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace plvx::ui {
class FieldBinder;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::bookkeeping {

class TFVeralteteRechnungen : public QDialog {
    Q_OBJECT
public:
    TFVeralteteRechnungen(AppContext& app, int calendarYear, QWidget* parent = nullptr);
    const std::vector<QCheckBox*>& years() const { return boxes_; }
    void accept() override;

private:
    AppContext& app_;
    int calendarYear_;
    std::vector<OutdatedInvoiceYear> years_;
    std::vector<QCheckBox*> boxes_;
};

class TFZahlungskonten : public QDialog {
    Q_OBJECT
public:
    TFZahlungskonten(AppContext& app, QWidget* parent = nullptr);

    // Opens the dialog for outdated open invoices first when it is due.
    int exec() override;
    void accept() override;

    QTableView* accounts() const { return view_; }
    const std::array<QLineEdit*, 4>& fields() const { return fields_; }
    QPushButton* defaultsButton() const { return defaults_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFields();

    AppContext& app_;
    PaymentAccounts payments_;
    QTableView* view_;
    ui::QueryModel* model_;
    std::array<QLineEdit*, 4> fields_{};
    ui::FieldBinder* binder_;
    QPushButton* defaults_;
};

}  // namespace plvx::bookkeeping
