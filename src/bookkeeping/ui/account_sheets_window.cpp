/*
 * Shows the accounts of a year, and the posted bookings and existing sheets of the current
 * account, with four commands built on AccountSheets. refresh reloads the accounts and keeps the
 * current IKNr selected. showAccount then reloads the two dependent grids, with -1 as the IKNr
 * when no account is current. Each command works on the current account or the selected year,
 * refreshes the grids where the data may have changed, and sends printouts to output.
 */
#include "bookkeeping/ui/account_sheets_window.h"

#include "bookkeeping/book_prints.h"
#include "bookkeeping/evaluation_queries.h"
#include "bookkeeping/grid_queries.h"
#include "bookkeeping/ui/account_sheet_print_dialog.h"
#include "bookkeeping/ui/balance_query_window.h"
#include "bookkeeping/ui/sheets_overview_dialog.h"
#include "common/interaction.h"
#include "widgets/button_row.h"
#include "widgets/query_model.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

TFBuchKontenblatt::TFBuchKontenblatt(AppContext& app, QWidget* parent)
    : QDialog(parent), output(defaultEvaluationOutput(this, app)), app_(app), logic_(app) {
    setObjectName(QStringLiteral("TFBuchKontenblatt"));
    setWindowTitle(QStringLiteral("Kontenblätter"));
    resize(980, 680);
    year_ = yearChoice(this, app);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("edKontoNr"));
    search_->setMaxLength(4);
    // The validator accepts zero to four digits, matching the length limit, so toInt in the search
    // handler only ever sees digits.
    search_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), search_));

    using K = ui::Column::Kind;
    // The SaldoText column is given no header caption. IKNr is not a listed column, but it is
    // still read from the rows by currentIknr.
    accountModel_ = new ui::QueryModel(app.db, chartAccountsQuery(), {year()},
                                       {{QStringLiteral("KNr"), QStringLiteral("Konto"), K::Integer},
                                        {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")},
                                        {QStringLiteral("Saldo"), QStringLiteral("Saldo"), K::Money},
                                        {QStringLiteral("SaldoText"), QString()}},
                                       this);
    accounts_ = ui::readOnlyGrid(this, accountModel_, QStringLiteral("DBGridKonten"));
    // -1 is the same value showAccount passes when no account is current. The refresh at the end
    // of the constructor replaces it.
    bookingModel_ = bookingGridModel(app, accountSheetBookingsQuery(), {year(), -1}, this);
    bookings_ = ui::readOnlyGrid(this, bookingModel_, QStringLiteral("DBGridBuchungen"));
    sheetModel_ = new ui::QueryModel(app.db, accountSheetsQuery(), {-1},
                                     {{QStringLiteral("KBNr"), QStringLiteral("Kontenblatt"), K::Integer},
                                      {QStringLiteral("Ausdruck"), QStringLiteral("Erstellt am")},
                                      {QStringLiteral("BNrAnfang"), QStringLiteral("Von Buchung"), K::Integer},
                                      {QStringLiteral("BNrEnde"), QStringLiteral("Bis Buchung"), K::Integer},
                                      {QStringLiteral("Soll"), QStringLiteral("Soll"), K::Money},
                                      {QStringLiteral("Haben"), QStringLiteral("Haben"), K::Money},
                                      {QStringLiteral("Saldo"), QStringLiteral("Saldo"), K::Money}},
                                     this);
    sheets_ = ui::readOnlyGrid(this, sheetModel_, QStringLiteral("DBGridKontenblaetter"));

    // Each command pairs a button object name and caption with the member it runs. The loop places
    // them two per row: i = 0..3 gives cells (0,0), (0,1), (1,0), (1,1), and Exit then takes
    // (2,1).
    const struct {
        const char* name;
        const char* caption;
        void (TFBuchKontenblatt::*run)();
    } commands[] = {
        {"btnErstellen", "Kontenblatt erstellen", &TFBuchKontenblatt::createOne},
        {"btnAktuelle", "Aktuelle Kontenblätter erstellen", &TFBuchKontenblatt::createCurrent},
        {"btnPruefen", "Kontenblätter prüfen", &TFBuchKontenblatt::checkSheets},
        {"btnDrucken", "Kontenblätter drucken", &TFBuchKontenblatt::printSheet},
    };
    auto* buttons = new QGridLayout;
    int i = 0;
    for (const auto& c : commands) {
        // Captions contain umlauts and are decoded as UTF-8, while the ASCII object names can be
        // read as Latin-1.
        auto* b = ui::makeButton(this, QString::fromUtf8(c.caption), QString::fromLatin1(c.name));
        connect(b, &QPushButton::clicked, this, c.run);
        buttons->addWidget(b, i / 2, i % 2);
        ++i;
    }
    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("btnExit"));
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(exit, 2, 1);

    // These connections are made after all models exist, so no handler runs against an unbuilt
    // model.
    connect(year_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(accounts_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showAccount(); });
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An empty field leaves the selection alone. Otherwise, typed "12" becomes 12 and is
        // matched against KNr.
        if (!text.isEmpty()) selectNearestNumber(accounts_, *accountModel_, QStringLiteral("KNr"), text.toInt());
    });

    auto* head = new QFormLayout;
    head->addRow(QStringLiteral("Jahr"), year_);
    head->addRow(QStringLiteral("Kontonummer"), search_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(accounts_, 2);
    layout->addWidget(new QLabel(QStringLiteral("Gebuchte Buchungen des Kontos"), this));
    layout->addWidget(bookings_, 2);
    layout->addWidget(new QLabel(QStringLiteral("Kontenblätter des Kontos"), this));
    layout->addWidget(sheets_, 1);
    layout->addLayout(buttons);
    // Loads the accounts and, through showAccount, the bookings and sheets for the initial year.
    refresh();
}

