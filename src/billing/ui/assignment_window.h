#pragma once
// "Jahresrechnung: Umlagen zuordnen" / "Jahresrechnung: Versicherungen zuordnen": the persons of
// a choice, the current person's assignments, adding and removing one, the mass assignment, the
// sort update and the participant lists.

#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "billing/yearly_items.h"
#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::billing {

class AssignmentWindow : public QDialog {
    Q_OBJECT
public:
    QComboBox* selection() const { return selection_; }
    QLineEdit* searchEdit() const { return search_; }
    QTableView* personView() const { return persons_; }
    QTableView* assignmentView() const { return assignments_; }
    // The groups by their captions: "Mitglied", "Umlage" / "Versicherung", "Sortierung", "Uebersicht".
    QGroupBox* group(const QString& caption) const;
    QPushButton* button(const QString& caption) const;
    int currentPerson() const;
    void selectPerson(int pnr);
    // The choice, step, fee and mass-assignment dialogs are shown through this.
    void setDialogRunner(ui::DialogRunner run) { run_ = std::move(run); }

    void addItem();
    void removeItem();
    void massAssign();
    void updateSort();
    // "Teinehmer pro Umlage" / "Versicherungsnehmer": the participant list window.
    void participantsPerItem();

    // Where the lists go: the preview. Tests take the request instead; the participant list
    // window gets the same.
    std::function<void(const reports::ReportRequest&)> showPreview;

protected:
    AssignmentWindow(AppContext& app, ItemKind kind, QWidget* parent);

private:
    void selectionChanged();
    void personChanged();

    AppContext& app_;
    const ItemKind kind_;
    QComboBox* selection_ = nullptr;
    QLineEdit* search_ = nullptr;
    ui::QueryModel* personModel_ = nullptr;
    QTableView* persons_ = nullptr;
    ui::QueryModel* assignmentModel_ = nullptr;
    QTableView* assignments_ = nullptr;
    ui::DialogRunner run_;
};

class TFAbJahresUmlage : public AssignmentWindow {
    Q_OBJECT
public:
    TFAbJahresUmlage(AppContext& app, QWidget* parent = nullptr);
};

class TFAbJahresVersicherung : public AssignmentWindow {
    Q_OBJECT
public:
    TFAbJahresVersicherung(AppContext& app, QWidget* parent = nullptr);
};

}  // namespace plvx::billing
