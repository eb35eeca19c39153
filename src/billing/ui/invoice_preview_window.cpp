/*
 * The read-only preview of a booked annual invoice per person. year_ is fixed to the billing year
 * when the window opens. The person list is loaded under a RunScope that shows progress. Each
 * change of the current row calls showLetter, which fetches the booked letter and fills the line
 * table and total label. "Drucken" builds a report request through personInvoicePrint and hands it
 * to showPreview, a replaceable function.
 */
#include "billing/ui/invoice_preview_window.h"

#include "billing/billing_year.h"
#include "billing/invoice_print.h"
#include "common/interaction.h"
#include "common/money.h"
#include "reports/ui/report_preview.h"
#include "widgets/kit.h"
#include "storage/run_scope.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plvx::billing {

TFAbJahresVorschau::TFAbJahresVorschau(AppContext& app, QWidget* parent)
    : QDialog(parent), app_(app), year_(billingYear(app.db)) {
    setObjectName(QStringLiteral("TFAbJahresVorschau"));
    setWindowTitle(QStringLiteral("Vorschau Jahresrechnung"));
    {
        // The scope lasts only for loading the model, and it opens no transaction because the
        // window writes nothing.
        storage::RunScope window(app, {.caption = QStringLiteral("Vorschau Jahresrechnung"), .transaction = false});
        window.progress(QStringLiteral("Rechnungsdaten vorbereiten ..."), 0);
        model_ = new ui::QueryModel(app.db, previewPersonsQuery(), {},
                                    {{QStringLiteral("Name"), QStringLiteral("Name")}, {QStringLiteral("Vorname"), QStringLiteral("Vorname")}},
                                    this);
    }
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("EditName"));
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridPerson"));
    ui::connectIncrementalSearch(search_, view_, model_, QStringLiteral("Name"));

    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("LabelRechnung"));
    // The four columns are left text, middle text, single amount and amount; the two text columns
    // have no heading, and column 0 takes the spare width.
    lines_ = new QTableWidget(0, 4, this);
    lines_->setObjectName(QStringLiteral("GridZeilen"));
    lines_->setHorizontalHeaderLabels({QString(), QString(), QStringLiteral("Einzelbetrag"), QStringLiteral("Betrag")});
    lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines_->verticalHeader()->hide();
    lines_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("LabelGesamt"));
    QPushButton* print = ui::makeButton(this, QStringLiteral("Drucken"), QStringLiteral("BitBtnDrucken"));
    QPushButton* close = ui::makeButton(this, QStringLiteral("Schließen"), QStringLiteral("BitBtnSchliessen"));
    connect(print, &QPushButton::clicked, this, &TFAbJahresVorschau::printLetter);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* left = new QVBoxLayout;
    left->addWidget(search_);
    left->addWidget(view_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(heading_);
    right->addWidget(lines_, 1);
    right->addWidget(total_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(close);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);
    resize(900, 600);

    // showPreview is set before the first print can run; since it is public, it can be replaced
    // after construction.
    showPreview = [this](const reports::ReportRequest& r) { reports::ui::previewReport(this, app_, r); };
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFAbJahresVorschau::showLetter);
    // The explicit showLetter call also fills the right side when selecting row 0 raises no row
    // change, such as with an empty list.
    ui::selectRow(view_, 0);
    showLetter();
}

int TFAbJahresVorschau::currentPerson() const {
    const int row = ui::currentRow(view_);
    // Gives PNr 0 when no row is current; printLetter treats 0 as no person.
    return row >= 0 ? model_->rowAt(row).toInt(QStringLiteral("PNr")) : 0;
}

void TFAbJahresVorschau::selectPerson(int pnr) { ui::selectRow(view_, model_->find(QStringLiteral("PNr"), pnr)); }

void TFAbJahresVorschau::showLetter() {
    // The table is emptied first, so a person without a letter shows no lines left over from the
    // person before.
    lines_->setRowCount(0);
    const std::optional<InvoicePrint> letter = bookedLetter(app_.db, currentPerson(), year_);
    if (!letter) {
        heading_->setText(QStringLiteral("Keine Jahresrechnung für %1").arg(year_));
        total_->clear();
        return;
    }
    heading_->setText(QStringLiteral("Jahresrechnung %1").arg(year_));
    auto cell = [](const QString& text, bool right = false) {
        auto* item = new QTableWidgetItem(text);
        if (right) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return item;
    };
    // The lines of the letter in the order the report prints them.
    std::vector<PrintLine> sorted = letter->lines;
    // A stable sort keeps lines with the same ZNr in the order bookedLetter delivered them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const PrintLine& a, const PrintLine& b) { return a.ZNr < b.ZNr; });
    for (const PrintLine& l : sorted) {
        // Because the lines are sorted, break drops the first line with ZNr of 1500 or more and
        // every line after it.
        if (l.ZNr >= 1500) break;  // the texts after the total belong to the paper only
        const int r = lines_->rowCount();
        lines_->insertRow(r);
        lines_->setItem(r, 0, cell(l.TextLinks));
        lines_->setItem(r, 1, cell(l.TextMitte));
        // A zero amount stays blank unless its Null flag asks for it. For example, BetragLinks 0
        // with NullL false gives an empty cell, and with NullL true gives the German-formatted
        // zero.
        lines_->setItem(r, 2, cell(l.BetragLinks.isZero() && !l.NullL ? QString() : l.BetragLinks.toGerman(), true));
        lines_->setItem(r, 3, cell(l.BetragRechts.isZero() && !l.NullR ? QString() : l.BetragRechts.toGerman(), true));
    }
    // The total label comes from the line numbered 1000: its left text, then the right amount with
    // the year's currency unit. If several lines have ZNr 1000, the last one wins.
    for (const PrintLine& l : sorted)
        if (l.ZNr == 1000) total_->setText(l.TextLinks + QStringLiteral(": ") + l.BetragRechts.toGerman(currencyUnit(year_)));
}

void TFAbJahresVorschau::printLetter() {
    const int pnr = currentPerson();
    // Does nothing without a person, or when personInvoicePrint returns no request.
    if (pnr <= 0) return;
    const auto request = personInvoicePrint(app_, pnr, year_);
    if (request) showPreview(*request);
}

}  // namespace plvx::billing
