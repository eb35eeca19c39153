#pragma once
// The statements of a year: balance sheet (or statement of assets) and result statement (profit
// and loss, or income surplus), computed by levels from user-edited layouts into BILANZ and GUV;
// the completeness check of a layout with its report; and the assignment of accounts to lines.

#include "common/money.h"
#include "storage/app_context.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace plvx::bookkeeping {

enum class StatementKind { Bilanz, GuV };

// The statement's name under a closing method: "Bilanz" / "Gewinn- und Verlustrechnung" for
// method b, "Vermögensübersicht" / "Kassenbericht - EÜR" for method e.
QString statementTitle(StatementKind kind, const QString& method);

// The check of a layout: its report lines (also written to the run protocol) and the counts.
struct LayoutCheck {
    QStringList lines;
    int errors = 0;
    int warnings = 0;
    bool clean() const { return errors == 0 && warnings == 0; }
};

struct StatementLine {
    int Zeile = 0;
    QString Text;
    QString Stufe;
    Money Betrag;  // as printed: the line's own side positive, the other side negative
    int Groesse = 0;
    bool Fett = false, Kursiv = false, Unterstrichen = false;
};

class Statements {
public:
    Statements(AppContext& app, StatementKind kind) : app_(app), kind_(kind) {}

    // The completeness check for `year` under the year's closing method; the report is written
    // to the run protocol (emptied first).
    LayoutCheck check(int year);
    // The message of the editors' "Prüfen" (empty: the report itself is to be shown).
    QString checkMessage(const LayoutCheck& c) const;

    // Creates the statement of `year` into BILANZ or GUV after the check (which never stops it).
    // Amounts by levels; a line's own side is positive (assets and liabilities alike, income and
    // expenses alike), so a loss or an overdrawn account shows with its minus sign. A storage
    // error rolls everything back and is reported; the previous statement stays then.
    // The check's errors, and a year result that differs from the trial balance's because
    // accounts are on no line, come with the statement as one warning; the check itself stays
    // in lastCheck() for the warnings of lesser weight.
    std::optional<std::vector<StatementLine>> create(int year);
    const LayoutCheck& lastCheck() const { return lastCheck_; }

    // The year result over every account of the year in the statement's range (as the trial
    // balance has them) and over those the layout's lines take; the accounts on no line.
    struct Coverage {
        Money all;
        Money placed;
        std::vector<int> missing;
    };
    Coverage coverage(int year);

    // Double-click in the editor: assigns account `knr` to layout line `zeile`; refused with
    // "Kontonummer schon vergeben" when the account has a line.
    [[nodiscard]] bool assign(int knr, int zeile);
    // The accounts of the year in the layout's range that have no line (drawn in red).
    std::vector<int> unassignedAccounts(int year);

    // Window caption of the layout editor for the closing method.
    QString editorCaption(const QString& method) const;

private:
    QString layoutTable() const;
    QString assignmentTable() const;
    QString targetTable() const;
    AppContext& app_;
    StatementKind kind_;
    LayoutCheck lastCheck_;
};

}  // namespace plvx::bookkeeping
