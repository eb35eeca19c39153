#pragma once
// "Belegbuchung" (`TFBuchBuchVorlauf`): typing vouchers, correcting them, grouping them under a
// reconciliation sum and posting them. The year question ("Buchungsjahr") and the
// carry-over dialog ("Vortrag") come with it.

#include "bookkeeping/voucher_entry.h"
#include "storage/app_context.h"

#include <QDialog>
#include <optional>

class QButtonGroup;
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

namespace plvx::bookkeeping {

// "Buchungsjahr": digits only, prefilled with the calendar year.
class TFBuchungsjahr : public QDialog {
    Q_OBJECT
public:
    TFBuchungsjahr(AppContext& app, QWidget* parent = nullptr);
    QLineEdit* yearEdit() const { return edit_; }
    std::optional<int> year() const { return year_; }
    void accept() override;
    // The year chosen; closing the dialog without a valid year gives the calendar year.
    static int ask(AppContext& app, QWidget* parent = nullptr);

private:
    AppContext& app_;
    QLineEdit* edit_;
    std::optional<int> year_;
};

// "Vortrag": amount, date, side and account of a group's carry-over line.
class TFVortrag : public QDialog {
    Q_OBJECT
public:
    TFVortrag(VoucherEntry& entry, AppContext& app, QWidget* parent = nullptr);
    ui::MoneyEdit* amountEdit() const { return amount_; }
    ui::DateEdit* dateEdit() const { return date_; }
    QRadioButton* haben() const { return haben_; }
    QComboBox* account() const { return account_; }
    void accept() override;

private:
    VoucherEntry& entry_;
    ui::MoneyEdit* amount_;
    ui::DateEdit* date_;
    QRadioButton* soll_;
    QRadioButton* haben_;
    QComboBox* account_;
};

class TFBuchBuchVorlauf : public QDialog {
    Q_OBJECT
public:
    // Without a year the window asks for it when it is shown with exec().
    TFBuchBuchVorlauf(AppContext& app, QWidget* parent = nullptr, std::optional<int> year = std::nullopt);

    // Opens the booking year; false when voucher entry cannot start in it.
    bool start(int year);
    int exec() override;
    void done(int result) override;

    VoucherEntry& entry() { return entry_; }
    QTableView* lines() const { return view_; }
    QLabel* sumLabel() const { return sum_; }
    QGroupBox* outputTax() const { return outputTax_; }
    QGroupBox* inputTax() const { return inputTax_; }
    // The buttons by their object name ("btnEingeben", "btnUebernehmen", "btnBuchen", …).
    QPushButton* button(const QString& name) const;
    // The entry field bound to a VORBUCHUNG field name.
    QWidget* field(const QString& name) const;
    // The name shown beside "Konto" or "Gegenkonto".
    QLabel* accountNameLabel(const QString& field) const;

private:
    QPushButton* addButton(const QString& name, const QString& caption, void (TFBuchBuchVorlauf::*slot)());
    void updateState();
    void refreshLines();
    void loadDraft();
    void storeDraft();
    void showTaxChoices();
    QString chosenKey() const;
    void selectLine(int nr);
    std::optional<int> currentNr() const;

    void eingeben();
    void uebernehmen();
    void abbrechen();
    void beenden();
    void vortrag();
    void summeBestaetigen();
    void korrigieren();
    void einfuegen();
    void aendern();
    void loeschen();
    void korrekturBeenden();
    void buchen();
    void alleLoeschen();

    bool eventFilter(QObject* watched, QEvent* event) override;

    AppContext& app_;
    VoucherEntry entry_;
    std::optional<int> requestedYear_;
    bool started_ = false;
    bool finishing_ = false;  // "Beenden" pressed: " buchen" and " löschen" show

    QLabel* title_;
    QTableView* view_;
    ui::QueryModel* model_;
    ui::FieldBinder* binder_;
    ui::DateEdit* datum_;
    QLineEdit* belegnr_;
    QLineEdit* konto_;
    QLineEdit* gegenkonto_;
    ui::MoneyEdit* betrag_;
    QRadioButton* soll_;
    QRadioButton* haben_;
    QLineEdit* text_;
    QGroupBox* outputTax_;
    QGroupBox* inputTax_;
    QButtonGroup* outputKeys_;
    QButtonGroup* inputKeys_;
    QLabel* sum_;
    QList<QPushButton*> buttons_;
};

}  // namespace plvx::bookkeeping
