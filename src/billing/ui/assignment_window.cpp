/*
 * Builds the shared window for assigning levies or insurances to persons, with one subclass per
 * ItemKind that sets only its name and title. The left grid lists the persons of the chosen
 * selection, and an incremental search field is tied to it. Each change of the current person
 * calls personChanged, which reloads the middle grid with that person's assignments for the
 * billing year. The add, remove, mass-assignment and sort buttons change stored data and then call
 * personChanged again so the grid shows the result. Child dialogs are shown through the same run_
 * runner, and the participant list window gets the same showPreview.
 */
#include "billing/ui/assignment_window.h"

#include "widgets/kit.h"
#include "billing/assignments.h"
#include "billing/billing_year.h"
#include "billing/mass_assignment.h"
#include "billing/participant_lists.h"
#include "billing/ui/item_choice_dialog.h"
#include "billing/ui/mass_assignment_dialog.h"
#include "billing/ui/participant_list_dialogs.h"
#include "common/interaction.h"
#include "reports/ui/report_preview.h"
#include "storage/program_status.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

using ui::Column;

namespace {

// Names the box "Group" plus its caption, so group() can find it again by caption alone; two
// groups with one caption would make that lookup ambiguous.
QGroupBox* groupOf(QWidget* parent, const QString& caption, const QList<QPushButton*>& buttons) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QStringLiteral("Group") + caption);
    auto* l = new QVBoxLayout(g);
    for (QPushButton* b : buttons) l->addWidget(b);
    return g;
}

}  // namespace

