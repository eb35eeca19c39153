/*
 * Edits the layout of a Bilanz or a GuV statement: its lines, the assignment of accounts to lines,
 * and the accounts of the year. The year is the program status' Jahresabschluss, or the clock's
 * year when there is no status. A new current row in the lines grid loads that line into the field
 * binder and switches the middle grid to that line's assignments. refreshAssignments then rebinds
 * the line filter and reloads the full assignment list and the accounts. Saving, deleting,
 * assigning and unassigning go to layout_ or statements_, and the grids are refreshed only when
 * these report success.
 */
#include "bookkeeping/ui/statement_layout_editor.h"

#include "bookkeeping/balance_proposal.h"
#include "bookkeeping/book_prints.h"
#include "bookkeeping/closing_control.h"
#include "common/clock.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "storage/program_status.h"
#include "widgets/button_row.h"
#include "widgets/edit_state.h"
#include "widgets/field_binder.h"
#include "widgets/field_edits.h"
#include "widgets/query_model.h"

#include <QBrush>
#include <QCheckBox>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

namespace {

// The accounts of the layout's range; those without a line are drawn in red.
class AccountModel : public ui::QueryModel {
public:
    using ui::QueryModel::QueryModel;
    // A row whose ZeilenNr is null, an account without a line, gets a red foreground. Every other
    // role and row is left to the base model.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole && index.isValid() && rowAt(index.row()).isNull(QStringLiteral("ZeilenNr")))
            return QBrush(Qt::red);
        return ui::QueryModel::data(index, role);
    }
};

