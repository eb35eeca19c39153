/*
 * Maintains the garden master records, with a grid of all gardens, an edit panel bound through a
 * FieldBinder, and three overview tabs (tenants, colonies, garden numbers). Every tab moves by
 * calling selectGarden. That sets the grid's current row, whose currentRowChanged handler loads
 * the garden into the fields through showGarden and remembers its GNr and record stamp. EditState
 * drives create, save, cancel and delete, and while it is editing the grids and the list button
 * are locked. Saving checks every field, builds the record over the stored one, writes it, then
 * refreshes all lists and reselects the garden. Leaving the last charge field queues a save and
 * offers to enter another garden.
 */
#include "masterdata/ui/garden_dialog.h"

#include "widgets/kit.h"
#include "common/interaction.h"
#include "reports/ui/report_preview.h"
#include "storage/program_status.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::masterdata {

using ui::Column;

namespace {

// A caption, the field and its unit in one row that shows or hides as a whole.
QWidget* unitRow(QWidget* parent, const QString& caption, QWidget* edit, const QString& unit) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption, row);
    label->setMinimumWidth(100);
    // The buddy lets the label's mnemonic move focus into the field.
    label->setBuddy(edit);
    // The call sites create the edits without a parent, so here each becomes a child of the row,
    // and showChargeFields hides caption, field and unit together when it hides the row.
    edit->setParent(row);
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    layout->addWidget(new QLabel(unit, row));
    return row;
}

// The first entry has empty data and means no method, so both rows of its group stay hidden.
// showChargeFields compares the current data with kLumpSum and kPerArea.
QComboBox* chargeMethod(QWidget* parent, const QString& name) {
    auto* box = ui::named(new QComboBox(parent), name);
    box->addItem(QString(), QString());
    box->addItem(QStringLiteral("pauschal"), kLumpSum);
    box->addItem(QStringLiteral("qm-abhängig"), kPerArea);
    return box;
}

}  // namespace

