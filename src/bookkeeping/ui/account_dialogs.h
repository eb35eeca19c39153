#pragma once
// The account dialogs of the chart window: "Kontendefinition hinzufügen" with its "Steuerabzug",
// "Neues Konto", "Kontendefinition ändern" and "Kontenplan: Kontenbeschriftung ändern".

#include "bookkeeping/chart_of_accounts.h"
#include "storage/app_context.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace plvx::ui {
class FieldBinder;
}

namespace plvx::bookkeeping {

class GroupSelector;
class TaxChoicePanel;

// "Für das Konto ist ein automatischer Steuerabzug möglich." – the tax choice for an account
// opened from a group with a tax kind.
class TFSteuerabzug : public QDialog {
    Q_OBJECT
public:
    TFSteuerabzug(storage::Database& db, const AccountGroup& group, QWidget* parent = nullptr);
    TaxChoicePanel* panel() const { return panel_; }
    TaxChoice choice() const;

private:
    TaxChoicePanel* panel_;
};

class TFKontoHinzufuegen : public QDialog {
    Q_OBJECT
public:
    TFKontoHinzufuegen(AppContext& app, int year, QWidget* parent = nullptr);

    GroupSelector* selector() const { return selector_; }
    QPushButton* takeButton() const { return take_; }
    // "Neu anlegen" was pressed: the caller opens "Neues Konto".
    bool newRequested() const { return newRequested_; }

private:
    void take();

    AppContext& app_;
    ChartOfAccounts chart_;
    int year_;
    GroupSelector* selector_;
    QLabel* number_;
    QPushButton* take_;
    bool newRequested_ = false;
};

class TFKontoNeu : public QDialog {
    Q_OBJECT
public:
    TFKontoNeu(AppContext& app, int year, QWidget* parent = nullptr);

    GroupSelector* selector() const { return selector_; }
    QLineEdit* numberEdit() const { return number_; }
    QLineEdit* nameEdit() const { return name_; }
    TaxChoicePanel* taxPanel() const { return tax_; }
    QPushButton* takeButton() const { return take_; }

private:
    void groupChanged();
    void proposeNumber();
    void take();

    AppContext& app_;
    ChartOfAccounts chart_;
    int year_;
    GroupSelector* selector_;
    QLineEdit* number_;
    QLineEdit* name_;
    TaxChoicePanel* tax_;
    ui::FieldBinder* binder_;
    QPushButton* take_;
};

class TFKontoAendern : public QDialog {
    Q_OBJECT
public:
    TFKontoAendern(AppContext& app, const Account& account, QWidget* parent = nullptr);
    QLineEdit* nameEdit() const { return name_; }
    TaxChoicePanel* taxPanel() const { return tax_; }
    void accept() override;

private:
    ChartOfAccounts chart_;
    Account account_;
    QLineEdit* name_;
    TaxChoicePanel* tax_;
};

class TFKontoBeschriftung : public QDialog {
    Q_OBJECT
public:
    TFKontoBeschriftung(AppContext& app, const Account& account, QWidget* parent = nullptr);
    QLineEdit* nameEdit() const { return name_; }
    void accept() override;

private:
    ChartOfAccounts chart_;
    Account account_;
    QLineEdit* name_;
};

}  // namespace plvx::bookkeeping
