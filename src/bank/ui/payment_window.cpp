/*
 * Books payments against annual invoices. A year combo sets the parameter of a query model of
 * payable invoices, and a read-only grid shows that model. The grid's current row drives the
 * payment entry panel. Every change of year or row ends in showInvoice, which resets the entry to
 * the invoice's open amount, today and the first payment kind. It then enables the commands from
 * accountsReady_, the selection and whether the chosen year is the calendar year. Booking,
 * reversal and collective payments pass their input to bookkeeping functions and, on success,
 * reload the model while keeping the affected invoice selected. All sub-dialogs run through run_.
 */
#include "bank/ui/payment_window.h"

#include "bank/ui/payment_dialogs.h"
#include "bookkeeping/collective_payment.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "widgets/kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace plvx::bank::ui {

using bookkeeping::PaymentKind;

namespace {

// kKinds and kKindCaptions are parallel to kinds_: index i of kinds_ means kKinds[i] in book and
// kindButton, and index 0 (Bank1) is the kind resetEntry checks by default.
constexpr PaymentKind kKinds[4] = {PaymentKind::Bank1, PaymentKind::Bank2, PaymentKind::Cash1, PaymentKind::Cash2};
const char* const kKindCaptions[4] = {"Bankkonto 1", "Bankkonto 2", "Kasse 1", "Kasse 2"};
// The captions are also lookup keys: button() rebuilds the object name from a caption, so every
// caption passed to button() in connect and updateCommands must match one of these strings
// exactly.
const char* const kCommands[] = {"Buchen", "Storno", "Zurücksetzen", "Sz Buchen", "Sz Stornieren", "Exit"};

// Example: "Sz Buchen" becomes "BitBtnSz Buchen" and then "BitBtnSzBuchen"; button() applies the
// same steps to find the widget.
QString buttonName(const QString& caption) {
    QString name = QStringLiteral("BitBtn") + caption;
    name.remove(u' ');
    return name;
}

}  // namespace