// The year is stored as the combo item's data. With no current item, the invalid QVariant reads as
// 0.
int TFBuchKontenblatt::year() const { return year_->currentData().toInt(); }

// Looks a command button up by its object name, for example "btnDrucken"; findChild gives nullptr
// for an unknown name.
QPushButton* TFBuchKontenblatt::button(const QString& objectName) const { return findChild<QPushButton*>(objectName); }

// Gives the internal account number of the current row, or -1 when no row is current.
int TFBuchKontenblatt::currentIknr() const {
    const QModelIndex current = accounts_->currentIndex();
    return current.isValid() ? accountModel_->rowAt(current.row()).toInt(QStringLiteral("IKNr")) : -1;
}

// The IKNr is read before setParams reloads the rows. If that account exists in the new year, its
// row is made current again; if not (find gives -1), the selection is left as the reload made it.
// showAccount always runs, so the dependent grids follow the account grid.
void TFBuchKontenblatt::refresh() {
    const int keep = currentIknr();
    accountModel_->setParams({year()});
    const int row = accountModel_->find(QStringLiteral("IKNr"), keep);
    if (row >= 0) accounts_->setCurrentIndex(accountModel_->index(row, 0));
    showAccount();
}

// Bookings are filtered by year and account, and sheets by account alone.
void TFBuchKontenblatt::showAccount() {
    const int iknr = currentIknr();
    bookingModel_->setParams({year(), iknr});
    sheetModel_->setParams({iknr});
}

void TFBuchKontenblatt::createOne() {
    const int iknr = currentIknr();
    if (iknr < 0) return;
    // The printout is previewed only when the result is Created. The refresh runs in every case,
    // so a new sheet shows up in the sheets grid.
    if (logic_.createWithQuestion(iknr) == SheetResult::Created) output.showPreview(BookPrints(app_.db).kontenblatt(year()));
    refresh();
}

void TFBuchKontenblatt::createCurrent() {
    // The window waits while the run works.
    setEnabled(false);
    const auto created = logic_.createCurrent(year());
    setEnabled(true);
    refresh();
    // nullopt and a count of zero both end here, after the grids have already been refreshed.
    if (!created || *created == 0) return;
    // The request is built once and reused for the preview and for the one shown after a yes.
    const reports::ReportRequest sheets = BookPrints(app_.db).kontenblatt(year());
    output.showPreview(sheets);
    if (app_.ui.confirmYesNo(QStringLiteral("Sollen die neu erstellten Kontenblätter gedruckt werden?\n\r"
                                            "Später ist nur ein Einzeldruck möglich!")))
        output.showPreview(sheets);
}

void TFBuchKontenblatt::checkSheets() {
    if (!app_.ui.confirmOkCancel(QStringLiteral("Diese Operation kann einige Minuten dauern.\n\r"
                                                "Wollen Sie trotzdem fortfahren?")))
        return;
    // Only after the user agrees to the possibly long run are the pending entries of the year
    // collected. An empty list ends with a notice.
    const QStringList pending = logic_.pending(year());
    if (pending.isEmpty()) {
        app_.ui.information(QStringLiteral("Es liegen keine neuen Buchungen vor."));
        return;
    }
    TFBuchKontenblattUebersicht overview(pending, this);
    // The overview runs through output.runDialog. Accepting it starts the same run as the second
    // button, which asks nothing more before working.
    if (ui::runDialog(output.runDialog, overview) == QDialog::Accepted) createCurrent();
}

void TFBuchKontenblatt::printSheet() {
    const int iknr = currentIknr();
    if (iknr < 0) return;
    // A nullopt from sheetsForPrint ends the command before any dialog opens.
    const auto sheets = logic_.sheetsForPrint(iknr);
    if (!sheets) return;
    TFBuchKontenblattDruck dialog(*sheets, this);
    if (ui::runDialog(output.runDialog, dialog) != QDialog::Accepted) return;
    const auto kbinr = dialog.chosenSheet();
    // The preview is shown only when a sheet was chosen and markForPrint accepted its KBINr.
    if (kbinr && logic_.markForPrint(*kbinr)) output.showPreview(BookPrints(app_.db).kontenblatt(year()));
}

}  // namespace plvx::bookkeeping
