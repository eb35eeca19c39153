/*
 * Master-data dialog for the yearly items of the billing year, levies and insurances: a grid, an
 * edit panel bound through FieldBinder, the EditState buttons, up/down ordering and an overview
 * report. The create, save, cancel and delete signals of EditState drive create, save, showItem
 * and remove. nr_ holds the number of the item shown, or 0 when there is none. The insurance
 * subclass supplies kindOfFee, showExtra and afterSave. It adds the fee-kind radio group and the
 * rates dialog, which also opens by itself after a save that makes an insurance uniform or
 * graduated.
 */
#include "billing/ui/item_dialogs.h"

#include "billing/grid_queries.h"
#include "widgets/kit.h"
#include "billing/billing_year.h"
#include "billing/insurance_rates.h"
#include "billing/participant_lists.h"
#include "billing/ui/rate_dialogs.h"
#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "common/interaction.h"
#include "reports/ui/report_preview.h"
#include "storage/program_status.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

using ui::Column;

// Number, name and short name, followed by the amount for levies or the fee kind for any other
// kind.
std::vector<Column> yearItemColumns(ItemKind kind) {
    std::vector<Column> c{{QStringLiteral("Nummer"), QStringLiteral("Nr."), Column::Kind::Integer},
                          {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")},
                          {QStringLiteral("Kurzbezeichnung"), QStringLiteral("Kurzbez.")}};
    if (kind == ItemKind::Levy) c.push_back({QStringLiteral("Betrag"), QStringLiteral("Betrag"), Column::Kind::Money});
    else c.push_back({QStringLiteral("Art"), QStringLiteral("Beitragsart")});
    return c;
}

ItemDialog::ItemDialog(AppContext& app, ItemKind kind, QWidget* parent) : QDialog(parent), app_(app), kind_(kind) {
    prepareItems(app, kind);
    const int year = billingYear(app.db);
    model_ = new ui::QueryModel(app.db, yearItemsQuery(kind), {year}, yearItemColumns(kind), this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGrid"));
    ui::fitNameColumns(view_, {1}, 15);

    fields_ = new QWidget(this);
    fields_->setObjectName(QStringLiteral("Panel"));
    auto* form = new QFormLayout(fields_);
    auto* name = new QLineEdit(fields_);
    name->setObjectName(QStringLiteral("Bezeichnung"));
    auto* shortName = new QLineEdit(fields_);
    shortName->setObjectName(QStringLiteral("Kurzbezeichnung"));
    form->addRow(QStringLiteral("Bezeichnung"), name);
    form->addRow(QStringLiteral("Kurzbezeichnung"), shortName);
    QStringList bound{QStringLiteral("Bezeichnung"), QStringLiteral("Kurzbezeichnung")};
    if (kind == ItemKind::Levy) {
        auto* amount = new ui::MoneyEdit(fields_);
        amount->setObjectName(QStringLiteral("Betrag"));
        // The amount label carries the currency of the billing year.
        form->addRow(QStringLiteral("Betrag (") + billingCurrency(app.db) + u')', amount);
        bound << QStringLiteral("Betrag");
    }

    binder_ = new ui::FieldBinder(fields_, app.ui);
    binder_->bind(bound);
    binder_->applyWidths(storage::tableDef(itemTable(kind)));
    binder_->setCheck(QStringLiteral("Bezeichnung"), [this](QVariant& v) { return checkItemName(kind_, v.toString(), app_.ui); });
    // A blank short name is replaced by a default derived from the trimmed name, so this check
    // never fails and always leaves a value in the field.
    binder_->setCheck(QStringLiteral("Kurzbezeichnung"), [this](QVariant& v) {
        if (v.toString().trimmed().isEmpty())
            v = defaultShortName(binder_->value(QStringLiteral("Bezeichnung")).toString().trimmed());
        return true;
    });
    if (kind == ItemKind::Levy)
        binder_->setCheck(QStringLiteral("Betrag"), [this](QVariant& v) {
            // A value that does not convert to Money is checked as a default-constructed Money.
            return checkLevyAmount(v.canConvert<Money>() ? v.value<Money>() : Money(), app_.ui);
        });

    // While editing, the grid, the arrows, Exit and Overview are locked, so the selection cannot
    // move away from unsaved fields.
    state_ = new ui::EditState(this);
    state_->follow(*binder_);
    state_->lockWhileEditing(view_);
    up_ = ui::makeButton(this, QStringLiteral("▲"), QStringLiteral("butHoch"));
    down_ = ui::makeButton(this, QStringLiteral("▼"), QStringLiteral("butRunter"));
    auto* overview = ui::makeButton(this, QStringLiteral("Übersicht"), QStringLiteral("butUebersicht"));
    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("BitBtnExit"));
    state_->lockWhileEditing(up_);
    state_->lockWhileEditing(down_);
    state_->lockWhileEditing(exit);
    state_->lockWhileEditing(overview);
    connect(overview, &QPushButton::clicked, this, [this] { showPreview(definitionsReport(app_, kind_)); });
    showPreview = [this](const reports::ReportRequest& r) { reports::ui::previewReport(this, app_, r); };
    connect(up_, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { move(+1); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(state_, &ui::EditState::createRequested, this, &ItemDialog::create);
    connect(state_, &ui::EditState::saveRequested, this, &ItemDialog::save);
    // Cancel redraws the current row from the database, which drops the edits.
    connect(state_, &ui::EditState::cancelRequested, this, [this] { showItem(ui::currentRow(view_)); });
    connect(state_, &ui::EditState::deleteRequested, this, &ItemDialog::remove);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showItem(current.row()); });

    auto* order = new QVBoxLayout;
    order->addWidget(up_);
    order->addWidget(down_);
    order->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(view_, 2);
    top->addLayout(order);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(overview);
    bottom->addStretch(1);
    bottom->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(fields_);
    layout->addLayout(state_->buttonLayout());
    layout->addLayout(bottom);
}

// Reloads the list and selects the row of item nr, or row 0 if nr is not found (for example 0). If
// that row is already current, no currentRowChanged fires, so showItem is called directly.
// Example: after saving item 7 that stays at the current row 2, this calls showItem(2). An empty
// list shows row -1, which clears the fields.
void ItemDialog::selectItem(int nr) {
    model_->refresh();
    int row = model_->find(QStringLiteral("nr"), nr);
    if (row < 0) row = 0;
    if (model_->rowCount() > 0 && ui::currentRow(view_) != row) ui::selectRow(view_, row);
    else showItem(model_->rowCount() > 0 ? row : -1);
}

// Does nothing while editing, so a selection change cannot overwrite the fields. A row out of
// range clears the fields, sets nr_ to 0 and disables delete and the arrows.
void ItemDialog::showItem(int row) {
    if (state_->editing()) return;
    const auto item = row >= 0 && row < model_->rowCount()
                          ? itemByNr(app_.db, kind_, model_->rowAt(row).toInt(QStringLiteral("nr")))
                          : std::nullopt;
    nr_ = item ? item->nr : 0;
    binder_->setValue(QStringLiteral("Bezeichnung"), item ? item->Bezeichnung : QString());
    binder_->setValue(QStringLiteral("Kurzbezeichnung"), item ? item->Kurzbezeichnung : QString());
    if (kind_ == ItemKind::Levy)
        binder_->setValue(QStringLiteral("Betrag"), item ? QVariant::fromValue(item->Betrag) : QVariant());
    state_->loeschen()->setEnabled(nr_ != 0);
    up_->setEnabled(nr_ != 0);
    down_->setEnabled(nr_ != 0);
    showExtra(item);
}

// If creation is refused, edit mode ends and the current item is shown again. Otherwise the fields
// are cleared and the focus goes to the name.
void ItemDialog::create() {
    if (!mayCreateItem(app_, kind_)) {
        state_->endEdit();
        showItem(ui::currentRow(view_));
        return;
    }
    binder_->clear();
    showExtra(std::nullopt);
    binder_->widget(QStringLiteral("Bezeichnung"))->setFocus(Qt::OtherFocusReason);
}

// All checks run first; they may fill in the short name. A new item takes the number createItem
// returns. An existing item is read before the update so that afterSave can compare the fee kind.
// Any failure returns early and leaves edit mode open.
void ItemDialog::save() {
    if (!binder_->checkAll()) return;
    ItemInput in;
    in.Bezeichnung = binder_->value(QStringLiteral("Bezeichnung")).toString();
    in.Kurzbezeichnung = binder_->value(QStringLiteral("Kurzbezeichnung")).toString();
    if (kind_ == ItemKind::Levy) {
        const QVariant v = binder_->value(QStringLiteral("Betrag"));
        in.Betrag = v.canConvert<Money>() ? v.value<Money>() : Money();
    } else {
        in.Beitragsart = kindOfFee();
    }
    std::optional<YearlyItem> before;
    if (state_->isNew()) {
        const auto nr = createItem(app_, kind_, in);
        if (!nr) return;
        nr_ = *nr;
    } else {
        before = itemByNr(app_.db, kind_, nr_);
        if (!updateItem(app_, kind_, nr_, in)) return;
    }
    state_->endEdit();
    selectItem(nr_);
    afterSave(before);
}

// The same row index is selected again after the delete, so the next item moves into place. An
// emptied list is cleared explicitly.
void ItemDialog::remove() {
    if (!nr_) return;
    const int row = ui::currentRow(view_);
    if (!deleteItem(app_, kind_, nr_)) return;
    model_->refresh();
    ui::selectRow(view_, row);
    if (model_->rowCount() == 0) showItem(-1);
}

// The item's row changes when it moves, so it is selected again by its number.
void ItemDialog::move(int direction) {
    if (nr_ && moveItem(app_, kind_, nr_, direction)) selectItem(nr_);
}

// Exit and the Escape key both end in reject(), so unsaved edits are always offered to mayClose
// first.
void ItemDialog::reject() {
    if (state_->mayClose(app_.ui)) QDialog::reject();
}

// Number 0 is never found, so the first row is shown.
TFAbStammUmlage::TFAbStammUmlage(AppContext& app, QWidget* parent) : ItemDialog(app, ItemKind::Levy, parent) {
    setObjectName(QStringLiteral("TFAbStammUmlage"));
    setWindowTitle(QStringLiteral("Stammdaten Umlagen"));
    selectItem(0);
    // The levies stay editable: the message only tells that the year's invoices exist.
    ui::openInDisplayMode(app.ui, billingDisplayMode(app.db), {});
}

TFAbStammVersicherung::TFAbStammVersicherung(AppContext& app, QWidget* parent)
    : ItemDialog(app, ItemKind::Insurance, parent) {
    setObjectName(QStringLiteral("TFAbStammVersicherung"));
    setWindowTitle(QStringLiteral("Stammdaten Versicherungen"));

    auto* box = new QGroupBox(QStringLiteral("Beitragsart"), fields_);
    box->setObjectName(QStringLiteral("RadioGroupBeitragsart"));
    auto* boxLayout = new QHBoxLayout(box);
    kinds_ = new QButtonGroup(this);
    // The radio ids are the fee-kind codes read as integers, so button(code.toInt()) maps a code
    // back to its radio. With none checked, checkedId is -1, and kindOfFee falls back to
    // individual.
    const std::pair<QString, QString> kinds[] = {
        {kFeeUniform, QStringLiteral("einheitlich")}, {kFeeGraduated, QStringLiteral("gestaffelt")},
        {kFeeIndividual, QStringLiteral("individuell")}};
    for (const auto& [kind, caption] : kinds) {
        auto* b = new QRadioButton(caption, box);
        b->setObjectName(QStringLiteral("Beitragsart") + kind);
        kinds_->addButton(b, kind.toInt());
        boxLayout->addWidget(b);
    }
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { kindChosen(QString::number(id)); });
    // The radio group is appended to the form layout of the base panel.
    static_cast<QFormLayout*>(fields_->layout())->addRow(box);

    rates_ = ui::makeButton(this, QStringLiteral("Beitragssatz"), QStringLiteral("butBeitragssatz"));
    state_->lockWhileEditing(rates_);
    connect(rates_, &QPushButton::clicked, this, &TFAbStammVersicherung::openRates);
    state_->buttonLayout()->addWidget(rates_);

    selectItem(0);
    ui::openInDisplayMode(app.ui, billingDisplayMode(app.db), {});
}