AssignmentWindow::AssignmentWindow(AppContext& app, ItemKind kind, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind) {
    const bool levy = kind == ItemKind::Levy;
    const QString unit = billingCurrency(app.db);

    // Each entry keeps its Selection as int item data, and selectionChanged turns that back into
    // the enum.
    selection_ = new QComboBox(this);
    selection_->setObjectName(QStringLiteral("ComboBoxAuswahl"));
    for (masterdata::Selection s : assignmentSelections())
        selection_->addItem(masterdata::selectionLabel(s), int(s));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("EditName"));
    // The first query uses the first selection, which is also the combo box's initial entry, so
    // the list and the combo box agree before any change.
    personModel_ = new ui::QueryModel(app.db, assignmentPersonQuery(assignmentSelections().front()), {},
                                      {{QStringLiteral("NameVorname"), QStringLiteral("Name")},
                                       {QStringLiteral("Garten"), QStringLiteral("Garten")}},
                                      this);
    persons_ = ui::readOnlyGrid(this, personModel_, QStringLiteral("DBGridPerson"));
    ui::fitNameColumns(persons_, {0});
    ui::connectIncrementalSearch(search_, persons_, personModel_, QStringLiteral("Name"));

    // Levies show name and amount; insurances add the step column between them, so the column set
    // depends on kind.
    std::vector<Column> columns{{QStringLiteral("Bezeichnung"), levy ? QStringLiteral("Umlage") : QStringLiteral("Versicherung")}};
    if (!levy) columns.push_back({QStringLiteral("Staffel"), QStringLiteral("Staffel")});
    columns.push_back({QStringLiteral("Betrag"), QStringLiteral("Betrag (") + unit + u')', Column::Kind::Money});
    // Both parameters start at 0 and get their real values (billing year, person number) on the
    // first personChanged call below.
    assignmentModel_ = new ui::QueryModel(app.db, assignmentListQuery(kind), {0, 0}, columns, this);
    assignments_ = ui::readOnlyGrid(this, assignmentModel_, QStringLiteral("DBGridZuordnung"));
    ui::fitNameColumns(assignments_, {0}, 12);

    const QString single = levy ? QStringLiteral("Umlage") : QStringLiteral("Versicherung");
    auto* add = ui::makeButton(this, levy ? QStringLiteral("Umlage hinzufügen") : QStringLiteral("Versicherung hinzufuegen"));
    auto* remove = ui::makeButton(this, single + QStringLiteral(" entfernen"));
    auto* mass = ui::makeButton(this, QStringLiteral("Mitglieder zuordnen"));
    auto* sort = ui::makeButton(this, QStringLiteral("Aktualisieren"));
    auto* perItem = ui::makeButton(this, levy ? QStringLiteral("Teinehmer pro Umlage") : QStringLiteral("Versicherungsnehmer"));
    auto* perPerson = ui::makeButton(this, levy ? QStringLiteral("Umlagen pro Mitglied") : QStringLiteral("Versicherungen pro Mitglied"));
    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("BitBtnExit"));
    connect(add, &QPushButton::clicked, this, &AssignmentWindow::addItem);
    connect(remove, &QPushButton::clicked, this, &AssignmentWindow::removeItem);
    connect(mass, &QPushButton::clicked, this, &AssignmentWindow::massAssign);
    connect(sort, &QPushButton::clicked, this, &AssignmentWindow::updateSort);
    connect(perItem, &QPushButton::clicked, this, &AssignmentWindow::participantsPerItem);
    // The lambda reads showPreview only when clicked, so setting showPreview on the next line, or
    // replacing it later, still takes effect.
    connect(perPerson, &QPushButton::clicked, this, [this] { showPreview(overviewReport(app_, kind_)); });
    showPreview = [this](const reports::ReportRequest& r) { reports::ui::previewReport(this, app_, r); };
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    auto* gMember = groupOf(this, QStringLiteral("Mitglied"), {add, remove});
    auto* gItem = groupOf(this, single, {mass});
    auto* gSort = groupOf(this, QStringLiteral("Sortierung"), {sort});
    // The two overview buttons are added in opposite orders for levies and insurances.
    auto* gOverview = groupOf(this, QStringLiteral("Uebersicht"), levy ? QList<QPushButton*>{perItem, perPerson}
                                                                          : QList<QPushButton*>{perPerson, perItem});

    connect(selection_, &QComboBox::currentIndexChanged, this, &AssignmentWindow::selectionChanged);
    connect(persons_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &AssignmentWindow::personChanged);

    auto* left = new QVBoxLayout;
    left->addWidget(selection_);
    left->addWidget(search_);
    left->addWidget(persons_, 1);
    auto* groups = new QVBoxLayout;
    for (QGroupBox* g : {gMember, gItem, gSort, gOverview}) groups->addWidget(g);
    groups->addStretch(1);
    groups->addWidget(exit);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addWidget(assignments_, 2);
    layout->addLayout(groups);

    // personChanged also runs directly, so the assignment grid gets its parameters even if
    // selecting row 0 emits no row change, as with an empty person list.
    ui::selectRow(persons_, 0);
    personChanged();
    // An unusable window hides every action group and keeps only the lists. In display mode the
    // editing groups are hidden, and insurances also lose the overview group.
    if (!assignmentWindowUsable(app, kind)) {
        for (QGroupBox* g : {gMember, gItem, gSort, gOverview}) g->hide();
    } else if (ui::openInDisplayMode(app.ui, billingDisplayMode(app.db), {})) {
        gMember->hide();
        gItem->hide();
        gSort->hide();
        if (!levy) gOverview->hide();
    }
}

QGroupBox* AssignmentWindow::group(const QString& caption) const {
    return findChild<QGroupBox*>(QStringLiteral("Group") + caption);
}

