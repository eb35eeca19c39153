/*
 * Assigns one levy or insurance of the billing year to the members of chosen fee keys, or handles
 * all items at once. The item grid drives the rest: each change of its current row runs
 * itemChanged, which shows the uniform fee or the step grid for insurances and re-queries the
 * steps with the item's nr. Four key check boxes feed checkedKeys and the person count. Zuordnen
 * passes the item, the keys, a chosen step and a callback for individual fees to assignToMembers.
 * The two subclasses only set kind, object name and title.
 */
#include "billing/ui/mass_assignment_dialog.h"

#include "billing/grid_queries.h"
#include "widgets/kit.h"
#include "billing/billing_year.h"
#include "billing/mass_assignment.h"
#include "billing/ui/fee_dialogs.h"
#include "common/interaction.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

using ui::Column;

namespace {

// Key and caption of each member check box. The key goes to countMembersWithKey and
// assignToMembers, and the array order is the order of the boxes and of checkedKeys.
const std::pair<const char*, const char*> kKeyBoxes[] = {
    {"a", "Aktiv"}, {"f", "Fördernd"}, {"-", "Beitragsfrei"}, {"e", "Partnerbeitrag"}};

// The key "-" gets the name cbxFrei and any other key gets "cbx_" plus the key, e.g. "a" gives
// cbx_a; keyBox finds the boxes through this same function.
QString boxName(const QString& key) { return key == u"-" ? QStringLiteral("cbxFrei") : QStringLiteral("cbx_") + key; }

}  // namespace

MassAssignmentDialog::MassAssignmentDialog(AppContext& app, ItemKind kind, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind) {
    const bool levy = kind == ItemKind::Levy;
    // The year is read once, here. currentItem reads nr and itemChanged reads Beitragsart from the
    // rows, so the query has to supply both although neither is a column. For insurances the
    // Betrag column is captioned Beitrag.
    model_ = new ui::QueryModel(app.db, assignableItemsQuery(kind), {billingYear(app.db)},
                                {{QStringLiteral("Nummer"), QStringLiteral("Nr."), Column::Kind::Integer},
                                 {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")},
                                 {QStringLiteral("Betrag"), levy ? QStringLiteral("Betrag") : QStringLiteral("Beitrag"),
                                  Column::Kind::Money}},
                                this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridPosten"));

    uniform_ = new QGroupBox(QStringLiteral("einheitlicher Beitrag"), this);
    uniformFee_ = new QLabel(uniform_);
    uniformFee_->setObjectName(QStringLiteral("LabelBeitrag"));
    (new QHBoxLayout(uniform_))->addWidget(uniformFee_);
    steps_ = new QGroupBox(QStringLiteral("Staffelbeitrag"), this);
    // Bound to 0 until itemChanged sets the current item's nr as its parameter.
    stepModel_ = new ui::QueryModel(app.db, insuranceStepsQuery(),
                                    {0},
                                    {{QStringLiteral("Bezeichnung"), QStringLiteral("Staffel")},
                                     {QStringLiteral("Betrag"), QStringLiteral("Beitrag"), Column::Kind::Money}},
                                    this);
    stepView_ = ui::readOnlyGrid(steps_, stepModel_, QStringLiteral("DBGridStaffel"));
    (new QVBoxLayout(steps_))->addWidget(stepView_);
    // Both panels stay hidden until itemChanged finds a uniform or graduated insurance.
    uniform_->hide();
    steps_->hide();

    auto* members = new QGroupBox(QStringLiteral("Mitglieder"), this);
    auto* grid = new QGridLayout(members);
    int r = 0;
    for (const auto& [key, caption] : kKeyBoxes) {
        const QString k = QString::fromUtf8(key);
        // The count in the caption, e.g. "Aktiv (12)", is taken once at construction; assignments
        // made in this dialog do not update it.
        auto* box = new QCheckBox(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(caption)).arg(countMembersWithKey(app.db, k)),
                                  members);
        box->setObjectName(boxName(k));
        connect(box, &QCheckBox::toggled, this, &MassAssignmentDialog::countChecked);
        grid->addWidget(box, r++, 0);
    }
    count_ = new QLabel(members);
    count_->setObjectName(QStringLiteral("LabelAnzahl"));
    grid->addWidget(count_, r, 0);
    auto* all = ui::makeButton(members, QStringLiteral("&Alle"), QStringLiteral("butAlle"));
    connect(all, &QPushButton::clicked, this, [this] {
        // Each box that changes emits toggled and so re-runs countChecked; boxes that are already
        // checked emit nothing.
        for (const auto& kb : kKeyBoxes) keyBox(QString::fromUtf8(kb.first))->setChecked(true);
    });
    grid->addWidget(all, r, 1);

    auto* assign = ui::makeButton(this, QStringLiteral("Zuordnen"), QStringLiteral("butZuordnen"));
    auto* cancel = ui::makeButton(this, QStringLiteral("Aufheben"), QStringLiteral("butAufheben"));
    auto* assignAll = ui::makeButton(this, levy ? QStringLiteral("Ges. Zuordnen") : QStringLiteral("Ges. zuordnen"),
                                 QStringLiteral("butGesZuordnen"));
    auto* cancelAll = ui::makeButton(this, levy ? QStringLiteral("Ges. Aufeben") : QStringLiteral("Ges. aufheben"),
                                 QStringLiteral("butGesAufheben"));
    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("BitBtnExit"));
    connect(assign, &QPushButton::clicked, this, &MassAssignmentDialog::assign);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // nr 0 means there is no current row, and then nothing is cancelled.
        if (const int nr = currentItem()) (void)cancelAssignments(app_, kind_, nr);  // the run reported
    });
    connect(assignAll, &QPushButton::clicked, this, [this] { (void)assignAllItems(app_, kind_); });
    connect(cancelAll, &QPushButton::clicked, this, [this] { (void)cancelAllItems(app_, kind_); });
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    // Connected before the closing selectRow, so the row change that call causes already reaches
    // itemChanged.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &MassAssignmentDialog::itemChanged);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {assign, cancel, assignAll, cancelAll}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    auto* left = new QVBoxLayout;
    left->addWidget(view_, 1);
    left->addWidget(uniform_);
    left->addWidget(steps_);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 2);
    top->addWidget(members, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // With no box checked, the label starts at "0 Personen".
    countChecked();
    ui::selectRow(view_, 0);
}