// Order matters here. unit_ must be read before buildDataPanel, which uses it as the unit label of
// both lump-sum rows. gardens_ must exist before buildOverviews, because the number tab shares
// that model. binder_ is created by bindFields and must exist before state_->follow uses it.
TFStammGartenPflegen::TFStammGartenPflegen(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFStammGartenPflegen"));
    setWindowTitle(QStringLiteral("Stammdaten Gärten"));
    displayMode_ = gardenDisplayMode(app.db);
    unit_ = gardenCurrency(app.db);

    gardens_ = new ui::QueryModel(app.db, gardenListQuery(), {},
                                  {{QStringLiteral("GBez"), QStringLiteral("Garten Nr.")},
                                   {QStringLiteral("Kolonie"), QStringLiteral("Kolonie"), Column::Kind::Integer},
                                   {QStringLiteral("FlaecheText"), QStringLiteral("Fläche")},
                                   {QStringLiteral("TName"), QStringLiteral("Pächter")},
                                   {QStringLiteral("TVorname"), QStringLiteral("Vorname")}},
                                  this);
    gardenView_ = ui::readOnlyGrid(this, gardens_, QStringLiteral("DBGridGarten"));
    // Columns 3 and 4 are the tenant's name and first name, as listed in the model above.
    ui::fitNameColumns(gardenView_, {3, 4}, 12);

    panel_ = buildDataPanel();
    QTabWidget* overviews = buildOverviews();
    bindFields();

    state_ = new ui::EditState(this);
    state_->follow(*binder_);
    // All four grids that can change the shown garden are locked, so no move can replace the
    // fields while an edit is open.
    for (QWidget* w : {static_cast<QWidget*>(gardenView_), static_cast<QWidget*>(colonyView_),
                       static_cast<QWidget*>(colonyGardenView_), static_cast<QWidget*>(numberView_)})
        state_->lockWhileEditing(w);
    connect(state_, &ui::EditState::createRequested, this, &TFStammGartenPflegen::create);
    connect(state_, &ui::EditState::saveRequested, this, [this] { save(); });
    connect(state_, &ui::EditState::cancelRequested, this, &TFStammGartenPflegen::cancel);
    connect(state_, &ui::EditState::deleteRequested, this, &TFStammGartenPflegen::remove);
    connect(gardenView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // While editing, a row change must not overwrite the fields being edited. A row of
                // -1 comes from a cleared selection.
                if (state_->editing() || current.row() < 0) return;
                // The row comes from the full query, so GNr is available even though the grid
                // shows no GNr column.
                showGarden(loadGarden(app_.db, gardens_->rowAt(current.row()).text(QStringLiteral("GNr"))));
            });

    // The garden lists; they show what is stored, so not while a garden is being edited.
    overview_ = new QPushButton(QStringLiteral("Übersicht"), this);
    overview_->setObjectName(QStringLiteral("butUebersicht"));
    auto* menu = new QMenu(overview_);
    menu->addAction(QStringLiteral("alle Gärten"), this, [this] { printList(GardenList::Alle); });
    menu->addAction(QStringLiteral("freie Gärten"), this, [this] { printList(GardenList::Freie); });
    overview_->setMenu(menu);
    state_->lockWhileEditing(overview_);
    // printList calls only through this member, so replacing it redirects every list the button
    // produces.
    showPreview = [this](const reports::ReportRequest& r) { reports::ui::previewReport(this, app_, r); };

    auto* right = new QVBoxLayout;
    right->addWidget(panel_);
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(gardenView_, 3);
    top->addLayout(right, 3);
    top->addWidget(overviews, 2);
    auto* buttons = state_->buttonLayout();
    // The list button goes first in EditState's row, left of its own buttons.
    buttons->insertWidget(0, overview_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(1100, 560);

    // The create and delete buttons are handed over together with displayMode_, which was read
    // from the database above.
    ui::openInDisplayMode(app.ui, displayMode_, {state_->anlegen(), state_->loeschen()});
    // Lists must be loaded first, because selectGarden looks up the garden in gardens_. With an
    // empty GNr it falls back to the first garden, or to an empty panel when there is none.
    refreshLists();
    selectGarden(QString());
}

