/*
 * Builds the three child dialogs on one shared ChildForm. ChildForm lays out the child's fields
 * and the relation text, binds them by object name to a FieldBinder and reads them back as
 * ChildData; kindNr_ carries the record number from show() to child(). The new-child and edit
 * dialogs hand that data to createChild and updateChild. The choice dialog lists the candidates
 * childCandidateQuery finds for the person, links the chosen KindNr, or opens the new-child dialog
 * and ends with its result.
 */
#include "masterdata/ui/child_dialogs.h"

#include "widgets/kit.h"
#include "common/interaction.h"
#include "masterdata/persons.h"
#include "widgets/grid_rows.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::masterdata {

namespace {

// With no person found the heading is only "Beziehung zu ".
QString relationHeading(storage::Database& db, int pnr) {
    const auto person = loadPerson(db, pnr);
    return QStringLiteral("Beziehung zu ") + (person ? person->text("Vorname") + u' ' + person->text("Name") : QString());
}

}  // namespace

ChildForm::ChildForm(AppContext& app, int pnr, QWidget* parent) : QWidget(parent) {
    auto* heading = new QLabel(relationHeading(app.db, pnr), this);
    heading->setObjectName(QStringLiteral("LabelBeziehung"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), ui::fieldEdit(this, QStringLiteral("Name")));
    form->addRow(QStringLiteral("Vorname"), ui::fieldEdit(this, QStringLiteral("Vorname")));
    auto* born = new ui::DateEdit(this);
    // The binder finds its widgets by the names listed at bind(), so each object name must match
    // one of them.
    born->setObjectName(QStringLiteral("GebDat"));
    form->addRow(QStringLiteral("geboren am"), born);
    auto* gender = new QComboBox(this);
    gender->setObjectName(QStringLiteral("Geschlecht"));
    // The item text is what is shown; the item data "w" or "m" is the code.
    gender->addItem(QStringLiteral("Mädchen"), QStringLiteral("w"));
    gender->addItem(QStringLiteral("Junge"), QStringLiteral("m"));
    form->addRow(QStringLiteral("Geschlecht"), gender);
    form->addRow(QStringLiteral("Bemerkung"), ui::fieldEdit(this, QStringLiteral("Text")));
    auto* relation = ui::fieldEdit(this, QStringLiteral("Bezeichnung"));
    // The relation is held to 30 characters here, while the child's fields take their widths from
    // the KIND table below.
    relation->setMaxLength(30);
    form->addRow(QStringLiteral("Beziehung"), relation);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading);
    layout->addLayout(form);

    binder_ = new ui::FieldBinder(this, app.ui);
    binder_->bind({QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("GebDat"),
                   QStringLiteral("Geschlecht"), QStringLiteral("Text"), QStringLiteral("Bezeichnung")});
    binder_->applyWidths(storage::tableDef(QStringLiteral("KIND")));
    Interaction& ui = app.ui;
    // The checks hold a reference to the AppContext's Interaction, so it must outlive the form.
    binder_->setCheck(QStringLiteral("Name"), [&ui](QVariant& v) { return checkName(v.toString(), ui); });
    binder_->setCheck(QStringLiteral("Vorname"), [&ui](QVariant& v) { return checkVorname(v.toString(), ui); });
}

void ChildForm::show(const ChildData& c, const QString& bezeichnung) {
    // Kept so child() returns the number of the record shown, which update and link calls depend
    // on.
    kindNr_ = c.KindNr;
    binder_->setValue(QStringLiteral("Name"), c.Name);
    binder_->setValue(QStringLiteral("Vorname"), c.Vorname);
    binder_->setValue(QStringLiteral("GebDat"), c.GebDat);
    binder_->setValue(QStringLiteral("Geschlecht"), c.Geschlecht);
    binder_->setValue(QStringLiteral("Text"), c.Text);
    binder_->setValue(QStringLiteral("Bezeichnung"), bezeichnung);
}

// The braced list follows ChildData's member order: number, name, first name, birth date, gender,
// remark.
ChildData ChildForm::child() const {
    return {kindNr_,
            binder_->value(QStringLiteral("Name")).toString(),
            binder_->value(QStringLiteral("Vorname")).toString(),
            binder_->value(QStringLiteral("GebDat")).toString(),
            binder_->value(QStringLiteral("Geschlecht")).toString(),
            binder_->value(QStringLiteral("Text")).toString()};
}

QString ChildForm::bezeichnung() const { return binder_->value(QStringLiteral("Bezeichnung")).toString(); }