TFBuchBuchZahlung::TFBuchBuchZahlung(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    using plvx::ui::Column;
    setObjectName(QStringLiteral("TFBuchBuchZahlung"));
    setWindowTitle(QStringLiteral("Zahlung der Jahresrechnungen buchen"));
    calendarYear_ = bookkeeping::calendarYearOf(app.db);
    const int J = bookkeeping::defaultInvoiceYear(app.db);

    // Each item carries its year as data, which chooseYear, updateCommands and findData read
    // instead of the text. With J = 2023 and calendar year 2024 the items are 2019 to 2024; when
    // the calendar year is not after J they are J − 4 to J.
    year_ = new QComboBox(this);
    year_->setObjectName(QStringLiteral("ComboJahr"));
    // J − 4 … J, and the calendar year too while the billing year is still open in it: its
    // invoices are paid (by transfer, in cash) before the billing year is closed.
    for (int y = J - 4; y <= std::max(J, calendarYear_); ++y) year_->addItem(QString::number(y), y);
    // The model starts bound to J, and chooseYear resets the parameter to the combo's year. The
    // first name of each column is the result field, and the second is the header. The fields
    // "Rechnungsnr" and "Bezeichnung" are looked up by name later, so they must stay in the query.
    model_ = new plvx::ui::QueryModel(app.db, bookkeeping::payableInvoicesQuery(), {QString::number(J)},
                                      {{QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")},
                                       {QStringLiteral("Rechnungsnr"), QStringLiteral("Rechnungsnr")},
                                       {QStringLiteral("Rechnungsbetrag"), QStringLiteral("Betrag"), Column::Kind::Money},
                                       {QStringLiteral("Restbetrag"), QStringLiteral("Restbetrag"), Column::Kind::Money},
                                       {QStringLiteral("Zahlungsdatum"), QStringLiteral("Zahlung am")}},
                                      this);
    view_ = plvx::ui::readOnlyGrid(this, model_, QStringLiteral("DBGridRechnung"));
    // Names, numbers and amounts are read whole, whatever the font.
    plvx::ui::fitNameColumns(view_, {0, 1, 2, 3, 4});
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("EditName"));
    // Ties the text of name_ to a search over the grid's Bezeichnung column.
    plvx::ui::searchAtOrAfter(name_, view_, model_, QStringLiteral("Bezeichnung"));

    entry_ = new QGroupBox(QStringLiteral("Zahlung"), this);
    entry_->setObjectName(QStringLiteral("GroupZahlung"));
    amount_ = plvx::ui::named(new plvx::ui::MoneyEdit(entry_), QStringLiteral("Betrag"));
    date_ = plvx::ui::named(new plvx::ui::DateEdit(entry_), QStringLiteral("Datum"));
    voucher_ = plvx::ui::fieldEdit(entry_, QStringLiteral("Belegnr"));
    auto* kinds = new QGridLayout;
    // Places two buttons per row: i = 0 and 1 go to row 0, and i = 2 and 3 go to row 1, with
    // column i % 2.
    for (int i = 0; i < 4; ++i) {
        kinds_[i] = new QRadioButton(QString::fromUtf8(kKindCaptions[i]), entry_);
        kinds->addWidget(kinds_[i], i / 2, i % 2);
    }
    confirm_ = new QCheckBox(QStringLiteral("Buchung der Zahlung bestätigen"), entry_);
    confirm_->setObjectName(QStringLiteral("CheckBestaetigen"));
    // Checked by default. Its state goes into PaymentInput.confirm when booking.
    confirm_->setChecked(true);
    auto* form = new QFormLayout(entry_);
    form->addRow(QStringLiteral("Betrag:"), amount_);
    form->addRow(QStringLiteral("Datum:"), date_);
    form->addRow(QStringLiteral("Beleg:"), voucher_);
    form->addRow(QStringLiteral("Zahlungsart:"), kinds);
    form->addRow(confirm_);

    hint_ = new QLabel(QStringLiteral("HINWEIS:\nDie Zahlungsbuchung \nerfolgt gegen das \nForderungskonto 1401 \nim aktuellen "
                                      "\nKalenderjahr.\nZur Abstimmung des \nKontos 1401\nist ein Vortrag (EB-Wert \nbuchen) aus dem\n"
                                      "Vorjahr nötig."),
                       this);
    hint_->setObjectName(QStringLiteral("LabelHinweis"));
    // Hidden only until the first chooseYear, which shows it for every year other than the
    // calendar year.
    hint_->hide();

    // The checks of the two fields when they are left; "Buchen" runs them again.
    binder_ = new plvx::ui::FieldBinder(this, app.ui);
    binder_->bind({QStringLiteral("Betrag"), QStringLiteral("Datum")});
    // Checks the amount against the invoice that is selected at that moment. With no selection or
    // an unknown number, the check passes. An empty field reaches checkPaymentAmount as nullopt. A
    // non-empty problem text is shown and fails the check.
    binder_->setCheck(QStringLiteral("Betrag"), [this](QVariant& v) {
        const auto invoice = bookkeeping::invoiceByNumber(app_.db, currentInvoice());
        if (!invoice) return true;
        const QString problem =
            bookkeeping::checkPaymentAmount(v.isNull() ? std::nullopt : std::optional<Money>(v.value<Money>()), *invoice);
        if (!problem.isEmpty()) app_.ui.error(problem);
        return problem.isEmpty();
    });
    // The date is checked as its text. Any returned problem is shown and blocks leaving the field.
    binder_->setCheck(QStringLiteral("Datum"), [this](QVariant& v) {
        const QString problem = bookkeeping::checkPaymentDate(app_.db, v.toString());
        if (!problem.isEmpty()) app_.ui.error(problem);
        return problem.isEmpty();
    });

    auto* commands = new QVBoxLayout;
    for (const char* c : kCommands) {
        QPushButton* b = plvx::ui::makeButton(this, QString::fromUtf8(c), buttonName(QString::fromUtf8(c)));
        commands->addWidget(b);
    }
    binder_->setCancelButton(button(QStringLiteral("Exit")));
    connect(button(QStringLiteral("Buchen")), &QPushButton::clicked, this, &TFBuchBuchZahlung::book);
    connect(button(QStringLiteral("Storno")), &QPushButton::clicked, this, &TFBuchBuchZahlung::reverse);
    connect(button(QStringLiteral("Zurücksetzen")), &QPushButton::clicked, this, &TFBuchBuchZahlung::resetEntry);
    // Both collective buttons share collective(); the flag chooses between booking and reversal.
    connect(button(QStringLiteral("Sz Buchen")), &QPushButton::clicked, this, [this] { collective(false); });
    connect(button(QStringLiteral("Sz Stornieren")), &QPushButton::clicked, this, [this] { collective(true); });
    // Exit accepts the dialog rather than rejecting it.
    connect(button(QStringLiteral("Exit")), &QPushButton::clicked, this, &QDialog::accept);
    commands->addStretch(1);
    commands->addWidget(hint_);

    auto* left = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Rechnungsjahr:"), this));
    top->addWidget(year_);
    top->addWidget(name_, 1);
    left->addLayout(top);
    left->addWidget(view_, 1);
    left->addWidget(entry_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(commands);

    // All four payment accounts must exist in the calendar year.
    accountsReady_ = bookkeeping::paymentAccountsReady(app_);
    // Preselects J before currentIndexChanged is connected, so this does not call chooseYear. The
    // explicit chooseYear call at the end then loads the model and the entry once.
    year_->setCurrentIndex(year_->findData(J));
    connect(year_, &QComboBox::currentIndexChanged, this, &TFBuchBuchZahlung::chooseYear);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFBuchBuchZahlung::showInvoice);
    chooseYear();
}

