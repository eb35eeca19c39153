/*
 * Manages the chart of accounts of one year. It loads the accounts into a grid, shows the codes
 * and tax details of the current account in a label, and enables the change, delete and align
 * buttons as ChartOfAccounts allows for that account. The account dialogs and the payment and
 * closing dialogs run modally, and after each one the grid is reloaded with the previous account
 * number selected again. closingCaptionsChanged from the closing dialog is passed on as this
 * window's own signal. Four print buttons send the chart of account groups or the plan of the year
 * to the preview or the printer.
 */
#include "bookkeeping/ui/chart_window.h"

#include "bookkeeping/book_prints.h"
#include "bookkeeping/grid_queries.h"
#include "bookkeeping/tax_rates.h"
#include "storage/code_labels.h"

#include "widgets/grid_rows.h"
#include "widgets/query_model.h"
#include "bookkeeping/ui/account_dialogs.h"
#include "bookkeeping/ui/closing_control_dialog.h"
#include "bookkeeping/ui/payment_accounts_dialog.h"
#include "storage/program_status.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

TFKontenplan::TFKontenplan(AppContext& app, QWidget* parent)
    : QDialog(parent), output(defaultEvaluationOutput(this, app)), app_(app), chart_(app) {
    setObjectName(QStringLiteral("TFKontenplan"));
    setWindowTitle(QStringLiteral("Kontenplan"));

    year_ = new QComboBox(this);
    year_->setObjectName(QStringLiteral("cbJahr"));
    const auto status = storage::readProgramStatus(app.db);
    // Items are added before the currentIndexChanged connection exists, so the implicit selection
    // of the first item does not call refresh while model_ is still unset.
    for (int y : chart_.years()) year_->addItem(QString::number(y), y);
    // Preselects the year stored as Jahresabschluss in the program status. If that year is missing
    // from the list, findData gives -1, no item is current, and year() reads 0.
    if (status) year_->setCurrentIndex(year_->findData(status->Jahresabschluss));

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("edKontoNr"));
    search_->setMaxLength(4);
    // The validator allows up to four digits, so the search handler's toInt always parses.
    search_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), search_));

    model_ = new ui::QueryModel(app.db,
                                chartAccountsQuery(),
                                {year()},
                                {{QStringLiteral("KNr"), QStringLiteral("Konto"), ui::Column::Kind::Integer},
                                 {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")},
                                 {QStringLiteral("Saldo"), QStringLiteral("Saldo"), ui::Column::Kind::Money},
                                 {QStringLiteral("SaldoText"), QString()}},
                                this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridKonten"));
    // Column 1 is Bezeichnung.
    ui::stretchNameColumn(view_, 1);

    details_ = new QLabel(this);
    details_->setObjectName(QStringLiteral("lblKonto"));
    details_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    details_->setWordWrap(true);

    // These four buttons are kept as members because showCurrent enables and disables them; the
    // other three are always enabled.
    add_ = new QPushButton(QStringLiteral("Hinzufügen"), this);
    change_ = new QPushButton(QStringLiteral("Ändern"), this);
    delete_ = new QPushButton(QStringLiteral("Löschen"), this);
    align_ = new QPushButton(QStringLiteral("Abgleich Kontenrahmen"), this);
    auto* payment = new QPushButton(QStringLiteral("Zahlungskonten"), this);
    auto* closing = new QPushButton(QStringLiteral("Abschlußverfahren"), this);
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    connect(add_, &QPushButton::clicked, this, &TFKontenplan::addAccount);
    connect(change_, &QPushButton::clicked, this, &TFKontenplan::changeAccount);
    connect(delete_, &QPushButton::clicked, this, &TFKontenplan::deleteAccount);
    connect(align_, &QPushButton::clicked, this, &TFKontenplan::alignAccount);
    connect(payment, &QPushButton::clicked, this, &TFKontenplan::paymentAccounts);
    connect(closing, &QPushButton::clicked, this, &TFKontenplan::closingMethod);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(year_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // showCurrent is called directly on every row change, so the buttons and the label follow the
    // selection.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFKontenplan::showCurrent);
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty()) return;
        // The nearest account: the first whose number is not below the typed one.
        const int typed = text.toInt();
        for (int row = 0; row < model_->rowCount(); ++row) {
            // If no number reaches the typed one, the last row is taken. For example, with rows
            // 1000, 1200, 1800, typing 1500 selects 1800, and typing 9000 also selects 1800. With
            // no rows, the loop does nothing.
            if (model_->rowAt(row).toInt(QStringLiteral("KNr")) >= typed || row == model_->rowCount() - 1) {
                view_->setCurrentIndex(model_->index(row, 0));
                view_->scrollTo(model_->index(row, 0));
                break;
            }
        }
    });

    auto* head = new QFormLayout;
    head->addRow(QStringLiteral("Jahr"), year_);
    head->addRow(QStringLiteral("Kontonummer"), search_);
    auto* definition = new QHBoxLayout;
    definition->addWidget(add_);
    definition->addWidget(change_);
    definition->addWidget(delete_);
    definition->addWidget(align_);
    definition->addStretch(1);
    auto* more = new QHBoxLayout;
    more->addWidget(payment);
    more->addWidget(closing);
    more->addStretch(1);
    more->addWidget(exit);
    // The chart of account groups and the account plan of the selected year, each on screen or on paper.
    auto* prints = new QHBoxLayout;
    // plan chooses the plan of the selected year over the chart of account groups, and printer
    // chooses the printer over the preview.
    const struct {
        const char* name;
        const char* caption;
        bool plan;
        bool printer;
    } printButtons[] = {{"btnKontenrahmenAnsicht", "Gesamtansucht", false, false},
                        {"btnKontenrahmenDrucken", "Drucken", false, true},
                        {"btnKontenplanAnsicht", "Gesamtansicht", true, false},
                        {"btnKontenplanDrucken", "Drucken", true, true}};
    for (const auto& p : printButtons) {
        // A gap is inserted before the first plan button, separating the two pairs.
        if (p.plan && !p.printer) prints->addSpacing(24);
        auto* b = new QPushButton(QString::fromUtf8(p.caption), this);
        b->setObjectName(QString::fromLatin1(p.name));
        b->setToolTip(p.plan ? QStringLiteral("Kontenplan des Jahres") : QStringLiteral("Kontenrahmen"));
        // plan and printer are copied into the lambda because p belongs to the loop. year() is
        // read only when the button is clicked.
        connect(b, &QPushButton::clicked, this, [this, plan = p.plan, printer = p.printer] {
            BookPrints books(app_.db);
            const reports::ReportRequest r = plan ? books.kontenplan(year()) : books.kontenrahmen();
            if (printer)
                output.sendToPrinter(r);
            else
                output.showPreview(r);
        });
        prints->addWidget(b);
    }
    prints->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(view_, 2);
    middle->addWidget(details_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(middle, 1);
    layout->addLayout(definition);
    layout->addLayout(prints);
    layout->addLayout(more);
    refresh();
}