TFStammMitgliedKindNeu::TFStammMitgliedKindNeu(AppContext& app, int pnr, QWidget* parent)
    : QDialog(parent), app_(app), pnr_(pnr) {
    setObjectName(QStringLiteral("TFStammMitgliedKindNeu"));
    setWindowTitle(QStringLiteral("Kind: Neuen Datensatz anlegen"));
    form_ = new ChildForm(app, pnr, this);
    // A new child starts from an empty form and an empty relation.
    form_->show(ChildData{}, QString());
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    form_->binder().setCancelButton(buttons.cancel);
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        // The birth date is checked by createChild, which empties a refused one.
        if (!checkName(form_->child().Name, app_.ui) || !checkVorname(form_->child().Vorname, app_.ui)) return;
        if (const auto number = createChild(app_, pnr_, form_->child(), form_->bezeichnung())) {
            // The caller reads the new record's number through kindNr() after exec().
            kindNr_ = *number;
            accept();
        } else {
            reject();
        }
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(form_);
    layout->addLayout(buttons.layout);
}

TFStammMitgliedKindPflegen::TFStammMitgliedKindPflegen(AppContext& app, int pnr, int kindNr, QWidget* parent)
    : QDialog(parent), app_(app), pnr_(pnr) {
    setObjectName(QStringLiteral("TFStammMitgliedKindPflegen"));
    setWindowTitle(QStringLiteral("Stammdaten Kind"));
    form_ = new ChildForm(app, pnr, this);
    // The form is filled only when kindNr is among the person's children; otherwise it stays empty
    // with number 0.
    for (const auto& c : childrenOf(app.db, pnr))
        if (c.child.KindNr == kindNr) form_->show(c.child, c.Bezeichnung);
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    form_->binder().setCancelButton(buttons.cancel);
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        // A refused update keeps the dialog open.
        if (updateChild(app_, pnr_, form_->child(), form_->bezeichnung())) accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(form_);
    layout->addLayout(buttons.layout);
}

TFStammMitgliedKind::TFStammMitgliedKind(AppContext& app, int pnr, QWidget* parent)
    : QDialog(parent), app_(app), pnr_(pnr) {
    setObjectName(QStringLiteral("TFStammMitgliedKind"));
    setWindowTitle(QStringLiteral("Stammdaten: Kind zuordnen"));
    // Ordered by name at first; the person's number is the query's only parameter.
    model_ = new ui::QueryModel(app.db, childCandidateQuery(false), {pnr},
                                {{QStringLiteral("Name"), QStringLiteral("Name")},
                                 {QStringLiteral("Vorname"), QStringLiteral("Vorname")},
                                 {QStringLiteral("GebDat"), QStringLiteral("geboren am")}},
                                this);
    view_ = ui::choiceGrid(this, model_, QStringLiteral("DBGridKind"));
    ui::fitNameColumns(view_, {0, 1}, 12);
    // A click on the column title "Name" or "Vorname" orders by it.
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Section 0 is Name and 1 is Vorname; a click on "geboren am" changes nothing.
        if (section <= 1) order(section == 1);
    });
    auto* search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("EditName"));
    // model_ changes with the order: the search asks for the current one.
    connect(search, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // The first row whose Name is at or after the typed text; with none (-1) the current row
        // stays.
        const int row = ui::rowAtOrAfter(*model_, QStringLiteral("Name"), typed);
        if (row >= 0) view_->setCurrentIndex(model_->index(row, 0));
    });

    const ui::ButtonRow buttons = ui::addButtonRow(this);
    auto* neu = new QPushButton(QStringLiteral("Neu anlegen"), this);
    neu->setObjectName(QStringLiteral("BitBtnNeu"));
    buttons.layout->addWidget(neu);
    // OK can be pressed only when there was a candidate at opening; reordering shows the same
    // rows.
    buttons.ok->setEnabled(model_->rowCount() > 0);
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        const int row = ui::currentRow(view_);
        if (row < 0) return;
        // KindNr is read from the query row, not from a shown column.
        if (linkChild(app_, pnr_, model_->rowAt(row).toInt(QStringLiteral("KindNr")))) accept();
    });
    // The new child's result is the result of the choice.
    connect(neu, &QPushButton::clicked, this, [this] {
        TFStammMitgliedKindNeu dialog(app_, pnr_, this);
        // This dialog ends with the new-child dialog's code, Accepted or Rejected.
        done(dialog.exec());
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons.layout);
    search->setFocus();
}

// The new model is built and set on the view before the old one is deleted, and deleteLater waits
// for the event loop, so the view never shows a deleted model.
void TFStammMitgliedKind::order(bool byFirstName) {
    auto* model = new ui::QueryModel(app_.db, childCandidateQuery(byFirstName), {pnr_},
                                     {{QStringLiteral("Name"), QStringLiteral("Name")},
                                      {QStringLiteral("Vorname"), QStringLiteral("Vorname")},
                                      {QStringLiteral("GebDat"), QStringLiteral("geboren am")}},
                                     this);
    view_->setModel(model);
    model_->deleteLater();
    model_ = model;
    // After reordering, the first row is selected.
    if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, 0));
}

}  // namespace plvx::masterdata