// Linear search of the parallel arrays; returns nullptr for a kind that is not one of the four.
QRadioButton* TFBuchBuchZahlung::kindButton(PaymentKind kind) const {
    for (int i = 0; i < 4; ++i)
        if (kKinds[i] == kind) return kinds_[i];
    return nullptr;
}

QPushButton* TFBuchBuchZahlung::button(const QString& caption) const { return findChild<QPushButton*>(buttonName(caption)); }

// 0 means no row is current. book and updateCommands treat 0 as "no invoice".
qint64 TFBuchBuchZahlung::currentInvoice() const {
    const int row = plvx::ui::currentRow(view_);
    return row >= 0 ? model_->rowAt(row).integer(QStringLiteral("Rechnungsnr")) : 0;
}

// showInvoice is called explicitly because selecting a row that is already current emits no
// currentRowChanged.
void TFBuchBuchZahlung::selectInvoice(qint64 rnr) {
    plvx::ui::selectRow(view_, model_->find(QStringLiteral("Rechnungsnr"), rnr));
    showInvoice();
}

// Reloads the model for the chosen year and selects the first row. The no-invoice message gets the
// first and last combo years, that is, the whole offered range rather than only the chosen year.
void TFBuchBuchZahlung::chooseYear() {
    const int y = year_->currentData().toInt();
    model_->setParams({QString::number(y)});
    plvx::ui::selectRow(view_, 0);
    if (model_->rowCount() == 0)
        app_.ui.information(bookkeeping::noOpenInvoicesText(app_.db, year_->itemData(0).toInt(),
                                                            year_->itemData(year_->count() - 1).toInt()));
    hint_->setVisible(y != calendarYear_);
    showInvoice();
}

// The entry panel, "Buchen" and "Zurücksetzen" need a selected invoice. "Storno" and both
// collective buttons need the chosen year to be the calendar year, but no selection. Every command
// also needs accountsReady_. Example: year 2023 chosen in calendar year 2024 with a row selected
// enables "Buchen" and disables "Storno".
void TFBuchBuchZahlung::updateCommands() {
    const bool invoice = currentInvoice() != 0;
    const bool currentYear = year_->currentData().toInt() == calendarYear_;
    entry_->setEnabled(accountsReady_ && invoice);
    button(QStringLiteral("Buchen"))->setEnabled(accountsReady_ && invoice);
    button(QStringLiteral("Zurücksetzen"))->setEnabled(accountsReady_ && invoice);
    for (const char* c : {"Storno", "Sz Buchen", "Sz Stornieren"})
        button(QString::fromUtf8(c))->setEnabled(accountsReady_ && currentYear);
}

void TFBuchBuchZahlung::showInvoice() {
    resetEntry();
    updateCommands();
}

