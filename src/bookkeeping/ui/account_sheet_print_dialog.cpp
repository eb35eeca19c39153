/*
 * Lists an account's sheets as the rows of a choice dialog, with the last sheet preselected, and
 * turns the chosen row back into that sheet's KBINr. The sheets are copied into sheets_ in the
 * order they were displayed, so a row index points at the same sheet.
 */
#include "bookkeeping/ui/account_sheet_print_dialog.h"

namespace plvx::bookkeeping {

namespace {
// Builds one row of five texts per sheet, in the column order the constructor passes as headers:
// KBNr, Ausdruck, BNrAnfang, BNrEnde and the balance formatted by toGerman.
std::vector<QStringList> sheetRows(const std::vector<AccountSheet>& sheets) {
    std::vector<QStringList> rows;
    for (const AccountSheet& s : sheets)
        rows.push_back({QString::number(s.KBNr), s.Ausdruck, QString::number(s.BNrAnfang), QString::number(s.BNrEnde),
                        s.Saldo.toGerman()});
    return rows;
}
}  // namespace

// The preselected row is the last index, for example 2 for three sheets; an empty list passes -1.
TFBuchKontenblattDruck::TFBuchKontenblattDruck(const std::vector<AccountSheet>& sheets, QWidget* parent)
    : RowChoiceDialog(QStringLiteral("Kontenblatt drucken"),
                      {QStringLiteral("Kontenblatt"), QStringLiteral("Erstellt am"), QStringLiteral("Von Buchung"),
                       QStringLiteral("Bis Buchung"), QStringLiteral("Saldo")},
                      sheetRows(sheets), int(sheets.size()) - 1, parent),
      sheets_(sheets) {
    setObjectName(QStringLiteral("TFBuchKontenblattDruck"));
}

std::optional<int> TFBuchKontenblattDruck::chosenSheet() const {
    const auto row = chosen();
    if (!row) return std::nullopt;
    // The table shows KBNr, but the result is the sheet's KBINr. at() checks the row against the
    // copied list.
    return sheets_.at(size_t(*row)).KBINr;
}

}  // namespace plvx::bookkeeping