// Both assignment models use these columns, so the grid looks the same whichever of them it shows.
std::vector<ui::Column> assignmentColumns() {
    return {{QStringLiteral("ZeilenNr"), QStringLiteral("Zeile"), ui::Column::Kind::Integer},
            {QStringLiteral("KontoNr"), QStringLiteral("Konto"), ui::Column::Kind::Integer},
            {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")}};
}

}  // namespace

StatementLayoutEditor::StatementLayoutEditor(AppContext& app, StatementKind kind, QWidget* parent)
    : QDialog(parent),
      output(defaultEvaluationOutput(this, app)),
      app_(app),
      kind_(kind),
      year_(0),
      statements_(app, kind),
      layout_(app, kind) {
    const bool bilanz = kind == StatementKind::Bilanz;
    setObjectName(bilanz ? QStringLiteral("TFBuchBilanzAufbau") : QStringLiteral("TFBuchGuVAufbau"));
    const auto status = storage::readProgramStatus(app.db);
    year_ = status ? status->Jahresabschluss : app.clock.year();
    const auto control = closingControlOf(app.db, year_);
    // "b" is the closing type used when the year has no closing control record.
    setWindowTitle(statements_.editorCaption(control ? control->Abschlusstyp : QStringLiteral("b")));
    resize(1100, 700);

    using K = ui::Column::Kind;
    lineModel_ = new ui::QueryModel(app.db, layout_.linesQuery(), {},
                                    {{QStringLiteral("Zeile"), QStringLiteral("Zeile"), K::Integer},
                                     {QStringLiteral("Text"), QStringLiteral("Text")},
                                     {QStringLiteral("Stufe"), QStringLiteral("Stufe")},
                                     {QStringLiteral("Schriftgroesse"), QStringLiteral("Größe"), K::Integer},
                                     {QStringLiteral("Fett"), QStringLiteral("Fett"), K::Boolean},
                                     {QStringLiteral("Kursiv"), QStringLiteral("Kursiv"), K::Boolean},
                                     {QStringLiteral("Unterstrichen"), QStringLiteral("Unterstr."), K::Boolean}},
                                    this);
    lines_ = ui::readOnlyGrid(this, lineModel_, QStringLiteral("DBGridAufbau"));
    // Two assignment models: all assignments of the year, and those of one line. For the second,
    // -1 stands for the line until refreshAssignments binds the current one.
    allAssignments_ = new ui::QueryModel(app.db, layout_.assignmentsQuery(false), {year_}, assignmentColumns(), this);
    lineAssignments_ = new ui::QueryModel(app.db, layout_.assignmentsQuery(true), {year_, -1}, assignmentColumns(), this);
    // The grid starts on the full list; refreshAssignments swaps models later.
    assignments_ = ui::readOnlyGrid(this, allAssignments_, QStringLiteral("DBGridZuordnung"));
    accountModel_ = new AccountModel(app.db, layout_.accountsQuery(), {year_},
                                     {{QStringLiteral("KNr"), QStringLiteral("Konto"), K::Integer},
                                      {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")},
                                      {QStringLiteral("ZeilenNr"), QStringLiteral("Zeile"), K::Integer}},
                                     this);
    accounts_ = ui::readOnlyGrid(this, accountModel_, QStringLiteral("DBGridKonten"));

    // The fields of the selected line.
    auto* form = new QWidget(this);
    auto* zeile = ui::fieldEdit(form, QStringLiteral("Zeile"));
    // Zeile accepts up to six digits and Größe up to two; both may be empty.
    zeile->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), zeile));
    auto* text = ui::fieldEdit(form, QStringLiteral("Text"));
    auto* stufe = ui::fieldEdit(form, QStringLiteral("Stufe"));
    auto* size = ui::fieldEdit(form, QStringLiteral("Schriftgroesse"));
    size->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), size));
    auto* fett = ui::named(new QCheckBox(QStringLiteral("Fett"), form), QStringLiteral("Fett"));
    auto* kursiv = ui::named(new QCheckBox(QStringLiteral("Kursiv"), form), QStringLiteral("Kursiv"));
    auto* unter = ui::named(new QCheckBox(QStringLiteral("Unterstrichen"), form), QStringLiteral("Unterstrichen"));
    auto* formLayout = new QGridLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(new QLabel(QStringLiteral("Zeile"), form), 0, 0);
    formLayout->addWidget(zeile, 0, 1);
    formLayout->addWidget(new QLabel(QStringLiteral("Stufe"), form), 0, 2);
    formLayout->addWidget(stufe, 0, 3);
    formLayout->addWidget(new QLabel(QStringLiteral("Größe"), form), 0, 4);
    formLayout->addWidget(size, 0, 5);
    formLayout->addWidget(new QLabel(QStringLiteral("Text"), form), 1, 0);
    formLayout->addWidget(text, 1, 1, 1, 5);
    formLayout->addWidget(fett, 2, 1);
    formLayout->addWidget(kursiv, 2, 3);
    formLayout->addWidget(unter, 2, 5);
    binder_ = new ui::FieldBinder(form, app.ui);
    binder_->bind({QStringLiteral("Zeile"), QStringLiteral("Text"), QStringLiteral("Stufe"), QStringLiteral("Schriftgroesse"),
                   QStringLiteral("Fett"), QStringLiteral("Kursiv"), QStringLiteral("Unterstrichen")});
    // Field widths come from the table definition of BILANZAUFBAU or GUVAUFBAU, depending on the
    // kind.
    binder_->applyWidths(storage::tableDef(bilanz ? QStringLiteral("BILANZAUFBAU") : QStringLiteral("GUVAUFBAU")));
    state_ = new ui::EditState(this);
    state_->follow(*binder_);
    // The lines grid is locked while a line is being edited, so the selection cannot move away
    // from unsaved fields.
    state_->lockWhileEditing(lines_);
    binder_->setCancelButton(state_->abbrechen());

    // Meaning of the Stufe values shown beside the assignments.
    auto* legend = new QLabel(QStringLiteral("# = Text\n0 = Konto\n1 =  Summierung von 0\n2 =  Summierung von 1\n"
                                             "3 = Summierung von 1 + 2"),
                              this);
    legend->setObjectName(QStringLiteral("lblLegende"));

    filter_ = ui::makeButton(this, QStringLiteral("Filter An"), QStringLiteral("btnFilter"));
    auto* unassign = ui::makeButton(this, QStringLiteral("Zuordnung löschen"), QStringLiteral("btnZuordnungLoeschen"));
    auto* checkButton = ui::makeButton(this, QStringLiteral("Prüfen"), QStringLiteral("btnPruefen"));
    auto* printLayout = ui::makeButton(this, QStringLiteral("Aufbau drucken"), QStringLiteral("btnAufbauDrucken"));
    auto* printAssignments = ui::makeButton(this, QStringLiteral("Zuordnung drucken"), QStringLiteral("btnZuordnungDrucken"));
    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("btnExit"));
    connect(filter_, &QPushButton::clicked, this, &StatementLayoutEditor::toggleFilter);
    connect(unassign, &QPushButton::clicked, this, &StatementLayoutEditor::removeAssignment);
    connect(checkButton, &QPushButton::clicked, this, &StatementLayoutEditor::check);
    connect(printLayout, &QPushButton::clicked, this, [this] {
        BookPrints prints(app_.db);
        output.showPreview(kind_ == StatementKind::Bilanz ? prints.bilanzAufbau() : prints.guvAufbau());
    });
    connect(printAssignments, &QPushButton::clicked, this, [this] {
        BookPrints prints(app_.db);
        output.showPreview(kind_ == StatementKind::Bilanz ? prints.bilanzKonten(year_) : prints.guvZeilen(year_));
    });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* tools = new QHBoxLayout;
    tools->addWidget(checkButton);
    tools->addWidget(printLayout);
    tools->addWidget(printAssignments);
    if (bilanz) {
        // Only the Bilanz editor has "Vorschlag". The proposal's result is discarded and the
        // protocol is shown; a StorageError is reported under the caption "Protokoll" instead.
        auto* proposal = ui::makeButton(this, QStringLiteral("Vorschlag"), QStringLiteral("btnVorschlag"));
        connect(proposal, &QPushButton::clicked, this, [this] {
            try {
                (void)balanceProposal(app_, year_);
                output.showProtocol();
            } catch (const storage::StorageError& e) {
                reportStorageError(app_.ui, app_.log, QStringLiteral("Protokoll"), e.messages(), e.technical());
            }
        });
        tools->addWidget(proposal);
    }
    tools->addStretch(1);
    tools->addWidget(exit);

    // A new line starts empty with Stufe 0 and font size 10, with the cursor in Zeile.
    connect(state_, &ui::EditState::createRequested, this, [this] {
        binder_->clear();
        binder_->setValue(QStringLiteral("Stufe"), QStringLiteral("0"));
        binder_->setValue(QStringLiteral("Schriftgroesse"), QStringLiteral("10"));
        binder_->widget(QStringLiteral("Zeile"))->setFocus();
    });
    connect(state_, &ui::EditState::saveRequested, this, &StatementLayoutEditor::saveLine);
    // Cancel reloads the current line through lineChanged, which throws away the typed values.
    connect(state_, &ui::EditState::cancelRequested, this, &StatementLayoutEditor::lineChanged);
    connect(state_, &ui::EditState::deleteRequested, this, &StatementLayoutEditor::deleteLine);
    connect(lines_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &StatementLayoutEditor::lineChanged);
    connect(accounts_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { assignAccountAt(index.row()); });

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Aufbau"), this));
    left->addWidget(lines_, 1);
    left->addWidget(form);
    left->addLayout(state_->buttonLayout());
    auto* middle = new QVBoxLayout;
    middle->addWidget(new QLabel(QStringLiteral("Zuordnung"), this));
    middle->addWidget(assignments_, 1);
    auto* middleButtons = new QHBoxLayout;
    middleButtons->addWidget(filter_);
    middleButtons->addWidget(unassign);
    middle->addLayout(middleButtons);
    middle->addWidget(legend);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Konten %1 (Doppelklick ordnet der Zeile zu)").arg(year_), this));
    right->addWidget(accounts_, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(middle, 2);
    columns->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(tools);
    // The first refresh selects the first line, if any, and fills the binder and both assignment
    // views.
    refreshLines();
}

