#pragma once
// "Kontenblatt drucken": chooses one of an account's sheets for the printout, the last one
// preselected.

#include "bookkeeping/account_sheets.h"
#include "bookkeeping/ui/row_choice_dialog.h"

namespace plvx::bookkeeping {

class TFBuchKontenblattDruck : public RowChoiceDialog {
    Q_OBJECT
public:
    TFBuchKontenblattDruck(const std::vector<AccountSheet>& sheets, QWidget* parent = nullptr);
    // KBINr of the sheet chosen.
    std::optional<int> chosenSheet() const;

private:
    std::vector<AccountSheet> sheets_;
};

}  // namespace plvx::bookkeeping
