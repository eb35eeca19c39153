/*
 * Shows the accounts of a year and the bookings of the current account, and previews the printout
 * built by BookPrints::konto for the selected year. Changing the year reloads the accounts and
 * then the bookings; changing the current row reloads only the bookings. The file also defines
 * bookingGridModel, the column layout of the bookings grid that the sheets window uses as well,
 * with its own query.
 */
#include "bookkeeping/ui/balance_query_window.h"

#include "bookkeeping/book_prints.h"
#include "bookkeeping/evaluation_queries.h"
#include "bookkeeping/grid_queries.h"
#include "widgets/button_row.h"
#include "widgets/query_model.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

// The nine columns are fixed here, while the query and its parameters come from the caller. Both
// callers pass two parameters, year and IKNr: this window with accountBookingsQuery, and the
// sheets window with accountSheetBookingsQuery.
ui::QueryModel* bookingGridModel(AppContext& app, const QString& sql, const QVariantList& params, QObject* parent) {
    using K = ui::Column::Kind;
    return new ui::QueryModel(app.db, sql, params,
                              {{QStringLiteral("BNr"), QStringLiteral("Nr."), K::Integer},
                               {QStringLiteral("Datum"), QStringLiteral("Datum")},
                               {QStringLiteral("Belegnr"), QStringLiteral("Beleg")},
                               {QStringLiteral("Konto"), QStringLiteral("Konto"), K::Integer},
                               {QStringLiteral("Gegenkonto"), QStringLiteral("Gegenkonto"), K::Integer},
                               {QStringLiteral("Buchungstyp"), QStringLiteral("S/H")},
                               {QStringLiteral("Betrag"), QStringLiteral("Betrag"), K::Money},
                               {QStringLiteral("Steuerschluessel"), QStringLiteral("St")},
                               {QStringLiteral("Text"), QStringLiteral("Text")}},
                              parent);
}

TFBuchKontenstand::TFBuchKontenstand(AppContext& app, QWidget* parent)
    : QDialog(parent), output(defaultEvaluationOutput(this, app)), app_(app) {
    setObjectName(QStringLiteral("TFBuchKontenstand"));
    setWindowTitle(QStringLiteral("Abfrage Kontenstand"));
    resize(900, 600);
    year_ = yearChoice(this, app);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("edKontoNr"));
    search_->setMaxLength(4);
    // Up to four digits, or nothing, may be typed.
    search_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), search_));

    accountModel_ = new ui::QueryModel(app.db, chartAccountsQuery(), {year()},
                                       {{QStringLiteral("KNr"), QStringLiteral("Konto"), ui::Column::Kind::Integer},
                                        {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")},
                                        {QStringLiteral("Saldo"), QStringLiteral("Saldo"), ui::Column::Kind::Money},
                                        {QStringLiteral("SaldoText"), QString()}},
                                       this);
    accounts_ = ui::readOnlyGrid(this, accountModel_, QStringLiteral("DBGridKonten"));
    // Starts with -1 as the account; refresh at the end of the constructor sets the real
    // parameters.
    bookingModel_ = bookingGridModel(app, accountBookingsQuery(), {year(), -1}, this);
    bookings_ = ui::readOnlyGrid(this, bookingModel_, QStringLiteral("DBGridBuchungen"));

    overview_ = ui::makeButton(this, QStringLiteral("Übersicht"), QStringLiteral("btnUebersicht"));
    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("btnExit"));
    // A fresh BookPrints is made on each click, and the year is read at click time, so the
    // printout follows the combo box.
    connect(overview_, &QPushButton::clicked, this, [this] { output.showPreview(BookPrints(app_.db).konto(year())); });
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    // Connected only after both models exist, so no handler reaches an unbuilt model.
    connect(year_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(accounts_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showBookings(); });
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Empty text is ignored; otherwise the typed number is matched against the KNr column.
        if (!text.isEmpty()) selectNearestNumber(accounts_, *accountModel_, QStringLiteral("KNr"), text.toInt());
    });

    auto* head = new QFormLayout;
    head->addRow(QStringLiteral("Jahr"), year_);
    head->addRow(QStringLiteral("Kontonummer"), search_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(overview_);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(accounts_, 1);
    layout->addWidget(bookings_, 1);
    layout->addLayout(buttons);
    refresh();
}

// Reads the year from the combo item's data; with no current item this is 0.
int TFBuchKontenstand::year() const { return year_->currentData().toInt(); }

// Unlike the sheets window, no previous account is searched for again. showBookings uses whatever
// index the view holds after the reload.
void TFBuchKontenstand::refresh() {
    accountModel_->setParams({year()});
    showBookings();
}

void TFBuchKontenstand::showBookings() {
    const QModelIndex current = accounts_->currentIndex();
    // No account selected: no bookings.
    const int iknr = current.isValid() ? accountModel_->rowAt(current.row()).toInt(QStringLiteral("IKNr")) : -1;
    // Both parameters are set together, so the grid never mixes a new year with an old account.
    bookingModel_->setParams({year(), iknr});
}

}  // namespace plvx::bookkeeping
