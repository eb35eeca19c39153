/*
 * Fills the shared row choice dialog with one row per journal run: number, creation text, and
 * first and last booking. It maps the chosen row back to that run's JNr through a copy of the
 * runs.
 */
#include "bookkeeping/ui/journal_print_dialog.h"

namespace plvx::bookkeeping {

namespace {
std::vector<QStringList> runRows(const std::vector<JournalRun>& runs) {
    std::vector<QStringList> rows;
    for (const JournalRun& r : runs)
        rows.push_back({QString::number(r.JNr), r.Ausdruck, QString::number(r.BNrAnfang), QString::number(r.BNrEnde)});
    return rows;
}
int indexOf(const std::vector<JournalRun>& runs, int jnr) {
    for (size_t i = 0; i < runs.size(); ++i)
        if (runs[i].JNr == jnr) return int(i);
    // When no run has this JNr, the last row is preselected; an empty run list gives -1.
    return int(runs.size()) - 1;
}
}  // namespace

TFBuchJournalDruck::TFBuchJournalDruck(const std::vector<JournalRun>& runs, int selectedJnr, QWidget* parent)
    : RowChoiceDialog(QStringLiteral("Journal drucken"),
                      {QStringLiteral("Journal"), QStringLiteral("Erstellt am"), QStringLiteral("Von Buchung"),
                       QStringLiteral("Bis Buchung")},
                      runRows(runs), indexOf(runs, selectedJnr), parent),
      runs_(runs) {
    setObjectName(QStringLiteral("TFBuchJournalDruck"));
}

std::optional<int> TFBuchJournalDruck::chosenRun() const {
    const auto row = chosen();
    if (!row) return std::nullopt;
    // Rows were built in the order of `runs_`, so the row index is also the run's index; at()
    // throws if the row is out of range.
    return runs_.at(size_t(*row)).JNr;
}

}  // namespace plvx::bookkeeping