QGroupBox* TFStammGartenPflegen::buildDataPanel() {
    auto* panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("PanelDaten"));
    auto* form = new QFormLayout;

    numberEdit_ = ui::named(new QLineEdit(panel), QStringLiteral("GartenNr"));
    numberEdit_->setMaxLength(10);
    // The number can only be typed for a new garden, so create opens this entry and every other
    // path closes it.
    openNumberEntry(false);
    // The designation label shows the stored garden's GBez in the place of the closed number
    // entry.
    designation_ = ui::named(new QLabel(panel), QStringLiteral("GBez"));
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(designation_);
    numberRow->addWidget(numberEdit_);
    form->addRow(QStringLiteral("Garten Nr."), numberRow);
    tenant_ = ui::named(new QLabel(panel), QStringLiteral("Paechtername"));
    form->addRow(QStringLiteral("Pächter"), tenant_);

    kolonie_ = ui::named(new QLineEdit(panel), QStringLiteral("Kolonie"));
    // Up to five digits, and empty is allowed. gardenFromFields turns an empty field into colony
    // 0.
    kolonie_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), kolonie_));
    form->addRow(QStringLiteral("Kolonie Nr."), kolonie_);
    flaeche_ = ui::named(new QLineEdit(panel), QStringLiteral("Flaeche"));
    // The filter catches Tab in this field, so eventFilter can first demand a colony number.
    flaeche_->installEventFilter(this);
    auto* areaRow = new QHBoxLayout;
    areaRow->addWidget(flaeche_);
    areaRow->addWidget(new QLabel(QStringLiteral("qm"), panel));
    form->addRow(QStringLiteral("Fläche"), areaRow);
    auto* level = ui::named(new QComboBox(panel), QStringLiteral("Pachtpreis"));
    // The levels 1 to 4 are stored as the item data. create preselects level 1.
    for (int i = 1; i <= 4; ++i) level->addItem(QStringLiteral("Pachtpreis %1").arg(i), i);
    form->addRow(QStringLiteral("Pachtpreis"), level);

    auto* housing = new QGroupBox(QStringLiteral("Wohnentgelt"), panel);
    auto* housingLayout = new QVBoxLayout(housing);
    wg_ = chargeMethod(housing, QStringLiteral("WGBerechnung"));
    housingLayout->addWidget(wg_);
    wohnpauschalRow_ = unitRow(housing, QStringLiteral("Pauschalbetrag"),
                               ui::named(new ui::MoneyEdit, QStringLiteral("Wohnpauschal")), unit_);
    wohnflaecheRow_ =
        unitRow(housing, QStringLiteral("Wohnfläche"), ui::named(new QLineEdit, QStringLiteral("Wohnflaeche")), QStringLiteral("qm"));
    housingLayout->addWidget(wohnpauschalRow_);
    housingLayout->addWidget(wohnflaecheRow_);
    form->addRow(housing);

    auto* publicCharges = new QGroupBox(QStringLiteral("öffentll. rechtl. Lasten"), panel);
    auto* publicLayout = new QVBoxLayout(publicCharges);
    g_ = chargeMethod(publicCharges, QStringLiteral("GBerechnung"));
    publicLayout->addWidget(g_);
    grundpauschalRow_ = unitRow(publicCharges, QStringLiteral("Pauschalbetrag"),
                                ui::named(new ui::MoneyEdit, QStringLiteral("GrundPauschal")), unit_);
    grundflaecheRow_ = unitRow(publicCharges, QStringLiteral("Fläche"),
                               ui::named(new QLineEdit, QStringLiteral("Grundflaeche")), QStringLiteral("qm"));
    publicLayout->addWidget(grundpauschalRow_);
    publicLayout->addWidget(grundflaecheRow_);
    form->addRow(publicCharges);

    // Both boxes update all four rows, since showChargeFields always recomputes every row.
    connect(wg_, &QComboBox::currentIndexChanged, this, &TFStammGartenPflegen::showChargeFields);
    connect(g_, &QComboBox::currentIndexChanged, this, &TFStammGartenPflegen::showChargeFields);
    panel->setLayout(form);
    return panel;
}