QRadioButton* TFAbStammVersicherung::kindButton(const QString& kind) const {
    return static_cast<QRadioButton*>(kinds_->button(kind.toInt()));
}

QString TFAbStammVersicherung::kindOfFee() const {
    const int id = kinds_->checkedId();
    return id > 0 ? QString::number(id) : kFeeIndividual;
}

void TFAbStammVersicherung::showExtra(const std::optional<YearlyItem>& item) {
    shownKind_ = item ? item->Beitragsart : kFeeIndividual;  // a new insurance starts individual
    if (QAbstractButton* b = kinds_->button(shownKind_.toInt())) b->setChecked(true);
    // This is cached for kindChosen. Rates exist only for uniform and graduated fees.
    assigned_ = item && isAssigned(app_.db, ItemKind::Insurance, item->nr);
    rates_->setEnabled(item && (item->Beitragsart == kFeeUniform || item->Beitragsart == kFeeGraduated));
}

// For an insurance that is already assigned, the message is shown and the radio goes back to the
// shown kind. Otherwise, choosing a kind other than the shown one starts edit mode; clicking the
// shown kind does nothing.
void TFAbStammVersicherung::kindChosen(const QString& kind) {
    if (assigned_ && !state_->isNew()) {
        app_.ui.information(QStringLiteral("Diese Versicherung ist bereits Mitgliedern zugeordnet.\n\rDie Beitragsart "
                                           "läßt sich nur nach Löschen der Zuordnungen ändern!"));
        kinds_->button(shownKind_.toInt())->setChecked(true);
        return;
    }
    if (kind != shownKind_ && !state_->editing()) state_->beginEdit();
}

// A new item compares against individual, so a new uniform or graduated insurance opens the rates
// at once. An existing graduated insurance saved unchanged opens nothing.
void TFAbStammVersicherung::afterSave(const std::optional<YearlyItem>& before) {
    const QString was = before ? before->Beitragsart : kFeeIndividual;
    const auto now = itemByNr(app_.db, ItemKind::Insurance, nr_);
    if (now && now->Beitragsart != was && (now->Beitragsart == kFeeUniform || now->Beitragsart == kFeeGraduated))
        openRates();
}

// The inner scope destroys the rates dialog before finishRates runs. Selecting the item again then
// redraws it.
void TFAbStammVersicherung::openRates() {
    if (!nr_) return;
    {
        TFAbStammVersicherungBeitrag rates(app_, nr_, this);
        ui::runDialog(runRates_, rates);
    }
    finishRates(app_, nr_);
    selectItem(nr_);
}

}  // namespace plvx::billing
