/*
 * Lists the items of the billing year that offeredItemsQuery offers for one person, using the year
 * and the PNr, and gives the current one to that person on "Zuordnen". Levies show their amount
 * and insurances their fee kind. For an insurance with a graduated or individual fee, a step
 * dialog or a fee prompt is shown first, through run_. After each assignment the list reloads and
 * its first row is selected. The two subclasses only fix the kind, the object name and the window
 * title.
 */
#include "billing/ui/item_choice_dialog.h"

#include "billing/grid_queries.h"
#include "masterdata/persons.h"
#include "widgets/kit.h"
#include "billing/assignments.h"
#include "billing/billing_year.h"
#include "billing/ui/fee_dialogs.h"
#include "common/interaction.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

using ui::Column;

ItemChoiceDialog::ItemChoiceDialog(AppContext& app, ItemKind kind, int pnr, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind), pnr_(pnr) {
    std::vector<Column> columns{{QStringLiteral("Nummer"), QStringLiteral("Nr."), Column::Kind::Integer},
                                {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")}};
    // The third column depends on the kind: an amount for levies, the fee kind for insurances.
    if (kind == ItemKind::Levy) columns.push_back({QStringLiteral("Betrag"), QStringLiteral("Betrag"), Column::Kind::Money});
    else columns.push_back({QStringLiteral("Art"), QStringLiteral("Beitragsart")});
    model_ = new ui::QueryModel(app.db, offeredItemsQuery(kind), {billingYear(app.db), pnr}, columns, this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridAuswahl"));
    assign_ = ui::makeButton(this, QStringLiteral("Zuordnen"), QStringLiteral("butZuordnen"));
    connect(assign_, &QPushButton::clicked, this, &ItemChoiceDialog::assignCurrent);
    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("BitBtnExit"));
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(assign_);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);

    ui::selectRow(view_, 0);
    // When nothing is offered, a message is shown and "Zuordnen" starts disabled.
    if (model_->rowCount() == 0) {
        app.ui.information(nothingOfferedText(kind));
        assign_->setEnabled(false);
    }
}

void ItemChoiceDialog::assignCurrent() {
    const int row = ui::currentRow(view_);
    if (row < 0) return;
    // The item is looked up again by the row's "nr"; if it cannot be found, nothing is assigned.
    const auto item = itemByNr(app_.db, kind_, model_->rowAt(row).toInt(QStringLiteral("nr")));
    if (!item) return;
    FeeChoice fee;
    // A graduated fee stores the chosen step in fee.stepEnr. An individual fee asks for an amount,
    // titled with the item and "Name, Vorname" (or nothing if the person cannot be loaded), and an
    // empty amount cancels. Every other case assigns with a default FeeChoice.
    if (kind_ == ItemKind::Insurance && item->Beitragsart == kFeeGraduated) {
        TFAbJahresVersicherungBeitragStaffel steps(app_, item->nr, this);
        if (ui::runDialog(run_, steps) != QDialog::Accepted) return;  // cancel drops the assignment
        fee.stepEnr = steps.chosenStep();
    } else if (kind_ == ItemKind::Insurance && item->Beitragsart == kFeeIndividual) {
        const auto person = masterdata::loadPerson(app_.db, pnr_, {QStringLiteral("Name"), QStringLiteral("Vorname")});
        fee.amount = askIndividualFeeDialog(app_, this, run_, item->Bezeichnung,
                                            person ? person->text("Name") + QStringLiteral(", ") + person->text("Vorname")
                                                   : QString());
        if (!fee.amount) return;
    }
    assignItem(app_, kind_, item->nr, pnr_, fee);
    refresh();
}

// "Zuordnen" is enabled again only while rows remain.
void ItemChoiceDialog::refresh() {
    model_->refresh();
    ui::selectRow(view_, 0);
    assign_->setEnabled(model_->rowCount() > 0);
}

TFAbJahresUmlageAuswahl::TFAbJahresUmlageAuswahl(AppContext& app, int pnr, QWidget* parent)
    : ItemChoiceDialog(app, ItemKind::Levy, pnr, parent) {
    setObjectName(QStringLiteral("TFAbJahresUmlageAuswahl"));
    setWindowTitle(QStringLiteral("Jahresrechnung: Umlage zuordnen"));
}

TFAbJahresVersicherungAuswahl::TFAbJahresVersicherungAuswahl(AppContext& app, int pnr, QWidget* parent)
    : ItemChoiceDialog(app, ItemKind::Insurance, pnr, parent) {
    setObjectName(QStringLiteral("TFAbJahresVersicherungAuswahl"));
    setWindowTitle(QStringLiteral("Jahresrechung: Versicherung zuordnen"));
}

}  // namespace plvx::billing