QTabWidget* TFStammGartenPflegen::buildOverviews() {
    auto* tabs = new QTabWidget(this);

    // Tenants: the name field searches, a click moves to the tenant's garden.
    auto* tenantsPage = new QWidget(tabs);
    auto* tenantsLayout = new QVBoxLayout(tenantsPage);
    nameSearch_ = new QLineEdit(tenantsPage);
    nameSearch_->setObjectName(QStringLiteral("EditName"));
    nameSearch_->setPlaceholderText(QStringLiteral("Name"));
    tenantModel_ = new ui::QueryModel(app_.db, tenantListQuery(), {},
                                      {{QStringLiteral("Name"), QStringLiteral("Name")},
                                       {QStringLiteral("Vorname"), QStringLiteral("Vorname")},
                                       {QStringLiteral("GBez"), QStringLiteral("Garten")}},
                                      this);
    tenantView_ = ui::readOnlyGrid(tenantsPage, tenantModel_, QStringLiteral("DBGridPaechter"));
    ui::fitNameColumns(tenantView_, {0, 1}, 12);
    tenantsLayout->addWidget(nameSearch_);
    tenantsLayout->addWidget(tenantView_);
    tabs->addTab(tenantsPage, QStringLiteral("Pächter"));
    // Empty text and any search during an edit are ignored, and refusedWhileEditing tells the user
    // why. The index found in tenants_ is used as a row of tenantModel_, so both must list the
    // tenants in the same order. refreshLists reloads them one after the other for that reason.
    connect(nameSearch_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (typed.isEmpty() || refusedWhileEditing()) return;
        const int i = nearestByName(tenants_, typed);
        if (i < 0) return;
        tenantView_->setCurrentIndex(tenantModel_->index(i, 0));
        if (const auto gnr = gardenOfTypedName(tenants_, typed, app_.ui)) selectGarden(*gnr);
    });
    connect(tenantView_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // tenants_ is indexed by the clicked row, so a row beyond its size is ignored.
        if (!index.isValid() || size_t(index.row()) >= tenants_.size() || refusedWhileEditing()) return;
        if (const auto gnr = gardenOfTenant(tenants_[size_t(index.row())], app_.ui)) selectGarden(*gnr);
    });

    // Colonies with their lowest garden, and the gardens of the colony chosen.
    auto* coloniesPage = new QWidget(tabs);
    auto* coloniesLayout = new QVBoxLayout(coloniesPage);
    colonies_ = new ui::QueryModel(app_.db, colonyOverviewQuery(), {},
                                   {{QStringLiteral("Kolonie"), QStringLiteral("Kolonie"), Column::Kind::Integer}}, this);
    // The model starts with colony 0 as its parameter until a colony row is clicked.
    colonyGardens_ = new ui::QueryModel(app_.db, gardensOfColonyQuery(), {0},
                                        {{QStringLiteral("GBez"), QStringLiteral("Garten Nr.")}}, this);
    colonyView_ = ui::readOnlyGrid(coloniesPage, colonies_, QStringLiteral("DBGridKolonie"));
    colonyGardenView_ = ui::readOnlyGrid(coloniesPage, colonyGardens_, QStringLiteral("DBGridKolonieGarten"));
    coloniesLayout->addWidget(colonyView_, 1);
    coloniesLayout->addWidget(colonyGardenView_, 2);
    tabs->addTab(coloniesPage, QStringLiteral("Kolonien"));
    connect(colonyView_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        const storage::Row& r = colonies_->rowAt(index.row());
        // setParams reloads the lower grid with the clicked colony's gardens, and the dialog moves
        // to that colony's first garden, FirstGNr.
        colonyGardens_->setParams({r.toInt(QStringLiteral("Kolonie"))});
        selectGarden(r.text(QStringLiteral("FirstGNr")));
    });
    connect(colonyGardenView_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) selectGarden(colonyGardens_->rowAt(index.row()).text(QStringLiteral("GNr")));
    });

    // The designations of all gardens: the garden grid's first column.
    numberView_ = ui::readOnlyGrid(tabs, gardens_, QStringLiteral("DBGridGartenNr"));
    // Only the designation column stays visible. Because the model is gardens_, every refresh of
    // the garden grid also refreshes this tab.
    for (int c = 1; c < gardens_->columnCount(); ++c) numberView_->hideColumn(c);
    tabs->addTab(numberView_, QStringLiteral("Garten Nr."));
    connect(numberView_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) selectGarden(gardens_->rowAt(index.row()).text(QStringLiteral("GNr")));
    });
    return tabs;
}

