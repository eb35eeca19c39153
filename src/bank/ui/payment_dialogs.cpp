/*
 * Builds three selection dialogs for reversing and booking payments. Each lists its candidates,
 * stores a choice in chosen_ only when "OK" finds a current row, and then accepts; cancelling
 * leaves chosen_ empty. The invoice dialog shows a query model limited by the calendar year, with
 * a name field tied to it. The payment-record and collective-payment dialogs load their records
 * once in the constructor and show them through textTable, where row r is record r, so the current
 * row indexes the stored vector directly.
 */
#include "bank/ui/payment_dialogs.h"

#include "bookkeeping/payments.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "widgets/kit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plvx::bank::ui {

namespace {

// A read-only table of rows of text, whole rows selected, the first current.
QTableWidget* textTable(QWidget* parent, const QString& objectName, const QStringList& captions,
                        const std::vector<QStringList>& rows) {
    // A row shorter than the captions leaves its missing cells empty, since QStringList::value
    // gives an empty string past the end; extra entries are dropped.
    auto* t = new QTableWidget(int(rows.size()), int(captions.size()), parent);
    t->setObjectName(objectName);
    t->setHorizontalHeaderLabels(captions);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(captions.size()); ++c) t->setItem(r, c, new QTableWidgetItem(rows[size_t(r)].value(c)));
    // A current row lets "OK" work without a click. An empty table has none, and the OK handlers
    // then return without closing.
    if (!rows.empty()) t->setCurrentCell(0, 0);
    // Every column as wide as its widest entry or title, and the table wide enough to show them
    // all side by side: amounts and dates are read whole.
    // (no stretched last column: it would keep a default width of its own beyond the sum)
    t->resizeColumnsToContents();
    // The minimum width is both frames, a vertical scroll bar's width and each column's content
    // width. For example, columns of 80, 200 and 90 with a 1 px frame and a 16 px bar make 2 + 16
    // + 370 = 388.
    int width = 2 * t->frameWidth() + t->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < t->columnCount(); ++c) width += t->horizontalHeader()->sectionSize(c);
    t->setMinimumWidth(width);
    return t;
}

}  // namespace