// The entry of the selected invoice: what is open, today, "Bankkonto 1".
void TFBuchBuchZahlung::resetEntry() {
    const auto invoice = bookkeeping::invoiceByNumber(app_.db, currentInvoice());
    // With no invoice the amount is left empty.
    amount_->setMoney(invoice ? std::optional<Money>(invoice->Restbetrag) : std::nullopt);
    date_->setText(formatDate(app_.clock.today()));
    kinds_[0]->setChecked(true);
    // A negative open amount, such as −12.50, titles the panel "Gutschrift"; zero or a positive
    // amount gives "Zahlung".
    entry_->setTitle(invoice && invoice->Restbetrag.isNegative() ? QStringLiteral("Gutschrift") : QStringLiteral("Zahlung"));
}

// Re-runs the query, then selects the row of keep. If keep is no longer in the result (or is 0),
// row 0 is selected instead.
void TFBuchBuchZahlung::refresh(qint64 keep) {
    model_->refresh();
    const int row = model_->find(QStringLiteral("Rechnungsnr"), keep);
    plvx::ui::selectRow(view_, row >= 0 ? row : 0);
    showInvoice();
}

void TFBuchBuchZahlung::book() {
    const qint64 rnr = currentInvoice();
    // checkAll runs both field checks again. Nothing happens without a selected invoice or with a
    // failing check.
    if (!rnr || !binder_->checkAll()) return;
    bookkeeping::PaymentInput in;
    in.Rechnungsnr = rnr;
    // An empty amount is passed as a default-constructed Money.
    in.Betrag = amount_->money().value_or(Money());
    in.Datum = date_->text();
    // The radio buttons share one parent and so exclude one another; the single checked one sets
    // the kind.
    for (int i = 0; i < 4; ++i)
        if (kinds_[i]->isChecked()) in.kind = kKinds[i];
    in.Belegnr = voucher_->text();
    in.confirm = confirm_->isChecked();
    // On failure every input stays as entered, for correction. On success only the voucher is
    // cleared here; refresh resets the rest through showInvoice.
    if (!bookkeeping::bookPayment(app_, in)) return;
    voucher_->clear();
    refresh(rnr);
}

// Reversal takes two choices in turn: the invoice, then its payment record. Each dialog lives in
// its own block, so it is destroyed before the next step. Cancelling or choosing nothing at any
// step ends with no change.
void TFBuchBuchZahlung::reverse() {
    if (bookkeeping::reversibleInvoices(app_.db).empty()) {
        app_.ui.information(QStringLiteral("Es sind keine Zahlungen vorhanden!"));
        return;
    }
    std::optional<qint64> rnr;
    {
        TFBuchZahlungStornoRechnung choose(app_, this);
        if (plvx::ui::runDialog(run_, choose) != QDialog::Accepted) return;
        rnr = choose.chosen();
    }
    if (!rnr) return;
    std::optional<int> zNr;
    {
        TFBuchZahlungStornoPosten records(app_, *rnr, this);
        if (plvx::ui::runDialog(run_, records) != QDialog::Accepted) return;
        zNr = records.chosen();
    }
    if (!zNr || !bookkeeping::reversePayment(app_, *zNr)) return;
    // Keeps the reversed invoice selected, if it is still listed.
    refresh(*rnr);
}

// Shows a message and stops when there are no candidates for the requested direction. Otherwise
// the chosen input goes to reverseCollective or bookCollective, and the grid is reloaded only on
// success.
void TFBuchBuchZahlung::collective(bool reversal) {
    if (bookkeeping::collectiveCandidates(app_.db, reversal).empty()) {
        app_.ui.information(QStringLiteral("Es sind keine Sammelzahlungsaufträge vorhanden."));
        return;
    }
    std::optional<bookkeeping::CollectiveInput> in;
    {
        TFBuchSammelzahlung dialog(app_, reversal, this);
        if (plvx::ui::runDialog(run_, dialog) != QDialog::Accepted) return;
        in = dialog.chosen();
    }
    if (!in) return;
    const auto done = reversal ? bookkeeping::reverseCollective(app_, *in) : bookkeeping::bookCollective(app_, *in);
    if (done) refresh(currentInvoice());
}

}  // namespace plvx::bank::ui