// The binder is created here, and the field names bound below are the names given to the widgets
// in buildDataPanel.
void TFStammGartenPflegen::bindFields() {
    binder_ = new ui::FieldBinder(this, app_.ui);
    binder_->bind({QStringLiteral("GartenNr"), QStringLiteral("Kolonie"), QStringLiteral("Flaeche"),
                   QStringLiteral("Pachtpreis"), QStringLiteral("WGBerechnung"), QStringLiteral("Wohnpauschal"),
                   QStringLiteral("Wohnflaeche"), QStringLiteral("GBerechnung"), QStringLiteral("GrundPauschal"),
                   QStringLiteral("Grundflaeche")});

    binder_->setCheck(QStringLiteral("GartenNr"), [this](QVariant& v) {
        // An invalid number returns false, so the binder keeps the field open.
        const auto number = checkGardenNumber(v.toString(), app_.ui);
        if (!number) return false;
        // The number is typed once; afterwards the designation shows.
        designation_->setText(number->GBez);
        // Closing is deferred to the event loop, so the entry is hidden and disabled only after
        // the binder has finished with this check.
        QMetaObject::invokeMethod(this, [this] { openNumberEntry(false); }, Qt::QueuedConnection);
        return true;
    });
    // The factory returns one check per area field, with label as the caption that checkAreaText
    // receives.
    const auto area = [this](const QString& label, bool lastCharge) {
        return [this, label, lastCharge](QVariant& v) {
            const auto a = checkAreaText(label, v.toString(), app_.ui);
            if (!a) return false;
            // A valid area is stored back in its normalized text. An empty field stays empty
            // instead of becoming the text for 0.
            v = v.toString().trimmed().isEmpty() ? QString() : areaText(*a);
            // Only Grundflaeche, the last charge field, passes lastCharge. saving_ stops the
            // checks that save runs itself from queuing another save, which would otherwise repeat
            // without end.
            if (lastCharge && !saving_ && state_->editing())
                QMetaObject::invokeMethod(this, &TFStammGartenPflegen::postFromLastField, Qt::QueuedConnection);
            return true;
        };
    };
    binder_->setCheck(QStringLiteral("Flaeche"), area(QStringLiteral("Fläche"), false));
    binder_->setCheck(QStringLiteral("Wohnflaeche"), area(QStringLiteral("Wohnfläche"), false));
    binder_->setCheck(QStringLiteral("Grundflaeche"), area(QStringLiteral("Fläche"), true));
    // The amount itself is checked by its field; leaving it is the end of the garden's data.
    binder_->setCheck(QStringLiteral("GrundPauschal"), [this](QVariant&) {
        if (!saving_ && state_->editing())
            QMetaObject::invokeMethod(this, &TFStammGartenPflegen::postFromLastField, Qt::QueuedConnection);
        return true;
    });
}