QPushButton* AssignmentWindow::button(const QString& caption) const {
    // Goes by visible text and returns the first match, or nullptr when no button has that
    // caption.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

int AssignmentWindow::currentPerson() const {
    return ui::currentKeyInt(persons_, *personModel_, QStringLiteral("PNr"));
}

void AssignmentWindow::selectPerson(int pnr) { ui::selectKey(persons_, *personModel_, QStringLiteral("PNr"), pnr); }

void AssignmentWindow::selectionChanged() {
    const auto s = masterdata::Selection(selection_->currentData().toInt());
    // A new model replaces the old one instead of changing its query. The old model is released
    // with deleteLater because the view may still touch it during this event.
    personModel_ = new ui::QueryModel(app_.db, assignmentPersonQuery(s), {},
                                      {{QStringLiteral("NameVorname"), QStringLiteral("Name")},
                                       {QStringLiteral("Garten"), QStringLiteral("Garten")}},
                                      this);
    QAbstractItemModel* old = persons_->model();
    persons_->setModel(personModel_);
    old->deleteLater();
    // Drops every connection from the search field to the window and the grid, so the incremental
    // search is not wired to the discarded model twice.
    search_->disconnect(this);
    search_->disconnect(persons_);
    ui::connectIncrementalSearch(search_, persons_, personModel_, QStringLiteral("Name"));
    // setModel gives the view a new selection model, so the row-change connection made in the
    // constructor no longer fires and must be made again.
    connect(persons_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &AssignmentWindow::personChanged);
    ui::selectRow(persons_, 0);
    personChanged();
}

void AssignmentWindow::personChanged() {
    const int row = ui::currentRow(persons_);
    // The name field follows the current person.
    if (row >= 0 && !search_->hasFocus()) search_->setText(personModel_->rowAt(row).text(QStringLiteral("Name")));
    // An empty person list shows the assignments of no year.
    assignmentModel_->setParams({row >= 0 ? billingYear(app_.db) : 0, currentPerson()});
    // After a reload the first assignment becomes current, so removeItem has a row to act on.
    ui::selectRow(assignments_, 0);
}

void AssignmentWindow::addItem() {
    const int pnr = currentPerson();
    // currentPerson gives 0 when no person is current, and then there is nothing to add to.
    if (!pnr) return;
    std::unique_ptr<ItemChoiceDialog> choice;
    if (kind_ == ItemKind::Levy) choice = std::make_unique<TFAbJahresUmlageAuswahl>(app_, pnr, this);
    else choice = std::make_unique<TFAbJahresVersicherungAuswahl>(app_, pnr, this);
    // The choice dialog shows its own follow-up dialogs through the same runner, so a runner set
    // on this window also reaches them.
    choice->setDialogRunner(run_);
    ui::runDialog(run_, *choice);
    // Runs whatever the dialog's outcome, so the grid always shows what is stored.
    personChanged();
}

void AssignmentWindow::removeItem() {
    const int row = ui::currentRow(assignments_);
    if (row < 0) return;
    // The assignment is identified by its "nr" column together with the current person.
    removeAssignment(app_, kind_, assignmentModel_->rowAt(row).toInt(QStringLiteral("nr")), currentPerson());
    personChanged();
    // Focus returns to the assignment grid, so more rows can be removed one after another from the
    // keyboard.
    assignments_->setFocus(Qt::OtherFocusReason);
}

void AssignmentWindow::massAssign() {
    std::unique_ptr<MassAssignmentDialog> mass;
    if (kind_ == ItemKind::Levy) mass = std::make_unique<TFAbJahresUmlageZuordnen>(app_, this);
    else mass = std::make_unique<TFAbJahresVersicherungZuordnen>(app_, this);
    mass->setDialogRunner(run_);
    ui::runDialog(run_, *mass);
    // A mass assignment may also change the current person's assignments, so the grid is reloaded.
    personChanged();
}

void AssignmentWindow::participantsPerItem() {
    std::unique_ptr<ParticipantListDialog> list;
    if (kind_ == ItemKind::Levy) list = std::make_unique<TFListSonderUmlage>(app_, this);
    else list = std::make_unique<TFListSonderVersicherung>(app_, this);
    list->setDialogRunner(run_);
    // The list window hands its reports to the same target as this window, whether that is the
    // preview or a test.
    list->showPreview = showPreview;
    ui::runDialog(run_, *list);
}

void AssignmentWindow::updateSort() {
    (void)updateSortOrder(app_, kind_);  // a failure was reported; the list shows what is stored
    personChanged();
}

TFAbJahresUmlage::TFAbJahresUmlage(AppContext& app, QWidget* parent) : AssignmentWindow(app, ItemKind::Levy, parent) {
    setObjectName(QStringLiteral("TFAbJahresUmlage"));
    setWindowTitle(QStringLiteral("Jahresrechnung: Umlagen zuordnen"));
}

TFAbJahresVersicherung::TFAbJahresVersicherung(AppContext& app, QWidget* parent)
    : AssignmentWindow(app, ItemKind::Insurance, parent) {
    setObjectName(QStringLiteral("TFAbJahresVersicherung"));
    setWindowTitle(QStringLiteral("Jahresrechnung: Versicherungen zuordnen"));
}

}  // namespace plvx::billing
