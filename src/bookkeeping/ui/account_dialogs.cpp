/*
 * The account dialogs of the chart window, each working through its own ChartOfAccounts for one
 * year or one account. "Kontendefinition hinzufügen" adds a group's next account, first asking for
 * the tax deduction in TFSteuerabzug when the group has a tax kind other than "-". Its "Neu
 * anlegen" closes the dialog with newRequested set, so the caller opens "Neues Konto". "Neues
 * Konto" proposes the group's first free number, checks a typed number through the field binder
 * and stays open after each account. The two change dialogs close only when the chart accepts the
 * change.
 */
#include "bookkeeping/ui/account_dialogs.h"

#include "widgets/kit.h"
#include "bookkeeping/ui/group_selector.h"
#include "bookkeeping/ui/tax_choice_panel.h"
#include "common/interaction.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

// --- "Steuerabzug" ------------------------------------------------------------------------

TFSteuerabzug::TFSteuerabzug(storage::Database& db, const AccountGroup& group, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFSteuerabzug"));
    setWindowTitle(QStringLiteral("Steuerabzug"));
    panel_ = new TaxChoicePanel(db, this);
    // The panel offers the choices that fit the group's tax kind.
    panel_->setKind(group.Steuerart);
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Für das Konto ist ein automatischer Steuerabzug möglich."), this));
    layout->addWidget(new QLabel(QStringLiteral("Dazu muß der Steuerschlüssel (Prozent) eingerichtet und die Automatik"), this));
    layout->addWidget(new QLabel(QStringLiteral("angeschaltet werden: "), this));
    layout->addWidget(panel_);
    layout->addLayout(buttons.layout);
}

TaxChoice TFSteuerabzug::choice() const { return panel_->choice(); }

// --- "Kontendefinition hinzufügen" ---------------------------------------------------------

TFKontoHinzufuegen::TFKontoHinzufuegen(AppContext& app, int year, QWidget* parent)
    : QDialog(parent), app_(app), chart_(app), year_(year) {
    setObjectName(QStringLiteral("TFKontoHinzufuegen"));
    setWindowTitle(QStringLiteral("Kontendefinition hinzufügen"));
    selector_ = new GroupSelector(chart_, false, this);
    number_ = new QLabel(this);
    number_->setObjectName(QStringLiteral("lblKontonummer"));
    auto* neu = ui::makeButton(this, QStringLiteral("Neu anlegen"));
    // "Kontendefinition übernehmen" takes the group's next number; "Neu anlegen" a number of one's own.
    const ui::ButtonRow buttons =
        ui::footButtons(this, {neu}, QStringLiteral("Kontendefinition übernehmen"), QStringLiteral("Schließen"));
    take_ = buttons.ok;
    QPushButton* close = buttons.cancel;
    connect(take_, &QPushButton::clicked, this, &TFKontoHinzufuegen::take);
    connect(neu, &QPushButton::clicked, this, [this] {
        // Set before accept so the caller can tell "Neu anlegen" apart from a plain close, which
        // rejects.
        newRequested_ = true;
        QDialog::accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(selector_, &GroupSelector::groupChanged, this, [this] {
        const auto g = selector_->currentGroup();
        // Shows the group's Anfangskonto; with no group chosen the label is cleared and taking is
        // disabled.
        number_->setText(g ? QStringLiteral("Kontonummer: %1").arg(g->Anfangskonto) : QString());
        take_->setEnabled(g.has_value());
    });
    // Fires the handler once so the label and button match the initial selection before any user
    // change.
    Q_EMIT selector_->groupChanged();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Jahr %1").arg(year), this));
    layout->addWidget(selector_, 1);
    layout->addWidget(number_);
    layout->addLayout(buttons.layout);
}

void TFKontoHinzufuegen::take() {
    const auto g = selector_->currentGroup();
    // A refused group just returns; the dialog stays open for another choice.
    if (!g || !chart_.canAddFromGroup(year_, *g)) return;
    TaxChoice tax;
    // A group of kind "-" asks no tax question; a cancelled TFSteuerabzug leaves the default
    // TaxChoice, and the account is still added.
    if (g->Steuerart != QLatin1String("-")) {
        TFSteuerabzug dialog(app_.db, *g, this);
        if (dialog.exec() == QDialog::Accepted) tax = dialog.choice();
    }
    // The dialog stays open, so several accounts can be taken in a row.
    chart_.addFromGroup(year_, g->Kgr, tax);
}

// --- "Neues Konto" --------------------------------------------------------------------------

TFKontoNeu::TFKontoNeu(AppContext& app, int year, QWidget* parent)
    : QDialog(parent), app_(app), chart_(app), year_(year) {
    setObjectName(QStringLiteral("TFKontoNeu"));
    setWindowTitle(QStringLiteral("Neues Konto"));
    selector_ = new GroupSelector(chart_, true, this);
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("KNr"));
    number_->setMaxLength(4);
    // Allows zero to four digits, the empty field included; whether the number fits the group is
    // left to the binder's check.
    number_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), number_));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Bezeichnung"));
    name_->setMaxLength(80);
    tax_ = new TaxChoicePanel(app.db, this);
    const ui::ButtonRow buttons = ui::footButtons(this, {}, QStringLiteral("Übernehmen"));
    take_ = buttons.ok;
    QPushButton* close = buttons.cancel;
    connect(take_, &QPushButton::clicked, this, &TFKontoNeu::take);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    binder_ = new ui::FieldBinder(this, app.ui);
    binder_->bind({QStringLiteral("KNr")});
    binder_->setCancelButton(close);
    // Without a group the check passes, because take refuses anyway. leaveNewNumber may rewrite
    // the text, and the rewritten text goes back into the field value.
    binder_->setCheck(QStringLiteral("KNr"), [this](QVariant& v) {
        const auto g = selector_->currentGroup();
        if (!g) return true;
        QString text = v.toString();
        const bool ok = chart_.leaveNewNumber(year_, *g, text);
        v = text;
        return ok;
    });
    connect(selector_, &GroupSelector::groupChanged, this, &TFKontoNeu::groupChanged);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Kontonummer"), number_);
    form->addRow(QStringLiteral("Kontenbezeichnung"), name_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Jahr %1").arg(year), this));
    layout->addWidget(selector_, 1);
    layout->addLayout(form);
    layout->addWidget(tax_);
    layout->addLayout(buttons.layout);
    // Fills the number, the tax kind and the button state for the initial selection.
    groupChanged();
}