QPushButton* StatementLayoutEditor::button(const QString& objectName) const { return findChild<QPushButton*>(objectName); }

// Gives the line's Zeile value, not the grid row index.
std::optional<int> StatementLayoutEditor::currentLine() const {
    const QModelIndex current = lines_->currentIndex();
    if (!current.isValid()) return std::nullopt;
    return lineModel_->rowAt(current.row()).toInt(QStringLiteral("Zeile"));
}

void StatementLayoutEditor::selectLine(int zeile) {
    // find gives -1 when no line has this number, and the selection then stays as it was.
    const int row = lineModel_->find(QStringLiteral("Zeile"), zeile);
    if (row >= 0) lines_->setCurrentIndex(lineModel_->index(row, 0));
}

// Without keep, the current line number is taken before the reload, so the same line, found by its
// number, is current afterwards even if rows moved. When it is gone, the first row becomes
// current; an empty model leaves none. lineChanged then follows the new current row.
void StatementLayoutEditor::refreshLines(std::optional<int> keep) {
    if (!keep) keep = currentLine();
    lineModel_->refresh();
    if (keep) selectLine(*keep);
    if (!lines_->currentIndex().isValid() && lineModel_->rowCount() > 0) lines_->setCurrentIndex(lineModel_->index(0, 0));
    lineChanged();
}

