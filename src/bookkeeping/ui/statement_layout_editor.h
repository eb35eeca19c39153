#pragma once
// The statement-layout editors: "Aufbau der Bilanz" / "Aufbau der Vermögensaufstellung"
// (`TFBuchBilanzAufbau`) and "Aufbau der Gewinn- und Verlustrechnung" / "Aufbau der
// Einnahmen-Ausgaben-Überschussrechnung" (`TFBuchGuVAufbau`), captioned by the closing method of
// the open bookkeeping year. The layout lines are edited below their grid; the assignments of
// the selected line (or all of them) are listed beside it; the accounts of the layout's range
// are listed with the unassigned ones in red, and a double click assigns an account to the
// selected line. "Prüfen" runs the completeness check; the print buttons print layout and
// assignments; the balance-sheet editor also offers the proposal of the accounts' sides.

#include "bookkeeping/statement_layout.h"
#include "bookkeeping/ui/evaluation_output.h"

#include <QDialog>
#include <optional>

class QPushButton;
class QTableView;

namespace plvx::ui {
class EditState;
class FieldBinder;
}

namespace plvx::bookkeeping {

class StatementLayoutEditor : public QDialog {
    Q_OBJECT
public:
    StatementLayoutEditor(AppContext& app, StatementKind kind, QWidget* parent = nullptr);

    QTableView* lines() const { return lines_; }
    QTableView* assignments() const { return assignments_; }
    QTableView* accounts() const { return accounts_; }
    QPushButton* button(const QString& objectName) const;
    ui::EditState* editState() const { return state_; }
    ui::FieldBinder* binder() const { return binder_; }
    // The selected layout line's number, nothing when none is selected.
    std::optional<int> currentLine() const;
    void selectLine(int zeile);
    // Double click on the account at `row` of the account grid.
    void assignAccountAt(int row);

    EvaluationOutput output;

private:
    void refreshLines(std::optional<int> keep = std::nullopt);
    void lineChanged();
    void refreshAssignments();
    void toggleFilter();
    void saveLine();
    void deleteLine();
    void removeAssignment();
    void check();

    AppContext& app_;
    StatementKind kind_;
    int year_;
    Statements statements_;
    StatementLayout layout_;
    QTableView* lines_;
    ui::QueryModel* lineModel_;
    QTableView* assignments_;
    ui::QueryModel* allAssignments_;
    ui::QueryModel* lineAssignments_;
    QTableView* accounts_;
    ui::QueryModel* accountModel_;
    ui::FieldBinder* binder_;
    ui::EditState* state_;
    QPushButton* filter_;
    bool filtered_ = false;
};

class TFBuchBilanzAufbau : public StatementLayoutEditor {
    Q_OBJECT
public:
    explicit TFBuchBilanzAufbau(AppContext& app, QWidget* parent = nullptr)
        : StatementLayoutEditor(app, StatementKind::Bilanz, parent) {}
};

class TFBuchGuVAufbau : public StatementLayoutEditor {
    Q_OBJECT
public:
    explicit TFBuchGuVAufbau(AppContext& app, QWidget* parent = nullptr)
        : StatementLayoutEditor(app, StatementKind::GuV, parent) {}
};

}  // namespace plvx::bookkeeping
