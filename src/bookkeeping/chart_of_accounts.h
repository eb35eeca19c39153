#pragma once
// Chart-of-accounts maintenance ("Kontenplan"): opening accounts from the groups of the chart,
// changing, renaming, aligning and deleting them.

#include "bookkeeping/accounts.h"
#include "storage/app_context.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace plvx::bookkeeping {

// Tax key and "Automatisch" chosen for an account of a group with a tax kind.
struct TaxChoice {
    QString key = QStringLiteral("0");
    bool automatic = false;
};

// An item of the statement of assets (VERMOEGENSPOSTEN) or of the result statement (ERGEBNISPOSTEN).
struct ClosingItem {
    int number = 0;
    QString Bezeichnung;
};

class ChartOfAccounts {
public:
    explicit ChartOfAccounts(AppContext& app);

    // J − 4 … J + 1 with J the open bookkeeping year.
    std::vector<int> years() const;

    // "Bilanzkonten" (true) or "Erfolgskonten" (false).
    std::vector<ClosingItem> closingItems(bool balanceSheet) const;
    // The item with the largest number not above the typed one (the first item when none).
    int itemAtOrBelow(bool balanceSheet, int typed) const;
    // The name of a group's closing item.
    QString closingItemName(const AccountGroup& group) const;
    // Groups under an item for "Kontendefinition hinzufügen": fixed-number groups used freely or
    // with a fixed text.
    std::vector<AccountGroup> groupsForAdd(int item) const;
    // Groups under an item for "Neues Konto": maintainable, freely usable groups.
    std::vector<AccountGroup> groupsForNew(int item) const;
    // "0" and the keys of the tax kind ("1", "2" for m; "3", "4" for v).
    static QStringList allowedTaxKeys(const QString& steuerart);

    // What the window enables for the selected account.
    bool changeEnabled(const Account& account) const;
    bool alignEnabled(const Account& account) const;

    // Whether the group's account can be opened in `year` (a message when not): before the
    // dialog asks for the tax choice.
    bool canAddFromGroup(int year, const AccountGroup& group);
    // "Kontendefinition übernehmen": the group's account (its Anfangskonto) in `year`.
    bool addFromGroup(int year, int kgr, const TaxChoice& tax = {});
    // "Neues Konto", leaving the number field: empty, outside the group's range (the text is
    // reset to the group's first free number) or existing are refused.
    bool leaveNewNumber(int year, const AccountGroup& group, QString& knrText);
    // The number "Neues Konto" proposes: the group's lowest number not taken in `year` (its
    // Anfangskonto while that is free), nothing when every number is taken.
    std::optional<int> firstFreeNumber(int year, const AccountGroup& group);
    // "Übernehmen" of "Neues Konto".
    bool addNew(int year, int kgr, QString knrText, const QString& name, const TaxChoice& tax = {});

    // "Ändern": refused while bookings name the account or for annual-invoice accounts.
    bool changeAllowed(const Account& account);
    // "Kontendefinition ändern" (maintainable groups): name, tax key, "Automatisch".
    bool changeDefinition(int iknr, const QString& name, const TaxChoice& tax);
    // The warning before renaming an account of a fixed group; true for OK.
    bool confirmRename();
    // "Kontenplan: Kontenbeschriftung ändern".
    bool rename(int iknr, const QString& name);

    // "Löschen", with its refusals and the question.
    bool deleteAccount(int iknr);
    // "Abgleich Kontenrahmen": the group's name into the account, after the question.
    bool alignName(int iknr);

private:
    bool taxChoiceFits(const AccountGroup& group, TaxChoice& tax);
    AppContext& app_;
};

}  // namespace plvx::bookkeeping
