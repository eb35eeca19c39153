#pragma once
// The three dialogs of the payment window: the invoice whose payment is reversed ("Zahlung
// stornieren: Rechnung auswählen"), the payment record of it ("Rechnungszahlung stornieren"), and
// the collective payment with its bank, date and voucher ("Buchung Sammelzahlung" /
// "Stornierung Sammelzahlung").

#include "bookkeeping/collective_payment.h"

#include <QDialog>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;

namespace plvx::ui {
class DateEdit;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::bank::ui {

class TFBuchZahlungStornoRechnung : public QDialog {
    Q_OBJECT
public:
    explicit TFBuchZahlungStornoRechnung(AppContext& app, QWidget* parent = nullptr);
    QTableView* grid() const { return view_; }
    QLineEdit* nameEdit() const { return name_; }
    QPushButton* okButton() const { return ok_; }
    // The invoice chosen with "OK".
    std::optional<qint64> chosen() const { return chosen_; }

private:
    plvx::ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::optional<qint64> chosen_;
};

class TFBuchZahlungStornoPosten : public QDialog {
    Q_OBJECT
public:
    TFBuchZahlungStornoPosten(AppContext& app, qint64 rnr, QWidget* parent = nullptr);
    QTableWidget* grid() const { return table_; }
    QPushButton* okButton() const { return ok_; }
    // The payment record (ZNr) chosen with "OK".
    std::optional<int> chosen() const { return chosen_; }

private:
    std::vector<bookkeeping::PaymentRecord> records_;
    QTableWidget* table_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::optional<int> chosen_;
};

class TFBuchSammelzahlung : public QDialog {
    Q_OBJECT
public:
    // `reversal`: the candidates are the booked collective payments and the reversal is dated today.
    TFBuchSammelzahlung(AppContext& app, bool reversal, QWidget* parent = nullptr);
    QTableWidget* grid() const { return table_; }
    QRadioButton* bankButton(int n) const { return n == 2 ? bank2_ : bank1_; }
    plvx::ui::DateEdit* dateEdit() const { return date_; }
    QLineEdit* voucherEdit() const { return voucher_; }
    QPushButton* okButton() const { return ok_; }
    // What "OK" chose; nothing after cancelling.
    std::optional<bookkeeping::CollectiveInput> chosen() const { return chosen_; }

private:
    AppContext& app_;
    std::vector<bookkeeping::CollectivePayment> candidates_;
    QTableWidget* table_ = nullptr;
    QRadioButton* bank1_ = nullptr;
    QRadioButton* bank2_ = nullptr;
    plvx::ui::DateEdit* date_ = nullptr;
    QLineEdit* voucher_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::optional<bookkeeping::CollectiveInput> chosen_;
};

}  // namespace plvx::bank::ui