QCheckBox* MassAssignmentDialog::keyBox(const QString& key) const { return findChild<QCheckBox*>(boxName(key)); }

// Matches the full button text, mnemonic ampersand included ("&Alle"), and returns the first match
// or nullptr. The four assignment captions differ between levies and insurances, so callers must
// use the exact text of the kind.
QPushButton* MassAssignmentDialog::button(const QString& caption) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

int MassAssignmentDialog::currentItem() const {
    return ui::currentKeyInt(view_, *model_, QStringLiteral("nr"));
}

void MassAssignmentDialog::selectItem(int nr) { ui::selectKey(view_, *model_, QStringLiteral("nr"), nr); }

// For levies, or without a current row, the kind is empty and both panels are hidden. A uniform
// insurance shows its Betrag in the billing currency. In every case the step model is re-queried
// with the current nr (0 without a row) and its first row is selected.
void MassAssignmentDialog::itemChanged() {
    const int row = ui::currentRow(view_);
    const QString kind = kind_ == ItemKind::Insurance && row >= 0 ? model_->rowAt(row).text(QStringLiteral("Beitragsart"))
                                                                   : QString();
    uniform_->setVisible(kind == kFeeUniform);
    steps_->setVisible(kind == kFeeGraduated);
    if (kind == kFeeUniform)
        uniformFee_->setText(model_->rowAt(row).money(QStringLiteral("Betrag")).toGerman(billingCurrency(app_.db)));
    stepModel_->setParams({currentItem()});
    ui::selectRow(stepView_, 0);
}

// Keys of the checked boxes in kKeyBoxes order; e.g. with Aktiv and Beitragsfrei checked the
// result is ["a", "-"].
QStringList MassAssignmentDialog::checkedKeys() const {
    QStringList keys;
    for (const auto& [key, caption] : kKeyBoxes)
        if (keyBox(QString::fromUtf8(key))->isChecked()) keys << QString::fromUtf8(key);
    return keys;
}

// Runs one count query per checked key on every toggle and adds up the results.
void MassAssignmentDialog::countChecked() {
    int n = 0;
    for (const QString& k : checkedKeys()) n += countMembersWithKey(app_.db, k);
    count_->setText(QString::number(n) + QStringLiteral(" Personen"));
}

void MassAssignmentDialog::assign() {
    const int nr = currentItem();
    // Without a current item (nr 0), nothing happens.
    if (!nr) return;
    BulkFee fee;
    const int stepRow = ui::currentRow(stepView_);
    // A step is taken only when the step grid is visible, which means a graduated insurance, and a
    // step row is current. isVisibleTo answers correctly even before the dialog is shown.
    // Otherwise stepEnr keeps its default.
    if (stepView_->isVisibleTo(this) && stepRow >= 0) fee.stepEnr = stepModel_->rowAt(stepRow).toInt(QStringLiteral("ENr"));
    const QString insurance = model_->rowAt(ui::currentRow(view_)).text(QStringLiteral("Bezeichnung"));
    // The callback asks for an individual amount, giving the item's Bezeichnung and the person's
    // text, and shows its dialog through run_. Its int argument is ignored.
    fee.askAmount = [this, insurance](int, const QString& person) {
        return askIndividualFeeDialog(app_, this, run_, insurance, person);
    };
    (void)assignToMembers(app_, kind_, nr, checkedKeys(), fee);  // the run shows its outcome
}

TFAbJahresUmlageZuordnen::TFAbJahresUmlageZuordnen(AppContext& app, QWidget* parent)
    : MassAssignmentDialog(app, ItemKind::Levy, parent) {
    setObjectName(QStringLiteral("TFAbJahresUmlageZuordnen"));
    setWindowTitle(QStringLiteral("Jahresrechnung: Umlagen einheitlich zuordnen"));
}

TFAbJahresVersicherungZuordnen::TFAbJahresVersicherungZuordnen(AppContext& app, QWidget* parent)
    : MassAssignmentDialog(app, ItemKind::Insurance, parent) {
    setObjectName(QStringLiteral("TFAbJahresVersicherungZuordnen"));
    setWindowTitle(QStringLiteral("Jahresrechnung: Versicherungen einheitlich zuordnen"));
}

}  // namespace plvx::billing
