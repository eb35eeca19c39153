/*
 * Runs the colony dialog: a grid of colony numbers beside a form for the chosen colony. A change
 * of row runs showColony, which first posts pending input through saveCurrent and puts the grid
 * back when that is refused. The binder's edited signal begins the dialog transaction and sets
 * dirty_; saveCurrent writes through saveColony against stamp_. Leaving the target queues
 * nextColony, which steps to the next row and, after the last, confirms and recalculates; saving_
 * keeps checkAll from queuing that step.
 */
#include "masterdata/ui/colony_dialog.h"

#include "widgets/kit.h"
#include "common/interaction.h"
#include "masterdata/colonies.h"
#include "masterdata/gardens.h"
#include "masterdata/master_data_prints.h"
#include "reports/ui/report_preview.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::masterdata {

namespace {

// The calculated fields are shown, never typed.
QLineEdit* shownEdit(QWidget* parent, const QString& name) {
    // Made through fieldEdit so it carries the object name that shown() looks up.
    QLineEdit* edit = ui::fieldEdit(parent, name);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

TFStammKolonie::TFStammKolonie(AppContext& app, QWidget* parent) : QDialog(parent), app_(app), tx_(app.db) {
    setObjectName(QStringLiteral("TFStammKolonie"));
    setWindowTitle(QStringLiteral("Stammdaten Kolonie"));

    // Every colony number the gardens use gets its row before the list shows.
    createMissingColonies(app);

    // The colony number column is shown as an integer.
    model_ = new ui::QueryModel(app.db, colonyOverviewQuery(), {},
                                {{QStringLiteral("Kolonie"), QStringLiteral("Kolonie"), ui::Column::Kind::Integer}}, this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridKolonie"));
    view_->setToolTip(QStringLiteral("Nummer der Kolonie"));
    view_->setMaximumWidth(120);

    auto* form = new QFormLayout;
    auto* name = ui::fieldEdit(this, QStringLiteral("Text"));
    name->setMaxLength(kColonyNameInput);
    form->addRow(QStringLiteral("Koloniename"), name);
    auto* area = new QGroupBox(QStringLiteral("Fläche (qm)"), this);
    auto* areaForm = new QFormLayout(area);
    areaForm->addRow(QStringLiteral("Soll"), ui::fieldEdit(area, QStringLiteral("QMSoll")));
    areaForm->addRow(QStringLiteral("Ist"), shownEdit(area, QStringLiteral("QMSumme")));
    areaForm->addRow(QStringLiteral("Differenz"), shownEdit(area, QStringLiteral("Differenz")));
    areaForm->addRow(QStringLiteral("berechnet am"), shownEdit(area, QStringLiteral("BerDatum")));
    form->addRow(area);
    form->addRow(QStringLiteral("Anzahl Gärten"), shownEdit(this, QStringLiteral("Gaerten")));
    form->addRow(QStringLiteral("Obmann"), shownEdit(this, QStringLiteral("Obmann")));

    binder_ = new ui::FieldBinder(this, app.ui);
    binder_->bind({QStringLiteral("Text"), QStringLiteral("QMSoll")});
    binder_->setCheck(QStringLiteral("QMSoll"), [this](QVariant& v) {
        const auto a = checkAreaText(QStringLiteral("Soll"), v.toString(), app_.ui);
        if (!a) return false;
        // The accepted value is rewritten in areaText's form before it is kept.
        v = areaText(*a);
        // Leaving the target goes on to the next colony.
        if (!saving_) QMetaObject::invokeMethod(this, &TFStammKolonie::nextColony, Qt::QueuedConnection);
        return true;
    });
    // Every edit begins the transaction and marks the shown colony as unsaved.
    connect(binder_, &ui::FieldBinder::edited, this, [this] {
        tx_.begin();
        dirty_ = true;
    });

    edit_ = new QPushButton(QStringLiteral("Bearbeiten"), this);
    edit_->setObjectName(QStringLiteral("butBearbeiten"));
    gardens_ = new QPushButton(QStringLiteral("Gärten"), this);
    gardens_->setObjectName(QStringLiteral("butGaerten"));
    overview_ = new QPushButton(QStringLiteral("Übersicht"), this);
    overview_->setObjectName(QStringLiteral("butUebersicht"));
    // Without auto-default, Enter in a field does not press these buttons.
    for (QPushButton* b : {edit_, gardens_, overview_}) b->setAutoDefault(false);
    const ui::ButtonRow buttons = ui::footButtons(this, {edit_, gardens_, overview_});
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    binder_->setCancelButton(cancel_);
    connect(edit_, &QPushButton::clicked, this, [this] {
        // "Bearbeiten" only opens the transaction and puts the cursor into the name.
        tx_.begin();
        binder_->widget(QStringLiteral("Text"))->setFocus(Qt::OtherFocusReason);
    });
    connect(gardens_, &QPushButton::clicked, this, &TFStammKolonie::printGardens);
    connect(overview_, &QPushButton::clicked, this, &TFStammKolonie::printOverview);
    showPreview = [this](const reports::ReportRequest& r) { reports::ui::previewReport(this, app_, r); };
    connect(ok_, &QPushButton::clicked, this, &TFStammKolonie::confirm);
    connect(cancel_, &QPushButton::clicked, this, &TFStammKolonie::reject);
    // The grid's current row drives the form: every change of it goes through showColony.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showColony(current.row()); });

    auto* top = new QHBoxLayout;
    top->addWidget(view_);
    top->addLayout(form, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons.layout);

    selectColony(0);  // the list starts at the first colony
}

QLineEdit* TFStammKolonie::shown(const QString& name) const { return findChild<QLineEdit*>(name); }

void TFStammKolonie::selectColony(int nr) {
    // Number 0 skips the search; an unknown number or 0 falls back to the first row, e.g. 7 not
    // listed gives row 0; an empty list gives -1 and an empty form.
    int row = nr ? model_->find(QStringLiteral("Kolonie"), nr) : -1;
    if (row < 0 && model_->rowCount() > 0) row = 0;
    // Setting the row already current emits no currentRowChanged, so showColony is called directly
    // then.
    if (row >= 0 && view_->currentIndex().row() != row)
        view_->setCurrentIndex(model_->index(row, 0));
    else
        showColony(row);
}

void TFStammKolonie::showColony(int row) {
    // Moving on posts what was typed for the colony left; refused, the list stays on that colony.
    if (dirty_ && !saveCurrent()) {
        // Blocked so putting the row back does not run showColony again.
        const QSignalBlocker block(view_->selectionModel());
        view_->setCurrentIndex(model_->index(model_->find(QStringLiteral("Kolonie"), nr_), 0));
        return;
    }
    // A row out of range leaves no colony: the form empties and nr_ becomes 0.
    const auto colony =
        row >= 0 && row < model_->rowCount() ? loadColony(app_.db, model_->rowAt(row).toInt(QStringLiteral("Kolonie")))
                                             : std::nullopt;
    nr_ = colony ? colony->KolonieNr : 0;
    // Taken when the colony is shown, so saveColony can detect a change made by another since.
    stamp_ = colony ? colonyStamp(app_.db, nr_) : storage::RecordStamp();
    const ColonyData c = colony.value_or(ColonyData{});
    binder_->setValue(QStringLiteral("Text"), c.Text);
    binder_->setValue(QStringLiteral("QMSoll"), colony ? areaText(c.QMSoll) : QString());
    shown(QStringLiteral("QMSumme"))->setText(colony ? areaText(c.QMSumme) : QString());
    shown(QStringLiteral("Differenz"))->setText(colony ? areaText(c.Differenz) : QString());
    shown(QStringLiteral("BerDatum"))->setText(c.BerDatum);
    shown(QStringLiteral("Gaerten"))->setText(colony ? QString::number(c.Gaerten) : QString());
    shown(QStringLiteral("Obmann"))->setText(c.Obmann);
    // The colony just shown starts without unsaved input.
    dirty_ = false;
}

bool TFStammKolonie::saveCurrent() {
    // No colony shown or nothing typed counts as saved.
    if (!nr_ || !dirty_) return true;
    // Set during checkAll so the target's check does not queue nextColony while saving.
    saving_ = true;
    const bool checked = binder_->checkAll();
    saving_ = false;
    if (!checked) return false;
    const auto soll = parseArea(binder_->value(QStringLiteral("QMSoll")).toString());
    // A target that does not parse is saved as 0.
    if (!saveColony(app_, nr_, binder_->value(QStringLiteral("Text")).toString(), soll.value_or(0), stamp_)) return false;
    stamp_ = colonyStamp(app_.db, nr_);  // saved: the next edit starts from this
    dirty_ = false;
    return true;
}

void TFStammKolonie::nextColony() {
    if (!saveCurrent()) return;
    const int row = view_->currentIndex().row();
    // With three rows: from row 1 it goes to row 2; from row 2 back to row 0, and the finishing
    // steps follow.
    if (row + 1 < model_->rowCount()) {
        view_->setCurrentIndex(model_->index(row + 1, 0));
    } else {
        view_->setCurrentIndex(model_->index(0, 0));
        app_.ui.information(QStringLiteral("Fertig alle Kolonien bearbeitet"));
        // The recalculation stores its results for good: the targets typed so far are kept first.
        tx_.confirm();
        (void)recalculateColonies(app_);  // a colony it could not write was reported
        // After the refresh the colony now shown is found again by number.
        model_->refresh();
        selectColony(nr_);
    }
    binder_->widget(QStringLiteral("Text"))->setFocus(Qt::OtherFocusReason);
}

// The lists read what is stored: what was typed for the colony shown is posted first, as
// moving on would post it.
void TFStammKolonie::printGardens() {
    // The garden list needs a colony shown.
    if (!nr_ || !saveCurrent()) return;
    showPreview(colonyGardensReport(app_, nr_));
}

void TFStammKolonie::printOverview() {
    if (!saveCurrent()) return;
    showPreview(colonyOverviewReport(app_));
}

// A refused save keeps the dialog open and the transaction unconfirmed.
void TFStammKolonie::confirm() {
    if (!saveCurrent()) return;
    tx_.confirm();
    accept();
}

void TFStammKolonie::reject() {
    // Pending input is dropped, not posted, before the rollback.
    dirty_ = false;
    tx_.cancel();
    QDialog::reject();
}

}  // namespace plvx::masterdata