// Every call sets the filter anew: on when a line is current, off otherwise. A filter switched off
// by hand therefore lasts only until the next line change.
void StatementLayoutEditor::lineChanged() {
    const QModelIndex current = lines_->currentIndex();
    if (current.isValid())
        binder_->load(lineModel_->rowAt(current.row()));
    else
        binder_->clear();
    // Selecting a line shows its assignments only.
    filtered_ = current.isValid();
    refreshAssignments();
}

void StatementLayoutEditor::refreshAssignments() {
    const auto line = currentLine();
    // The filter can stay on only while a line is current; without one, the line parameter falls
    // back to -1.
    filtered_ = filtered_ && line.has_value();
    lineAssignments_->setParams({year_, line.value_or(-1)});
    allAssignments_->refresh();
    ui::QueryModel* shown = filtered_ ? lineAssignments_ : allAssignments_;
    if (assignments_->model() != shown) {
        QItemSelectionModel* previous = assignments_->selectionModel();
        assignments_->setModel(shown);
        delete previous;  // the view does not own the selection model it made for the last model
    }
    filter_->setText(filtered_ ? QStringLiteral("Filter Aus") : QStringLiteral("Filter An"));
    // The accounts are reloaded too, because their ZeilenNr, and with it the red marking, changes
    // with every assignment.
    accountModel_->refresh();
}

void StatementLayoutEditor::toggleFilter() {
    filtered_ = !filtered_;
    refreshAssignments();
}

void StatementLayoutEditor::saveLine() {
    if (!binder_->checkAll()) return;
    LayoutLine line;
    // toInt() turns an empty Zeile or Größe into 0.
    line.Zeile = binder_->value(QStringLiteral("Zeile")).toString().toInt();
    line.Text = binder_->value(QStringLiteral("Text")).toString();
    line.Stufe = binder_->value(QStringLiteral("Stufe")).toString();
    line.Schriftgroesse = binder_->value(QStringLiteral("Schriftgroesse")).toString().toInt();
    line.Fett = binder_->value(QStringLiteral("Fett")).toBool();
    line.Kursiv = binder_->value(QStringLiteral("Kursiv")).toBool();
    line.Unterstrichen = binder_->value(QStringLiteral("Unterstrichen")).toBool();
    const std::optional<int> previous = state_->isNew() ? std::nullopt : currentLine();
    // On failure the editor stays in edit mode with the typed values.
    if (!layout_.saveLine(line, previous)) return;
    state_->endEdit();
    refreshLines(line.Zeile > 0 ? std::optional<int>(line.Zeile) : previous);
}

void StatementLayoutEditor::deleteLine() {
    const auto line = currentLine();
    if (!line) return;
    if (!app_.ui.confirmYesNo(QStringLiteral("Soll die Zeile %1 wirklich gelöscht werden?").arg(*line))) return;
    if (layout_.deleteLine(*line)) refreshLines();
}

// The account number is read from whichever model the grid currently shows, to match its current
// row.
void StatementLayoutEditor::removeAssignment() {
    const QModelIndex current = assignments_->currentIndex();
    if (!current.isValid()) return;
    const auto* model = filtered_ ? lineAssignments_ : allAssignments_;
    if (layout_.unassign(model->rowAt(current.row()).toInt(QStringLiteral("KontoNr")))) refreshAssignments();
}

void StatementLayoutEditor::assignAccountAt(int row) {
    const auto line = currentLine();
    // A double click assigns only while a line is current and the row lies inside the accounts
    // model.
    if (!line || row < 0 || row >= accountModel_->rowCount()) return;
    if (statements_.assign(accountModel_->rowAt(row).toInt(QStringLiteral("KNr")), *line)) refreshAssignments();
}

// Bilanz: a clean layout shows the message, otherwise only the protocol. GuV: the message is
// always shown, and the protocol as well when the layout is not clean.
void StatementLayoutEditor::check() {
    const LayoutCheck c = statements_.check(year_);
    const QString message = statements_.checkMessage(c);
    if (kind_ == StatementKind::Bilanz) {
        if (c.clean())
            app_.ui.information(message);
        else
            output.showProtocol();
        return;
    }
    app_.ui.information(message);
    if (!c.clean()) output.showProtocol();
}

}  // namespace plvx::bookkeeping
