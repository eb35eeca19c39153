#pragma once
// The group choice of "Kontendefinition hinzufügen" and "Neues Konto": "Bilanzkonten" or
// "Erfolgskonten", their closing items, and under the selected item the groups offered.

#include "bookkeeping/chart_of_accounts.h"

#include <QWidget>
#include <optional>
#include <vector>

class QLineEdit;
class QListWidget;
class QRadioButton;

namespace plvx::bookkeeping {

class GroupSelector : public QWidget {
    Q_OBJECT
public:
    // `forNew`: the maintainable groups of "Neues Konto"; otherwise the fixed ones.
    GroupSelector(ChartOfAccounts& chart, bool forNew, QWidget* parent = nullptr);

    std::optional<AccountGroup> currentGroup() const;
    // Selects the item and the group that holds this account number.
    void selectGroup(const AccountGroup& group);

    QRadioButton* balanceSheet() const { return bilanz_; }
    QRadioButton* result() const { return erfolg_; }
    QLineEdit* itemNumber() const { return number_; }
    QListWidget* items() const { return items_; }
    QListWidget* groups() const { return groups_; }

Q_SIGNALS:
    void groupChanged();

private:
    void fillItems();
    void fillGroups();

    ChartOfAccounts& chart_;
    bool forNew_;
    QRadioButton* bilanz_;
    QRadioButton* erfolg_;
    QLineEdit* number_;
    QListWidget* items_;
    QListWidget* groups_;
    std::vector<AccountGroup> shown_;
};

}  // namespace plvx::bookkeeping
