/*
 * Shows the bookings of the chosen year in a read-only grid. Creating the next run and reprinting
 * an earlier one both end in choose, which runs the selection dialog and then prepares and
 * previews the chosen run. The output hooks are public, so the preview and the way dialogs run can
 * be replaced. Changing the year only resets the grid's query parameter.
 */
#include "bookkeeping/ui/journal_window.h"

#include "bookkeeping/book_prints.h"
#include "bookkeeping/evaluation_queries.h"
#include "bookkeeping/ui/balance_query_window.h"
#include "bookkeeping/ui/journal_print_dialog.h"
#include "common/interaction.h"
#include "widgets/button_row.h"
#include "widgets/query_model.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

TFBuchJournal::TFBuchJournal(AppContext& app, QWidget* parent)
    : QDialog(parent), output(defaultEvaluationOutput(this, app)), app_(app), journal_(app) {
    setObjectName(QStringLiteral("TFBuchJournal"));
    setWindowTitle(QStringLiteral("Journal"));
    resize(900, 600);
    year_ = yearChoice(this, app);
    model_ = bookingGridModel(app, yearBookingsQuery(), {year()}, this);
    bookings_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridBuchungen"));
    create_ = ui::makeButton(this, QStringLiteral("Journal erstellen"), QStringLiteral("btnErstellen"));
    previous_ = ui::makeButton(this, QStringLiteral("Vorherige Journale drucken"), QStringLiteral("btnVorherige"));
    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("btnExit"));
    connect(create_, &QPushButton::clicked, this, &TFBuchJournal::createRun);
    connect(previous_, &QPushButton::clicked, this, &TFBuchJournal::printPrevious);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    // The year comes from the combo item's data, not from its text.
    connect(year_, &QComboBox::currentIndexChanged, this, [this] { model_->setParams({year()}); });

    auto* head = new QFormLayout;
    head->addRow(QStringLiteral("Jahr"), year_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(create_);
    buttons->addWidget(previous_);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(bookings_, 1);
    layout->addLayout(buttons);
}

int TFBuchJournal::year() const { return year_->currentData().toInt(); }

void TFBuchJournal::createRun() {
    const auto run = journal_.create(year());
    // When create yields no run, no dialog follows.
    if (run) choose(run->JNr);
}

void TFBuchJournal::printPrevious() {
    const auto runs = journal_.runs(year());
    // This check keeps back() below from being called on an empty list.
    if (runs.empty()) {
        app_.ui.information(QStringLiteral("Für dieses Jahr sind keine Journale vorhanden."));
        return;
    }
    choose(runs.back().JNr);
}

void TFBuchJournal::choose(int selected) {
    // The runs are read again, so a run created just now is in the list.
    TFBuchJournalDruck dialog(journal_.runs(year()), selected, this);
    if (ui::runDialog(output.runDialog, dialog) != QDialog::Accepted) return;
    const auto jnr = dialog.chosenRun();
    // The report request names only the year; the chosen run reaches the printout only through
    // prepare, and nothing is previewed when prepare fails.
    if (jnr && journal_.prepare(*jnr)) output.showPreview(BookPrints(app_.db).journal(year()));
}

}  // namespace plvx::bookkeeping
