/*
 * Lets the user pick the closing method of a year, Bilanz ("b") or EAÜ ("e"), on top of the object
 * held in control_. Selecting a year loads its method, and showMethod mirrors it in the radio
 * buttons and in the tax-account list. Each radio click stores the method in control_ and emits
 * closingCaptionsChanged at once. accept closes only after control_.confirm() succeeds. reject
 * re-emits the captions of the stored method when the shown one differs, so listeners return to
 * the saved state.
 */
#include "bookkeeping/ui/closing_control_dialog.h"

#include "bookkeeping/grid_queries.h"
#include "widgets/button_row.h"
#include "widgets/query_model.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

TFAbschlussSteuerung::TFAbschlussSteuerung(AppContext& app, QWidget* parent) : QDialog(parent), control_(app) {
    setObjectName(QStringLiteral("TFAbschlussSteuerung"));
    setWindowTitle(QStringLiteral("Abschlußsteuerung"));

    year_ = new QComboBox(this);
    year_->setObjectName(QStringLiteral("cbJahr"));
    // Items are added before selectYear is connected, so filling the list triggers no selection;
    // the constructor calls selectYear(0) itself at the end.
    for (int y : control_.years()) year_->addItem(QString::number(y), y);

    auto* methods = new QGroupBox(QStringLiteral("Abschlußverfahren"), this);
    bilanz_ = new QRadioButton(QStringLiteral("Bilanz"), methods);
    bilanz_->setObjectName(QStringLiteral("rbBilanz"));
    eau_ = new QRadioButton(QStringLiteral("Einnahmen-Ausgaben-Überschußrechnung (EAÜ)"), methods);
    eau_->setObjectName(QStringLiteral("rbEAU"));
    // The button group keeps the two radio buttons mutually exclusive and reports which one was
    // clicked.
    auto* group = new QButtonGroup(this);
    group->addButton(bilanz_);
    group->addButton(eau_);
    auto* methodLayout = new QVBoxLayout(methods);
    methodLayout->addWidget(bilanz_);
    methodLayout->addWidget(eau_);

    model_ = new ui::QueryModel(app.db,
                                taxAccountsQuery(),
                                {QStringLiteral("b")},
                                {{QStringLiteral("Bezeichnung"), QStringLiteral("Steuerkonto")},
                                 {QStringLiteral("Konto"), QStringLiteral("Konto"), ui::Column::Kind::Integer}},
                                this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("DBGridSteuerkonten"));
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tax-account list is for display only: it cannot be edited or selected.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->horizontalHeader()->setStretchLastSection(true);

    const ui::ButtonRow buttons = ui::addButtonRow(this);
    ok_ = buttons.ok;
    // OK goes to this class's accept override, so the method is confirmed before the dialog
    // closes.
    connect(ok_, &QPushButton::clicked, this, &TFAbschlussSteuerung::accept);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Jahr"), year_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(methods);
    layout->addWidget(view_);
    layout->addLayout(buttons.layout);

    connect(year_, &QComboBox::currentIndexChanged, this, &TFAbschlussSteuerung::selectYear);
    connect(group, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        // Any click other than on the EAÜ button stores "b". The captions are emitted right away,
        // before the choice is confirmed; reject relies on this to undo them.
        control_.setMethod(b == eau_ ? QStringLiteral("e") : QStringLiteral("b"));
        showMethod();
        Q_EMIT closingCaptionsChanged(closingCommandCaptions(control_.method()));
    });
    selectYear(0);
}

void TFAbschlussSteuerung::selectYear(int index) {
    // -1 arrives when the combo has no current item and is ignored.
    if (index < 0) return;
    control_.selectYear(year_->itemData(index).toInt());
    showMethod();
}

void TFAbschlussSteuerung::showMethod() {
    // Any method other than "e" checks Bilanz. In display-only mode both buttons are disabled, but
    // they still show the method.
    const bool e = control_.method() == QLatin1String("e");
    bilanz_->setChecked(!e);
    eau_->setChecked(e);
    bilanz_->setEnabled(!control_.displayOnly());
    eau_->setEnabled(!control_.displayOnly());
    model_->setParams({control_.method()});
}

void TFAbschlussSteuerung::accept() {
    // When confirm() fails, the dialog stays open and nothing is emitted.
    if (control_.confirm()) {
        Q_EMIT closingCaptionsChanged(closingCommandCaptions(control_.method()));
        QDialog::accept();
    }
}

}  // namespace plvx::bookkeeping

namespace plvx::bookkeeping {

void TFAbschlussSteuerung::reject() {
    // Only when a click changed the shown method are the stored method's captions sent, undoing
    // what the click handler emitted.
    if (control_.method() != control_.storedMethod())
        Q_EMIT closingCaptionsChanged(closingCommandCaptions(control_.storedMethod()));
    QDialog::reject();
}

}  // namespace plvx::bookkeeping
