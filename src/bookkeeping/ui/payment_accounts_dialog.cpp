/*
 * Builds two dialogs for choosing the payment accounts of the annual invoices. TFZahlungskonten
 * lists the accounts from kPaymentAccountsFrom to kPaymentAccountsTo for the calendar year of its
 * PaymentAccounts object and shows four fields: Bank 1, Bank 2, Kasse 1 and Kasse 2. On OK it
 * hands their texts to PaymentAccounts, and only a successful save closes it. Its exec first runs
 * TFVeralteteRechnungen when payments_ reports that outdated invoices are due. That dialog shows
 * one checkbox per outdated year and passes the checked years to closeOutdatedInvoices.
 */
#include "bookkeeping/ui/payment_accounts_dialog.h"

#include "bookkeeping/grid_queries.h"
#include "widgets/kit.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

// --- outdated open invoices ------------------------------------------------------------------

TFVeralteteRechnungen::TFVeralteteRechnungen(AppContext& app, int calendarYear, QWidget* parent)
    : QDialog(parent), app_(app), calendarYear_(calendarYear), years_(outdatedInvoiceYears(app.db, calendarYear)) {
    setObjectName(QStringLiteral("TFVeralteteRechnungen"));
    setWindowTitle(QStringLiteral("Veraltete, offene Jahresrechnungen"));
    auto* layout = new QVBoxLayout(this);
    for (const char* line : {"Veraltete, offene Jahresrechnungen aus folgenden Jahren abschließen:",
                             "Achtung: Es solten nur offene Jahresrechnungen abgeschlossen",
                             "werden, wenn deren Zahlung nicht mehr gebucht werden soll!",
                             "Bitte führen Sie zunächst eine Datensicherung durch!",
                             "Nach Einrichtung der Zahlungskonten ist ein Abschluß",
                             "veralteter Jahresrechnugnen ohne Buchung nicht mehr möglich!"})
        layout->addWidget(new QLabel(QString::fromUtf8(line), this));
    // Boxes are added in the order of years_, so boxes_[i] belongs to years_[i], which accept
    // relies on. A year whose enabled() is false gets a box the user cannot check.
    for (const OutdatedInvoiceYear& y : years_) {
        auto* box = new QCheckBox(y.caption, this);
        box->setObjectName(QStringLiteral("cbJahr%1").arg(y.year));
        box->setEnabled(y.enabled());
        boxes_.push_back(box);
        layout->addWidget(box);
    }
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    connect(buttons.ok, &QPushButton::clicked, this, &TFVeralteteRechnungen::accept);
    layout->addLayout(buttons.layout);
}

// Collects the years of the checked boxes. An empty selection is passed on as well, and the dialog
// stays open while closeOutdatedInvoices returns false.
void TFVeralteteRechnungen::accept() {
    std::vector<int> chosen;
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->isChecked()) chosen.push_back(years_[i].year);
    if (closeOutdatedInvoices(app_, calendarYear_, chosen)) QDialog::accept();
}

// --- payment accounts -------------------------------------------------------------------------

TFZahlungskonten::TFZahlungskonten(AppContext& app, QWidget* parent) : QDialog(parent), app_(app), payments_(app) {
    setObjectName(QStringLiteral("TFZahlungskonten"));
    setWindowTitle(QStringLiteral("Zahlungskonten für die Jahresrechnungen"));
    // payments_ is opened before its calendar year feeds the account query and before showFields
    // reads its proposals.
    payments_.open();

    // The three parameters are bound in this order: the calendar year, then the first and last
    // account number of the range.
    model_ = new ui::QueryModel(app.db,
                                accountsBetweenQuery(),
                                {payments_.calendarYear(), kPaymentAccountsFrom, kPaymentAccountsTo},
                                {{QStringLiteral("KNr"), QStringLiteral("KNr"), ui::Column::Kind::Integer},
                                 {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")}},
                                this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridKonten"));

    const QStringList names{QStringLiteral("Bank1"), QStringLiteral("Bank2"), QStringLiteral("Kasse1"),
                            QStringLiteral("Kasse2")};
    const QStringList captions{QStringLiteral("Bank 1"), QStringLiteral("Bank 2"), QStringLiteral("Kasse 1 "),
                               QStringLiteral("Kasse 2")};
    auto* form = new QFormLayout;
    for (int i = 0; i < 4; ++i) {
        fields_[size_t(i)] = new QLineEdit(this);
        fields_[size_t(i)]->setObjectName(names[i]);
        // Each field takes at most four characters.
        fields_[size_t(i)]->setMaxLength(4);
        form->addRow(captions[i], fields_[size_t(i)]);
    }
    // Only Bank 1 is watched; see eventFilter.
    fields_[0]->installEventFilter(this);

    defaults_ = new QPushButton(QStringLiteral("Voreinstellung"), this);
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    connect(buttons.ok, &QPushButton::clicked, this, &TFZahlungskonten::accept);
    // The list and the fields are reloaded only when applyDefaults succeeds, so a refusal keeps
    // the typed text.
    connect(defaults_, &QPushButton::clicked, this, [this] {
        if (payments_.applyDefaults()) {
            model_->refresh();
            showFields();
        }
    });
    binder_ = new ui::FieldBinder(this, app.ui);
    binder_->bind(names);
    binder_->setCancelButton(buttons.cancel);
    // All four fields get the same check, payments_.checkField on the field's value as text.
    for (const QString& n : names)
        binder_->setCheck(n, [this](QVariant& v) { return payments_.checkField(v.toString()); });

    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(defaults_);
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(view_, 1);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons.layout);
    showFields();
}

// The chosen accounts, and proposals for those never chosen.
void TFZahlungskonten::showFields() {
    // Overwrites whatever is typed in all four fields.
    const std::array<QString, 4> shown = payments_.proposedFields();
    for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->setText(shown[i]);
}

int TFZahlungskonten::exec() {
    // The outdated-invoices dialog runs modally before this one. Its result is ignored, so this
    // dialog opens either way.
    if (payments_.needsOutdatedInvoices()) {
        TFVeralteteRechnungen outdated(app_, payments_.calendarYear(), this);
        outdated.exec();
    }
    fields_[0]->setFocus();
    return QDialog::exec();
}

bool TFZahlungskonten::eventFilter(QObject* watched, QEvent* event) {
    // Entering "Bank 1" takes the account selected in the list.
    if (watched == fields_[0] && event->type() == QEvent::FocusIn) {
        // The row is -1 when no account is current, and the field then keeps its text. Otherwise
        // every focus-in replaces the typed text with the current account's number.
        const int row = view_->currentIndex().row();
        if (row >= 0) fields_[0]->setText(model_->rowAt(row).text(QStringLiteral("KNr")));
    }
    return QDialog::eventFilter(watched, event);
}

void TFZahlungskonten::accept() {
    // The texts are copied into payments_ before save, so payments_ holds them even when save
    // fails and the dialog stays open.
    for (size_t i = 0; i < fields_.size(); ++i) payments_.fields()[i] = fields_[i]->text();
    if (payments_.save()) QDialog::accept();
}

}  // namespace plvx::bookkeeping