int TFKontenplan::year() const { return year_->currentData().toInt(); }

// The account is looked up again in the database by the IKNr of the current row each time, so the
// result reflects changes made by the dialogs. No current row gives nullopt.
std::optional<Account> TFKontenplan::current() const {
    const QVariant iknr = ui::currentKey(view_, *model_, QStringLiteral("IKNr"));
    if (!iknr.isValid()) return std::nullopt;
    return accountByIknr(app_.db, iknr.toInt());
}

// An unknown number leaves the current row as it is.
void TFKontenplan::selectNumber(int knr) {
    const int row = model_->find(QStringLiteral("KNr"), knr);
    if (row >= 0) view_->setCurrentIndex(model_->index(row, 0));
}

void TFKontenplan::refresh(std::optional<int> knr) {
    model_->setParams({year()});
    if (knr) selectNumber(*knr);
    // If no row is current after the reload, for example after a delete, the first row is selected
    // when there is one. showCurrent runs in every case.
    if (!view_->currentIndex().isValid() && model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, 0));
    showCurrent();
}

QString TFKontenplan::codeName(const QString& table, const QString& code) const {
    return storage::codeLabel(app_.db, table, code);
}

void TFKontenplan::showCurrent() {
    const auto a = current();
    // Change and align each need an account and the chart's approval. Delete needs only an
    // account; deleteAccount decides later.
    change_->setEnabled(a && chart_.changeEnabled(*a));
    delete_->setEnabled(a.has_value());
    align_->setEnabled(a && chart_.alignEnabled(*a));
    // The buttons are updated before this early return, so they are disabled together with the
    // cleared label.
    if (!a) {
        details_->clear();
        return;
    }
    QStringList lines{QStringLiteral("Konto %1, Jahr %2").arg(a->KNr).arg(a->Jahr), a->Bezeichnung};
    // Group codes are turned into labels through their code tables, and only when the account has
    // a group.
    if (a->group) {
        const AccountGroup& g = *a->group;
        lines << QStringLiteral("Kontenart: ") + codeName(QStringLiteral("KONTENART"), g.Kontenart)
              << QStringLiteral("Kontenstatus: ") + codeName(QStringLiteral("KONTENSTATUS"), g.Kontenstatus)
              << QStringLiteral("Steuer: ") + codeName(QStringLiteral("STEUER"), g.Steuerart)
              << QStringLiteral("Nutzung: ") + codeName(QStringLiteral("KONTENNUTZUNG"), g.Nutzungsschluessel)
              << QStringLiteral("Abschlußposten: ") + chart_.closingItemName(g);
    }
    lines << QStringLiteral("Steuerschlüssel: %1 (%2 %)")
                 .arg(a->Steuerschluessel)
                 .arg(taxRateOfKey(app_.db, a->Steuerschluessel), 0, 'f', 0);
    if (a->Automatisch) lines << QStringLiteral("Automatisch");
    details_->setText(lines.join(u'\n'));
}