bool TFStammGartenPflegen::eventFilter(QObject* watched, QEvent* event) {
    // Tab in "Fläche" before a colony was given sends the user to "Kolonie Nr." first.
    if (watched == flaeche_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab && !checkColonyGiven(kolonie_->text(), app_.ui)) {
        // The key event is consumed, so the Tab moves no further than the colony field.
        kolonie_->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Fills the panel from garden, or empties it when there is none. A missing garden gets an empty
// GNr and a default stamp, so no save can target a stale record.
void TFStammGartenPflegen::showGarden(const std::optional<GardenData>& garden) {
    gnr_ = garden ? garden->GNr : QString();
    stamp_ = garden ? gardenStamp(app_.db, gnr_) : storage::RecordStamp();
    // The number entry stays closed for a stored garden, because its number is shown as the
    // designation and cannot change.
    openNumberEntry(false);
    const GardenData g = garden.value_or(GardenData{});
    designation_->setText(g.GBez);
    binder_->setValue(QStringLiteral("GartenNr"), QString());
    // Colony 0 is shown as an empty field.
    binder_->setValue(QStringLiteral("Kolonie"), g.Kolonie ? QString::number(g.Kolonie) : QString());
    // With no garden, the area stays empty rather than showing the text for 0. Pachtpreis then
    // gets an invalid value, which gardenFromFields turns into level 0.
    binder_->setValue(QStringLiteral("Flaeche"), garden ? areaText(g.Flaeche) : QString());
    binder_->setValue(QStringLiteral("Pachtpreis"), garden ? QVariant(g.Pachtpreis) : QVariant());
    binder_->setValue(QStringLiteral("WGBerechnung"), g.WGBerechnung);
    binder_->setValue(QStringLiteral("Wohnpauschal"), QVariant::fromValue(g.Wohnpauschal));
    binder_->setValue(QStringLiteral("Wohnflaeche"), areaText(g.Wohnflaeche));
    binder_->setValue(QStringLiteral("GBerechnung"), g.GBerechnung);
    binder_->setValue(QStringLiteral("GrundPauschal"), QVariant::fromValue(g.GrundPauschal));
    binder_->setValue(QStringLiteral("Grundflaeche"), areaText(g.Grundflaeche));
    QString tenant;
    // The tenant comes from the loaded list row. A null TPNr means the garden has no tenant, and
    // the label then stays empty.
    if (const int row = garden ? gardens_->find(QStringLiteral("GNr"), g.GNr) : -1; row >= 0) {
        const storage::Row& r = gardens_->rowAt(row);
        if (!r.isNull(QStringLiteral("TPNr")))
            tenant = r.text(QStringLiteral("TName")) + QStringLiteral(", ") + r.text(QStringLiteral("TVorname"));
    }
    tenant_->setText(tenant);
    // With no garden at all the data stay closed until "Anlegen".
    panel_->setEnabled(garden.has_value() && !displayMode_);
    state_->loeschen()->setEnabled(garden.has_value() && !displayMode_);
    // Called after the boxes were set, so the visible rows match the loaded methods.
    showChargeFields();
}

void TFStammGartenPflegen::openNumberEntry(bool open) {
    // Closed, the entry is neither shown nor checked: the number of a stored garden is fixed.
    numberEdit_->setVisible(open);
    numberEdit_->setEnabled(open);
}

void TFStammGartenPflegen::showChargeFields() {
    // For example, a WGBerechnung of kLumpSum shows only the Wohnpauschal row, and an empty method
    // hides both rows of its group.
    wohnpauschalRow_->setVisible(wg_->currentData().toString() == kLumpSum);
    wohnflaecheRow_->setVisible(wg_->currentData().toString() == kPerArea);
    grundpauschalRow_->setVisible(g_->currentData().toString() == kLumpSum);
    grundflaecheRow_->setVisible(g_->currentData().toString() == kPerArea);
}

void TFStammGartenPflegen::refreshLists() {
    // These models are reloaded in place, and colonyGardens_ keeps the colony it was last given.
    gardens_->refresh();
    tenantModel_->refresh();
    tenants_ = tenantList(app_.db);
    colonies_->refresh();
    colonyGardens_->refresh();
}

void TFStammGartenPflegen::selectGarden(const QString& gnr) {
    // An unknown or empty GNr falls back to the first row. An empty list leaves the panel empty.
    int row = gnr.isEmpty() ? -1 : gardens_->find(QStringLiteral("GNr"), gnr);
    if (row < 0 && gardens_->rowCount() > 0) row = 0;
    if (row < 0) {
        showGarden(std::nullopt);
        return;
    }
    // When the row is already current, currentRowChanged does not fire, so the garden is reloaded
    // directly, as it is after saving the garden already selected.
    if (gardenView_->currentIndex().row() != row)
        gardenView_->setCurrentIndex(gardens_->index(row, 0));  // shows it through currentRowChanged
    else
        showGarden(loadGarden(app_.db, gardens_->rowAt(row).text(QStringLiteral("GNr"))));
}

bool TFStammGartenPflegen::refusedWhileEditing() {
    if (!state_->editing()) return false;
    // The message differs for a new garden and for a change to a stored one.
    app_.ui.information(state_->isNew() ? QStringLiteral("Bitte erst die Eingabe beenden!")
                                        : QStringLiteral("Bitte erst die Änderung beenden!"));
    return true;
}

void TFStammGartenPflegen::create() {
    // The cleared GNr and stamp belong to no stored garden. save takes the new number from
    // numberEdit_ instead.
    gnr_.clear();
    binder_->clear();
    // The lease level defaults to 1, and both charge methods default to none, so all four charge
    // rows are hidden.
    binder_->setValue(QStringLiteral("Pachtpreis"), 1);
    binder_->setValue(QStringLiteral("WGBerechnung"), QString());
    binder_->setValue(QStringLiteral("GBerechnung"), QString());
    designation_->clear();
    tenant_->clear();
    showChargeFields();
    panel_->setEnabled(true);
    openNumberEntry(true);
    numberEdit_->setFocus(Qt::OtherFocusReason);
}

GardenData TFStammGartenPflegen::gardenFromFields() const {
    // The fields the dialog does not show (notes, flags) stay as stored.
    GardenData g = state_->isNew() ? GardenData{} : loadGarden(app_.db, gnr_).value_or(GardenData{});
    g.GNr = gnr_;
    // Values are read with defaults: an empty colony gives 0, an area that cannot be parsed gives
    // 0, and an unset lease level gives 0.
    g.Kolonie = kolonie_->text().toInt();
    g.Flaeche = parseArea(flaeche_->text()).value_or(0);
    const QVariant level = binder_->value(QStringLiteral("Pachtpreis"));
    g.Pachtpreis = level.isValid() ? level.toInt() : 0;
    g.WGBerechnung = wg_->currentData().toString();
    g.Wohnpauschal = binder_->value(QStringLiteral("Wohnpauschal")).value<Money>();
    g.Wohnflaeche = parseArea(binder_->value(QStringLiteral("Wohnflaeche")).toString()).value_or(0);
    g.GBerechnung = g_->currentData().toString();
    g.GrundPauschal = binder_->value(QStringLiteral("GrundPauschal")).value<Money>();
    g.Grundflaeche = parseArea(binder_->value(QStringLiteral("Grundflaeche")).toString()).value_or(0);
    return g;
}

bool TFStammGartenPflegen::save() {
    // saving_ is set only around checkAll, so the last-field checks do not queue a save from
    // inside this save.
    saving_ = true;
    const bool checked = binder_->checkAll();
    saving_ = false;
    // A failed check leaves the edit open with the fields as typed.
    if (!checked) return false;
    const GardenData g = gardenFromFields();
    QString target = gnr_;
    if (state_->isNew()) {
        // createGarden receives the typed number separately and returns the new GNr. An empty
        // result means nothing was stored.
        const auto gnr = createGarden(app_, numberEdit_->text(), g);
        if (!gnr) return false;
        target = *gnr;
    } else if (!updateGarden(app_, g, stamp_)) {
        return false;
    }
    // The edit must end before selectGarden, because the currentRowChanged handler ignores every
    // move while editing and would leave the saved garden unshown.
    state_->endEdit();
    refreshLists();
    gnr_ = target;
    stamp_ = gardenStamp(app_.db, target);  // saved: the next edit starts from this
    selectGarden(target);
    return true;
}

void TFStammGartenPflegen::postFromLastField() {
    // The call is queued, so the edit may have ended before it runs, and it checks again. A failed
    // save asks nothing.
    if (!state_->editing() || !save()) return;
    // A yes clicks the create button, so the new record starts through EditState like a manual
    // click.
    if (app_.ui.confirmYesNo(QStringLiteral("Möchten Sie noch \n\reinen Datensatz eingeben"))) state_->anlegen()->click();
}

void TFStammGartenPflegen::printList(GardenList which) {
    // Nothing is printed during an edit, since the lists show only stored data.
    if (state_->editing()) return;
    showPreview(gardenListReport(app_, which));
}

// Reselecting reloads the stored garden over the edited fields. After create, gnr_ is empty, so
// the dialog returns to the first garden.
void TFStammGartenPflegen::cancel() { selectGarden(gnr_); }

void TFStammGartenPflegen::remove() {
    if (gnr_.isEmpty()) return;
    // The row is taken before deleting, so after the refresh the same index holds the following
    // garden. For example, deleting index 4 of 5 leaves 4 rows, and min(4, 3) selects index 3, the
    // new last row.
    const int row = gardens_->find(QStringLiteral("GNr"), gnr_);
    if (!deleteGarden(app_, gnr_)) return;
    refreshLists();
    const int next = std::min(row, gardens_->rowCount() - 1);
    // gnr_ is cleared first, so the deleted garden is no longer treated as the one shown.
    gnr_.clear();
    selectGarden(next >= 0 ? gardens_->rowAt(next).text(QStringLiteral("GNr")) : QString());
}

void TFStammGartenPflegen::reject() {
    // Closing gives up a pending edit: nothing of it is stored.
    if (state_->editing()) state_->endEdit();
    QDialog::reject();
}

}  // namespace plvx::masterdata
