/*
 * Holds three dialogs around the opening balances of balance-sheet accounts. TFEBWerte lists the
 * accounts of the chosen year and shows the current account's balance and opening value. From
 * there it starts TFEBWertBuchen, which checks date and amount and posts the value on the chosen
 * side, or TFEBWertZuruecksetzen, which asks for a booking date for the reversal. The shared
 * OpeningBalances object holds the selected year and does the posting and reversing. After either
 * dialog the grid is reloaded and the same account number is selected again.
 */
#include "bookkeeping/ui/opening_balances_dialog.h"

#include "bookkeeping/grid_queries.h"
#include "widgets/kit.h"
#include "bookkeeping/ui/side_choice.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

// --- "Eröffnungsbilanzwert buchen" -------------------------------------------------------

TFEBWertBuchen::TFEBWertBuchen(OpeningBalances& balances, const Account& account, Interaction& ui, QWidget* parent)
    : QDialog(parent), balances_(balances), account_(account) {
    setObjectName(QStringLiteral("TFEBWertBuchen"));
    setWindowTitle(QStringLiteral("Eröffnungsbilanzwert buchen"));
    // The heading shows the year of the balances, then the account's number and name.
    auto* header = new QLabel(QStringLiteral("%1: %2 %3").arg(balances.year()).arg(account.KNr).arg(account.Bezeichnung), this);
    date_ = new ui::DateEdit(this);
    date_->setObjectName(QStringLiteral("Datum"));
    amount_ = new ui::MoneyEdit(this);
    amount_->setObjectName(QStringLiteral("Betrag"));
    const SideChoice sides = makeSideChoice(this);
    soll_ = sides.soll;
    haben_ = sides.haben;

    const ui::ButtonRow buttons = ui::addButtonRow(this);
    ok_ = buttons.ok;
    connect(ok_, &QPushButton::clicked, this, &TFEBWertBuchen::accept);

    binder_ = new ui::FieldBinder(this, ui);
    binder_->bind({QStringLiteral("Datum"), QStringLiteral("Betrag")});
    binder_->setCancelButton(buttons.cancel);
    binder_->setConfirmButton(ok_);
    binder_->setCheck(QStringLiteral("Datum"), [this](QVariant& v) {
        QString d = v.toString();
        // The amount may be typed before the date: a date still missing is asked for at "OK".
        if (d.trimmed().isEmpty() && !confirming_) return true;
        // Whatever leaveSetDate leaves in `d` is written back as the field value, so the check can
        // change the date typed.
        const bool ok = balances_.leaveSetDate(d);
        v = d;
        return ok;
    });
    binder_->setCheck(QStringLiteral("Betrag"), [this, &ui](QVariant& v) {
        // An invalid or null amount is refused with a message, and the field stays in place.
        if (v.isValid() && !v.isNull()) return true;
        ui.information(QStringLiteral("Bitte Betrag eingeben!"));
        return false;
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Datum"), date_);
    form->addRow(QStringLiteral("EB-Wert"), amount_);
    form->addRow(QString(), sides.row);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
}

void TFEBWertBuchen::accept() {
    // `confirming_` is true only during checkAll, so an empty date passes on leaving the field but
    // fails at OK. It is reset before the early return.
    confirming_ = true;
    const bool checked = binder_->checkAll();
    confirming_ = false;
    if (!checked) return;
    // When posting fails, the dialog stays open and focus returns to the amount.
    if (balances_.set(account_.IKNr, date_->text(), amount_->text(), soll_->isChecked() ? kSoll : kHaben))
        QDialog::accept();
    else
        amount_->setFocus();
}

// --- "EB-Wert zurücksetzen" ----------------------------------------------------------------

TFEBWertZuruecksetzen::TFEBWertZuruecksetzen(const QString& preset, Interaction& ui, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TFEBWertZuruecksetzen"));
    setWindowTitle(QStringLiteral("EB-Wert zurücksetzen"));
    date_ = new ui::DateEdit(this);
    date_->setObjectName(QStringLiteral("Datum"));
    date_->setMaxLength(12);
    date_->setText(preset);
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    // Here OK is wired directly and accepts only after the date check passes; the binder gets no
    // confirm button.
    connect(buttons.ok, &QPushButton::clicked, this, [this, &ui] {
        if (date_->check(ui)) QDialog::accept();
    });
    auto* binder = new ui::FieldBinder(this, ui);
    binder->bind({QStringLiteral("Datum")});
    binder->setCancelButton(buttons.cancel);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Buchungsdatum"), date_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
}

QString TFEBWertZuruecksetzen::date() const { return date_->text(); }

std::optional<QString> TFEBWertZuruecksetzen::ask(const QString& preset, Interaction& ui, QWidget* parent) {
    TFEBWertZuruecksetzen dialog(preset, ui, parent);
    // This uses exec() directly, not a replaceable runner; cancelling returns nullopt.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.date();
}

// --- the window ----------------------------------------------------------------------------

TFEBWerte::TFEBWerte(AppContext& app, QWidget* parent) : QDialog(parent), app_(app), balances_(app) {
    setObjectName(QStringLiteral("TFEBWerte"));
    setWindowTitle(QStringLiteral("Eröffnungsbilanzwerte: Saldovorträge Sachkonten"));
    // The balances are opened before years() and year() are read below.
    balances_.open();

    year_ = new QComboBox(this);
    year_->setObjectName(QStringLiteral("cbJahr"));
    // The year box is filled before its signal is connected at `currentIndexChanged`, so filling
    // it does not call chooseYear.
    for (int y : balances_.years()) year_->addItem(QString::number(y), y);

    model_ = new ui::QueryModel(app.db,
                                accountsBelowQuery(),
                                {balances_.year(), kBalanceSheetAccountsBelow},
                                {{QStringLiteral("KNr"), QStringLiteral("KNr"), ui::Column::Kind::Integer},
                                 {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")}},
                                this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridKonten"));

    details_ = new QLabel(this);
    details_->setObjectName(QStringLiteral("lblKonto"));
    setzen_ = new QPushButton(QStringLiteral("Setzen"), this);
    setzen_->setToolTip(QStringLiteral("EB-Wert mit Gegenkonto 9000 buchen"));
    zuruecksetzen_ = new QPushButton(QStringLiteral("Zurücksetzen"), this);
    zuruecksetzen_->setToolTip(QStringLiteral("EB-Wert-Buchung stornieren "));
    auto* close = new QPushButton(QStringLiteral("Schließen"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(setzen_, &QPushButton::clicked, this, &TFEBWerte::set);
    connect(zuruecksetzen_, &QPushButton::clicked, this, &TFEBWerte::reset);
    connect(year_, &QComboBox::currentIndexChanged, this, &TFEBWerte::chooseYear);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFEBWerte::showCurrent);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(setzen_);
    buttons->addWidget(zuruecksetzen_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Jahr"), year_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(view_, 1);
    layout->addWidget(details_);
    layout->addLayout(buttons);
    // The first account becomes current when there is one. With none, showCurrent disables both
    // buttons.
    if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, 0));
    showCurrent();
}

std::optional<Account> TFEBWerte::current() const {
    // Only IKNr is read from the grid row; the account itself is loaded from the database.
    const QVariant iknr = ui::currentKey(view_, *model_, QStringLiteral("IKNr"));
    if (!iknr.isValid()) return std::nullopt;
    return accountByIknr(app_.db, iknr.toInt());
}

void TFEBWerte::selectNumber(int knr) {
    // find returns -1 when the number is not listed, and the selection then stays unchanged.
    const int row = model_->find(QStringLiteral("KNr"), knr);
    if (row >= 0) view_->setCurrentIndex(model_->index(row, 0));
}

void TFEBWerte::chooseYear(int index) {
    // Index -1 arrives when the box is emptied, and it is ignored.
    if (index < 0) return;
    balances_.selectYear(year_->itemData(index).toInt());
    // The grid is queried again with the new year, and its first row becomes current.
    model_->setParams({balances_.year(), kBalanceSheetAccountsBelow});
    if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, 0));
    showCurrent();
}

void TFEBWerte::showCurrent() {
    const auto a = current();
    // Both commands need a current account.
    setzen_->setEnabled(a.has_value());
    zuruecksetzen_->setEnabled(a.has_value());
    if (!a) {
        details_->clear();
        return;
    }
    const QString unit = balances_.currency();
    // Balance and opening value are formatted in the currency of the balances, each followed by
    // its text marker.
    details_->setText(QStringLiteral("%1 %2\nSaldo: %3 %4\nEB-Wert: %5 %6")
                          .arg(a->KNr)
                          .arg(a->Bezeichnung, a->Saldo.toGerman(unit), a->SaldoText, a->EBWert.toGerman(unit),
                               a->EBWertKz));
}

void TFEBWerte::set() {
    const auto a = current();
    // Nothing opens unless beginSet agrees for this account.
    if (!a || !balances_.beginSet(*a)) return;
    TFEBWertBuchen dialog(balances_, *a, app_.ui, this);
    // The dialog's result is ignored; the grid is reloaded either way.
    dialog.exec();
    // The number is kept before refresh, which reloads the rows, so selectNumber can put the same
    // account back as current.
    const int knr = a->KNr;
    model_->refresh();
    selectNumber(knr);
    showCurrent();
}

void TFEBWerte::reset() {
    const auto a = current();
    if (!a || !balances_.beginReset(*a)) return;
    // The date is preset to today; cancelling gives no date.
    const auto date = TFEBWertZuruecksetzen::ask(formatDate(app_.clock.today()), app_.ui, this);
    // The reversal runs only when a date was given, but the reload below runs in both cases.
    if (date) balances_.reset(a->IKNr, *date);
    const int knr = a->KNr;
    model_->refresh();
    selectNumber(knr);
    showCurrent();
}

}  // namespace plvx::bookkeeping