void TFKontoNeu::groupChanged() {
    const auto g = selector_->currentGroup();
    proposeNumber();
    // With no group the tax panel falls back to kind "-".
    tax_->setKind(g ? g->Steuerart : QStringLiteral("-"));
    take_->setEnabled(g.has_value());
}

// The group's first free number; empty when the group is full (or none is chosen).
void TFKontoNeu::proposeNumber() {
    const auto g = selector_->currentGroup();
    // No group, or a full group, leaves the number field empty.
    const auto knr = g ? chart_.firstFreeNumber(year_, *g) : std::nullopt;
    number_->setText(knr ? QString::number(*knr) : QString());
}

void TFKontoNeu::take() {
    const auto g = selector_->currentGroup();
    // checkAll runs the KNr check before anything is written; a failed check keeps the input for
    // correction.
    if (!g || !binder_->checkAll()) return;
    if (chart_.addNew(year_, g->Kgr, number_->text(), name_->text(), tax_->choice())) {
        // Ready for the next account of the group, on a number still free.
        proposeNumber();
        name_->clear();
        tax_->setChoice({});
        number_->setFocus();
    }
}

// --- "Kontendefinition ändern" ---------------------------------------------------------------

TFKontoAendern::TFKontoAendern(AppContext& app, const Account& account, QWidget* parent)
    : QDialog(parent), chart_(app), account_(account) {
    setObjectName(QStringLiteral("TFKontoAendern"));
    setWindowTitle(QStringLiteral("Kontendefinition ändern"));
    name_ = new QLineEdit(account.Bezeichnung, this);
    name_->setObjectName(QStringLiteral("Bezeichnung"));
    name_->setMaxLength(80);
    tax_ = new TaxChoicePanel(app.db, this);
    tax_->setKind(account.steuerart());
    // Pre-filled with the account's current tax key and automatic flag.
    tax_->setChoice({account.Steuerschluessel, account.Automatisch});
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    // Goes to the overridden accept, which closes the dialog only when changeDefinition succeeds.
    connect(buttons.ok, &QPushButton::clicked, this, &TFKontoAendern::accept);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Konto"), new QLabel(QString::number(account.KNr), this));
    form->addRow(QStringLiteral("Kontenbezeichnung"), name_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(tax_);
    layout->addLayout(buttons.layout);
}

void TFKontoAendern::accept() {
    // A refused change keeps the dialog open with the input unchanged.
    if (chart_.changeDefinition(account_.IKNr, name_->text(), tax_->choice())) QDialog::accept();
}

// --- "Kontenplan: Kontenbeschriftung ändern" ---------------------------------------------------

TFKontoBeschriftung::TFKontoBeschriftung(AppContext& app, const Account& account, QWidget* parent)
    : QDialog(parent), chart_(app), account_(account) {
    setObjectName(QStringLiteral("TFKontoBeschriftung"));
    setWindowTitle(QStringLiteral("Kontenplan: Kontenbeschriftung ändern"));
    name_ = new QLineEdit(account.Bezeichnung, this);
    name_->setObjectName(QStringLiteral("Bezeichnung"));
    name_->setMaxLength(80);
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    connect(buttons.ok, &QPushButton::clicked, this, &TFKontoBeschriftung::accept);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Konto"), new QLabel(QString::number(account.KNr), this));
    form->addRow(QStringLiteral("Kontenbezeichnung"), name_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
}

void TFKontoBeschriftung::accept() {
    // A refused rename keeps the dialog open.
    if (chart_.rename(account_.IKNr, name_->text())) QDialog::accept();
}

}  // namespace plvx::bookkeeping