void TFKontenplan::addAccount() {
    bool openNew = false;
    {
        TFKontoHinzufuegen dialog(app_, year(), this);
        dialog.exec();
        openNew = dialog.newRequested();
    }
    if (openNew) {
        TFKontoNeu dialog(app_, year(), this);
        dialog.exec();
    }
    // current() is called before the reload, so the account that was current before the dialogs is
    // selected again; with none, refresh falls back to the first row.
    refresh(current() ? std::optional<int>(current()->KNr) : std::nullopt);
}

void TFKontenplan::changeAccount() {
    const auto a = current();
    if (!a || !chart_.changeAllowed(*a)) return;
    // Accounts whose group is marked Pflegbar get the full change dialog. All others can only be
    // relabelled, and only after confirmRename agrees.
    if (a->group && a->group->Pflegbar) {
        TFKontoAendern dialog(app_, *a, this);
        dialog.exec();
    } else {
        if (!chart_.confirmRename()) return;
        TFKontoBeschriftung dialog(app_, *a, this);
        dialog.exec();
    }
    // The number read before the dialog is used to select the account again after the reload.
    refresh(a->KNr);
}

void TFKontenplan::deleteAccount() {
    const auto a = current();
    // The grid is reloaded only when deleteAccount reports success; refresh then picks the first
    // row if the deleted one is gone.
    if (a && chart_.deleteAccount(a->IKNr)) refresh();
}

void TFKontenplan::alignAccount() {
    const auto a = current();
    // The reload runs only when alignName reports success, and it keeps the same account selected.
    if (a && chart_.alignName(a->IKNr)) refresh(a->KNr);
}

void TFKontenplan::paymentAccounts() {
    TFZahlungskonten dialog(app_, this);
    dialog.exec();
    refresh(current() ? std::optional<int>(current()->KNr) : std::nullopt);
}

void TFKontenplan::closingMethod() {
    TFAbschlussSteuerung dialog(app_, this);
    // Forwards the dialog's signal as this window's own, so listeners on the window see each
    // caption change while the dialog runs. The connection ends when the dialog is destroyed at
    // the end of the method.
    connect(&dialog, &TFAbschlussSteuerung::closingCaptionsChanged, this, &TFKontenplan::closingCaptionsChanged);
    dialog.exec();
    refresh(current() ? std::optional<int>(current()->KNr) : std::nullopt);
}

}  // namespace plvx::bookkeeping