TFBuchZahlungStornoRechnung::TFBuchZahlungStornoRechnung(AppContext& app, QWidget* parent) : QDialog(parent) {
    using plvx::ui::Column;
    setObjectName(QStringLiteral("TFBuchZahlungStornoRechnung"));
    setWindowTitle(QStringLiteral("Zahlung stornieren: Rechnung auswählen"));
    // The query's single parameter is the calendar year read from the database, as text. Each
    // column entry maps a field to its caption, and the two amounts are shown as money.
    model_ = new plvx::ui::QueryModel(app.db, bookkeeping::reversibleInvoicesQuery(),
                                      {QString::number(bookkeeping::calendarYearOf(app.db))},
                                      {{QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")},
                                       {QStringLiteral("Rechnungsnr"), QStringLiteral("Rechnungsnr")},
                                       {QStringLiteral("Rechnungsbetrag"), QStringLiteral("Betrag"), Column::Kind::Money},
                                       {QStringLiteral("Restbetrag"), QStringLiteral("Restbetrag"), Column::Kind::Money}},
                                      this);
    view_ = plvx::ui::choiceGrid(this, model_, QStringLiteral("DBGridRechnung"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("EditName"));
    // Ties the name field to the grid through the Bezeichnung column.
    plvx::ui::searchAtOrAfter(name_, view_, model_, QStringLiteral("Bezeichnung"));
    const plvx::ui::ButtonRow row = plvx::ui::addButtonRow(this);
    ok_ = row.ok;
    connect(ok_, &QPushButton::clicked, this, [this] {
        const int r = plvx::ui::currentRow(view_);
        if (r < 0) return;
        // The invoice number is read from the model row, not from the grid's cell text, so it
        // stays an integer.
        chosen_ = model_->rowAt(r).integer(QStringLiteral("Rechnungsnr"));
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name_);
    layout->addWidget(view_, 1);
    layout->addLayout(row.layout);
}

TFBuchZahlungStornoPosten::TFBuchZahlungStornoPosten(AppContext& app, qint64 rnr, QWidget* parent)
    : QDialog(parent), records_(bookkeeping::reversiblePayments(app.db, rnr)) {
    setObjectName(QStringLiteral("TFBuchZahlungStornoPosten"));
    setWindowTitle(QStringLiteral("Rechnungszahlung stornieren"));
    std::vector<QStringList> rows;
    for (const auto& p : records_) rows.push_back({p.Datum, p.Text, p.Betrag.toGerman()});
    table_ = textTable(this, QStringLiteral("GridZahlungen"),
                       {QStringLiteral("Datum"), QStringLiteral("Text"), QStringLiteral("Betrag")}, rows);
    const plvx::ui::ButtonRow row = plvx::ui::addButtonRow(this);
    ok_ = row.ok;
    connect(ok_, &QPushButton::clicked, this, [this] {
        const int r = table_->currentRow();
        // With no current row, as in an empty table, the dialog stays open and nothing is chosen.
        if (r < 0 || r >= int(records_.size())) return;
        chosen_ = records_[size_t(r)].ZNr;
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(row.layout);
}

TFBuchSammelzahlung::TFBuchSammelzahlung(AppContext& app, bool reversal, QWidget* parent)
    : QDialog(parent), app_(app), candidates_(bookkeeping::collectiveCandidates(app.db, reversal)) {
    setObjectName(QStringLiteral("TFBuchSammelzahlung"));
    setWindowTitle(reversal ? QStringLiteral("Stornierung Sammelzahlung") : QStringLiteral("Buchung Sammelzahlung"));
    std::vector<QStringList> rows;
    for (const auto& c : candidates_)
        rows.push_back({QString::number(c.Jahr),
                        c.Typ == QLatin1String("G") ? QStringLiteral("Gutschrift") : QStringLiteral("Lastschrift"),
                        QString::number(c.Anzahl), c.Summe.toGerman(currencyUnit(c.Jahr)), c.Datum,
                        QString::number(c.DateiNr)});
    table_ = textTable(this, QStringLiteral("GridSammelzahlung"),
                       {QStringLiteral("Jahr"), QStringLiteral("Art"), QStringLiteral("Anzahl"), QStringLiteral("Betrag"),
                        QStringLiteral("Datum"), QStringLiteral("Datei")},
                       rows);
    // Amounts line up on the right, as on a bank statement.
    for (int r = 0; r < table_->rowCount(); ++r) table_->item(r, 3)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bank1_ = new QRadioButton(QStringLiteral("Bank 1"), this);
    bank2_ = new QRadioButton(QStringLiteral("Bank 2"), this);
    bank1_->setChecked(true);
    date_ = plvx::ui::named(new plvx::ui::DateEdit(this), QStringLiteral("Datum"));
    date_->setText(formatDate(app.clock.today()));
    // A reversal is dated today.
    date_->setEnabled(!reversal);
    voucher_ = plvx::ui::fieldEdit(this, QStringLiteral("Belegnr"));
    auto* banks = new QHBoxLayout;
    banks->addWidget(bank1_);
    banks->addWidget(bank2_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Bank:"), banks);
    form->addRow(QStringLiteral("Buchungsdatum:"), date_);
    form->addRow(QStringLiteral("Belegnummer:"), voucher_);
    const plvx::ui::ButtonRow row = plvx::ui::addButtonRow(this);
    ok_ = row.ok;
    connect(ok_, &QPushButton::clicked, this, [this, reversal] {
        const int r = table_->currentRow();
        if (r < 0 || r >= int(candidates_.size())) return;
        if (!reversal) {
            // Only a booking checks the date, first its form and then the bookkeeping rules. A
            // failure shows the message, puts the cursor back into the field and leaves the dialog
            // open.
            if (!date_->check(app_.ui)) return;
            if (const QString problem = bookkeeping::checkPaymentDate(app_.db, date_->text()); !problem.isEmpty()) {
                app_.ui.error(problem);
                date_->setFocus();
                return;
            }
        }
        // The collective payment is identified by its SZNr. Bank 1 applies unless Bank 2 is
        // checked, and the date and voucher go on as the entered text, the voucher unchecked.
        chosen_ = bookkeeping::CollectiveInput{candidates_[size_t(r)].SZNr,
                                               bank2_->isChecked() ? bookkeeping::PaymentKind::Bank2 : bookkeeping::PaymentKind::Bank1,
                                               date_->text(), voucher_->text()};
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(form);
    layout->addLayout(row.layout);
}

}  // namespace plvx::bank::ui
