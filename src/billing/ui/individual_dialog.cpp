/*
 * A member dialog for the individual amounts of each member. The left side lists members from
 * individualMemberQuery with an incremental name search. The right side is a panel of
 * kIndividualLines text and amount pairs bound through a FieldBinder. Each change of the current
 * row calls showMember, which reads the member's stored amounts into the binder. EditState locks
 * the grid and search field while the panel is edited, so the member (pnr_) cannot change under an
 * open edit. Saving writes all lines through saveIndividualAmounts, cancelling reloads the stored
 * values, and closing must pass EditState::mayClose.
 */
#include "billing/ui/individual_dialog.h"

#include "widgets/kit.h"
#include "billing/billing_year.h"
#include "billing/individual_amounts.h"
#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "common/interaction.h"
#include "storage/program_status.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

TFAbStammIndividual::TFAbStammIndividual(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFAbStammIndividual"));
    setWindowTitle(QStringLiteral("Jahresrechnung: Individualbeträge"));

    // The empty list means the query takes no parameters. Only Name and Vorname are shown, but
    // showMember still reads PNr from the row.
    model_ = new ui::QueryModel(app.db, individualMemberQuery(), {},
                                {{QStringLiteral("Name"), QStringLiteral("Name")},
                                 {QStringLiteral("Vorname"), QStringLiteral("Vorname")}},
                                this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridMitglied"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("EditName"));
    // Typing in the search field moves the grid's current row by the Name column, which in turn
    // reloads the panel through currentRowChanged.
    ui::connectIncrementalSearch(search_, view_, model_, QStringLiteral("Name"));

    // The caption carries the currency of the billing data, for example "Individualbeträge (EUR)"
    // when billingCurrency returns "EUR".
    panel_ = new QGroupBox(QStringLiteral("Individualbeträge (") + billingCurrency(app.db) + u')', this);
    panel_->setObjectName(QStringLiteral("Panel"));
    auto* grid = new QGridLayout(panel_);
    grid->addWidget(new QLabel(QStringLiteral("Text"), panel_), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Betrag"), panel_), 0, 1);
    QStringList fields;
    // Row 0 holds the headings, so line i sits in grid row i; for i = 2 the row holds TextInd2 and
    // BetragInd2. showMember and save address the fields by these object names, so renaming them
    // breaks both.
    for (int i = 1; i <= kIndividualLines; ++i) {
        auto* text = new QLineEdit(panel_);
        text->setObjectName(QStringLiteral("TextInd%1").arg(i));
        auto* amount = new ui::MoneyEdit(panel_);
        amount->setObjectName(QStringLiteral("BetragInd%1").arg(i));
        grid->addWidget(text, i, 0);
        grid->addWidget(amount, i, 1);
        fields << text->objectName() << amount->objectName();
    }
    // The binder works on the names collected above; the field widths are taken from the MITGLIED
    // table definition.
    binder_ = new ui::FieldBinder(panel_, app.ui);
    binder_->bind(fields);
    binder_->applyWidths(storage::tableDef(QStringLiteral("MITGLIED")));

    // Locking the grid and search while editing matters because a row change would call showMember
    // and overwrite the unsaved values.
    state_ = new ui::EditState(this);
    state_->follow(*binder_);
    state_->lockWhileEditing(view_);
    state_->lockWhileEditing(search_);
    // Members come from the member dialog: only OK and Abbrechen belong here.
    state_->anlegen()->hide();
    state_->loeschen()->hide();
    connect(state_, &ui::EditState::saveRequested, this, &TFAbStammIndividual::save);
    // Cancelling discards the edits by reading the stored amounts of the current row again.
    connect(state_, &ui::EditState::cancelRequested, this, [this] { showMember(ui::currentRow(view_)); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showMember(current.row()); });

    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("BitBtnExit"));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* left = new QVBoxLayout;
    left->addWidget(search_);
    left->addWidget(view_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(panel_);
    right->addLayout(state_->buttonLayout());
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    // If the list is empty there is no row to become current, so showMember(-1) is called directly
    // to empty the fields and disable the panel.
    ui::selectRow(view_, 0);
    if (model_->rowCount() == 0) showMember(-1);
    ui::openInDisplayMode(app.ui, billingDisplayMode(app.db), {panel_});
}

void TFAbStammIndividual::showMember(int row) {
    // A row outside 0..rowCount-1 gives member 0, which stands for no member; for example, row -1
    // with an empty model gives 0.
    pnr_ = row >= 0 && row < model_->rowCount() ? model_->rowAt(row).toInt(QStringLiteral("PNr")) : 0;
    // Without a member, or when nothing is stored for the member, every text and amount is shown
    // empty.
    const auto a = pnr_ ? loadIndividualAmounts(app_.db, pnr_) : std::nullopt;
    for (int i = 0; i < kIndividualLines; ++i) {
        binder_->setValue(QStringLiteral("TextInd%1").arg(i + 1), a ? a->TextInd[size_t(i)] : QString());
        binder_->setValue(QStringLiteral("BetragInd%1").arg(i + 1),
                          a ? QVariant::fromValue(a->BetragInd[size_t(i)]) : QVariant());
    }
    // The panel is editable only for a real member and only outside billing display mode.
    panel_->setEnabled(pnr_ != 0 && !billingDisplayMode(app_.db));
}

void TFAbStammIndividual::save() {
    // Nothing is written unless every bound field passes its check.
    if (!binder_->checkAll()) return;
    IndividualAmounts a;
    for (int i = 0; i < kIndividualLines; ++i) {
        a.TextInd[size_t(i)] = binder_->value(QStringLiteral("TextInd%1").arg(i + 1)).toString();
        const QVariant v = binder_->value(QStringLiteral("BetragInd%1").arg(i + 1));
        // An empty amount field holds no Money and is saved as Money(), so clearing a field stores
        // zero.
        a.BetragInd[size_t(i)] = v.canConvert<Money>() ? v.value<Money>() : Money();  // empty is 0
    }
    // If the save fails, endEdit is not called, so the dialog stays in edit mode with the user's
    // values.
    if (!saveIndividualAmounts(app_, pnr_, a)) return;
    state_->endEdit();
    // After saving, the stored values are read back so the panel shows what the database holds.
    showMember(ui::currentRow(view_));
}

// Both Esc and the Exit button end up here; EditState decides whether unsaved edits allow closing.
void TFAbStammIndividual::reject() {
    if (state_->mayClose(app_.ui)) QDialog::reject();
}

}  // namespace plvx::billing
