#pragma once
// "Journal drucken": chooses one journal run of the year for the printout, the new or the last
// one preselected.

#include "bookkeeping/journal.h"
#include "bookkeeping/ui/row_choice_dialog.h"

namespace plvx::bookkeeping {

class TFBuchJournalDruck : public RowChoiceDialog {
    Q_OBJECT
public:
    TFBuchJournalDruck(const std::vector<JournalRun>& runs, int selectedJnr, QWidget* parent = nullptr);
    // JNr of the run chosen.
    std::optional<int> chosenRun() const;

private:
    std::vector<JournalRun> runs_;
};

}  // namespace plvx::bookkeeping
