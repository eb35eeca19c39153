/*
 * Builds the hub window of the billing year: a searchable read-only grid of persons on the left,
 * the selected person's invoice of the year in the middle, and groups of buttons on the right.
 * Every button is first made by addGroup as a disabled "later" placeholder, and button() finds it
 * again by an object name built from its group and caption. The constructor and the set... methods
 * then enable and connect the buttons that this window or its host can serve. Each dialog or run
 * returns through runAndRefresh or refreshAll, which reload the person list, select the same PNr
 * again and redraw the invoice labels. The three payment panels in the third column start hidden,
 * and the "Zahlungsverkehr" buttons toggle them.
 */
#include "billing/ui/invoice_window.h"

#include "billing/ui/invoice_print_dialog.h"

#include "billing/grid_queries.h"
#include "widgets/kit.h"
#include "billing/billing_year.h"
#include "billing/invoice_queries.h"
#include "billing/invoice_run.h"
#include "billing/invoice_takeback.h"
#include "billing/ui/assignment_window.h"
#include "billing/ui/contribution_dialogs.h"
#include "billing/ui/individual_dialog.h"
#include "billing/ui/invoice_print_dialog.h"
#include "billing/ui/invoice_text_dialog.h"
#include "billing/ui/transfer_forms_dialog.h"
#include "billing/ui/item_dialogs.h"
#include "billing/ui/lease_dialog.h"
#include "billing/ui/work_dialogs.h"
#include "common/interaction.h"
#include "common/money.h"
#include "reports/ui/protocol_preview.h"
#include "reports/ui/report_preview.h"
#include "storage/run_protocol.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

namespace {

// Tooltip of every button that is not wired yet; each wiring step below clears it again.
const QString kLater = QStringLiteral("Kommt mit der Erstellung, dem Druck und dem Zahlungsverkehr der Jahresrechnungen.");

// Example: group "Rechnungsdaten" with caption "Vers. zuordnen" gives
// "but_Rechnungsdaten_Vers.zuordnen". Because spaces are dropped, two captions in one group that
// differ only by spaces would get the same name, and findChild would return just one of them.
QString buttonName(const QString& group, const QString& caption) {
    QString name = QStringLiteral("but_") + group + u'_' + caption;
    name.remove(u' ');
    return name;
}

}  // namespace

TFAbJahresErstellung::TFAbJahresErstellung(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFAbJahresErstellung"));
    setWindowTitle(QStringLiteral("Jahresrechnung Erstellung"));

    // The person query takes no parameters; only Name and Vorname are mapped to visible columns.
    model_ = new ui::QueryModel(app.db,
                                invoicePersonsQuery(),
                                {},
                                {{QStringLiteral("Name"), QStringLiteral("Name")},
                                 {QStringLiteral("Vorname"), QStringLiteral("Vorname")}},
                                this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridPerson"));
    view_->setMinimumWidth(260);  // name and first name side by side without scrolling
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("EditName"));
    ui::connectIncrementalSearch(search_, view_, model_, QStringLiteral("Name"));
    // Each change of the current row redraws the invoice labels for the new person.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFAbJahresErstellung::showInvoice);

    // The year is read once here; refreshAll reads it again after runs and commands.
    year_ = new QLabel(QString::number(billingYear(app.db)), this);
    year_->setObjectName(QStringLiteral("LabelJahr"));
    auto* invoice = new QGroupBox(QStringLiteral("Jahresrechnung"), this);
    invoice->setObjectName(QStringLiteral("PanelRechnung"));
    auto* form = new QFormLayout(invoice);
    // Each invoice value is an empty label that invoiceField finds again by its object name; an
    // empty caption leaves that form row without a label.
    auto field = [&](const QString& name, const QString& caption) {
        auto* l = new QLabel(invoice);
        l->setObjectName(name);
        form->addRow(caption, l);
    };
    field(QStringLiteral("Bezeichnung"), QString());
    field(QStringLiteral("Rechnungsdatum"), QStringLiteral("vom"));
    field(QStringLiteral("Rechnungsbetrag"), QStringLiteral("Rechnungsbetrag"));
    field(QStringLiteral("Status"), QString());

    // Column 0 holds "Rechnungsdaten" spanning three rows. Column 1 stacks "Rechnungsposten",
    // "Zahlungsverkehr" and "Jahresrechnung". Column 2 holds the three payment panels toggled
    // further down.
    auto* groups = new QGridLayout;
    groups->addWidget(addGroup(QStringLiteral("Rechnungsdaten"),
                               {"Mitglieder", "Beiträge", "Pacht", "Versicherung", "Umlagen", "Rechnungstext",
                                "Individual", "Vers. zuordnen", "Uml. Zuordnen", "Gem. Arbeit"}),
                      0, 0, 3, 1);
    groups->addWidget(addGroup(QStringLiteral("Rechnungsposten"), {"Anzeigen"}), 0, 1);
    groups->addWidget(addGroup(QStringLiteral("Zahlungsverkehr"), {"Zahlungdaten", "Lastschrift", "Gutschrift",
                                                                   "Bankverbindung", "LS- Mandate", "Überweisung"}),
                      1, 1);
    groups->addWidget(addGroup(QStringLiteral("Jahresrechnung"),
                               {"Erstellen Buchen", "Zurücknehmen", "Rg Abschliessen", "Drucken", "Exit"}),
                      2, 1);
    QGroupBox* payData = addGroup(QStringLiteral("Zhl-Daten"), {"Lastschift", "Gutschrift", "Üw-Träger", "Barzahlung"});
    payData->setToolTip(QStringLiteral("Zahlungsdaten: Listen der Zahler nach Zahlungsart"));
    QGroupBox* debit = addGroup(QStringLiteral("Lastschrift"), {"Erstellen", "Kopieren", "Zurück", "Sätze Anz", "Info"});
    QGroupBox* credit = addGroup(QStringLiteral("Gutschrift"), {"Erstellen", "Kopieren", "Zurück", "Sätze Anz", "Info"});
    groups->addWidget(payData, 0, 2);
    groups->addWidget(debit, 1, 2);
    groups->addWidget(credit, 2, 2);
    // The panels keep their place while hidden: showing one does not make the window grow.
    for (QGroupBox* g : {payData, debit, credit}) {
        QSizePolicy keep = g->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        g->setSizePolicy(keep);
        g->hide();
    }

    // What this window opens today; the runs of the later work stay visible and disabled.
    const QString data = QStringLiteral("Rechnungsdaten");
    // Turns a placeholder into a live button: it is enabled, its "later" tooltip is cleared, and
    // it is connected to the given callable.
    auto wire = [&](const QString& caption, auto slot) {
        QPushButton* b = button(data, caption);
        b->setEnabled(true);
        b->setToolTip(QString());
        connect(b, &QPushButton::clicked, this, slot);
    };
    wire(QStringLiteral("Beiträge"), [this] { open<TFAbStammBeitrag>(); });
    wire(QStringLiteral("Pacht"), [this] { open<TFAbStammPacht>(); });
    wire(QStringLiteral("Versicherung"), [this] { open<TFAbStammVersicherung>(); });
    wire(QStringLiteral("Umlagen"), [this] { open<TFAbStammUmlage>(); });
    wire(QStringLiteral("Rechnungstext"), [this] { open<TFAbStammRechnungstext>(); });
    wire(QStringLiteral("Individual"), [this] { open<TFAbStammIndividual>(); });
    wire(QStringLiteral("Vers. zuordnen"), [this] { open<TFAbJahresVersicherung>(); });
    wire(QStringLiteral("Uml. Zuordnen"), [this] { open<TFAbJahresUmlage>(); });
    wire(QStringLiteral("Gem. Arbeit"), [this] { open<TFAbJahresArbeit>(); });
    const QString pay = QStringLiteral("Zahlungsverkehr");
    // Each button toggles its panel. If setBankCommands later claims one of these buttons, its
    // disconnect also drops this toggle, because the toggle's context object is this window.
    const std::pair<const char*, QGroupBox*> toggles[] = {{"Zahlungdaten", payData}, {"Lastschrift", debit}, {"Gutschrift", credit}};
    for (const auto& [caption, box] : toggles) {
        QPushButton* b = button(pay, QString::fromUtf8(caption));
        b->setEnabled(true);
        b->setToolTip(QString());
        connect(b, &QPushButton::clicked, this, [box = box] { box->setVisible(!box->isVisible()); });
    }
    const QString runs = QStringLiteral("Jahresrechnung");
    auto wireRun = [&](const QString& group, const QString& caption, void (TFAbJahresErstellung::*slot)()) {
        QPushButton* b = button(group, caption);
        b->setEnabled(true);
        b->setToolTip(QString());
        connect(b, &QPushButton::clicked, this, slot);
    };
    wireRun(runs, QStringLiteral("Erstellen Buchen"), &TFAbJahresErstellung::createInvoices);
    wireRun(runs, QStringLiteral("Zurücknehmen"), &TFAbJahresErstellung::takeBackInvoices);
    wireRun(QStringLiteral("Rechnungsposten"), QStringLiteral("Anzeigen"), &TFAbJahresErstellung::showItems);
    QPushButton* print = button(runs, QStringLiteral("Drucken"));
    print->setEnabled(true);
    print->setToolTip(QString());
    connect(print, &QPushButton::clicked, this, [this] { open<TFAbJahresDruck>(); });
    QPushButton* transfer = button(pay, QStringLiteral("Überweisung"));
    transfer->setEnabled(true);
    transfer->setToolTip(QString());
    connect(transfer, &QPushButton::clicked, this, [this] { open<TFAbJahresBankDruck>(); });
    // These are default viewers. setProtocolViewer replaces the protocol viewer, and showPreview
    // is a public member that a host can overwrite.
    showProtocol_ = [this] { reports::ui::previewProtocol(this, app_); };
    showPreview = [this](const reports::ReportRequest& r) { reports::ui::previewReport(this, app_, r); };

    QPushButton* exit = button(QStringLiteral("Jahresrechnung"), QStringLiteral("Exit"));
    exit->setEnabled(true);
    exit->setToolTip(QString());
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    auto* left = new QVBoxLayout;
    left->addWidget(search_);
    left->addWidget(view_, 1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(year_);
    middle->addWidget(invoice);
    middle->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(middle, 2);
    layout->addLayout(groups, 3);

    // showInvoice is called explicitly as well, so the labels are filled or cleared even when the
    // selection signal does not fire, for example with an empty person list.
    ui::selectRow(view_, 0);
    showInvoice();
}

// Every group box is named "Group" plus its caption so that group() can find it. Every button
// starts disabled through laterButton, with kLater as its tooltip.
QGroupBox* TFAbJahresErstellung::addGroup(const QString& caption, const QStringList& buttons) {
    auto* g = new QGroupBox(caption, this);
    g->setObjectName(QStringLiteral("Group") + caption);
    auto* l = new QVBoxLayout(g);
    for (const QString& b : buttons) {
        QPushButton* p = ui::laterButton(g, b, kLater);
        p->setObjectName(buttonName(caption, b));
        l->addWidget(p);
    }
    return g;
}

QGroupBox* TFAbJahresErstellung::group(const QString& caption) const {
    return findChild<QGroupBox*>(QStringLiteral("Group") + caption);
}

QPushButton* TFAbJahresErstellung::button(const QString& group, const QString& caption) const {
    return findChild<QPushButton*>(buttonName(group, caption));
}

QLabel* TFAbJahresErstellung::invoiceField(const QString& name) const { return findChild<QLabel*>(name); }

int TFAbJahresErstellung::currentPerson() const { return ui::currentKeyInt(view_, *model_, QStringLiteral("PNr")); }

void TFAbJahresErstellung::selectPerson(int pnr) { ui::selectKey(view_, *model_, QStringLiteral("PNr"), pnr); }

// If the person has no invoice for the year, all four labels are cleared. The amount is formatted
// in the currency unit of that year. For the status, "Gedruckt" wins over "sollgestellt", and a
// row with neither flag shows an empty status.
void TFAbJahresErstellung::showInvoice() {
    const int year = billingYear(app_.db);
    const auto r = yearInvoiceOf(app_.db, currentPerson(), year);
    invoiceField(QStringLiteral("Bezeichnung"))->setText(r ? r->text("Bezeichnung") : QString());
    invoiceField(QStringLiteral("Rechnungsdatum"))->setText(r ? r->text("Rechnungsdatum") : QString());
    invoiceField(QStringLiteral("Rechnungsbetrag"))
        ->setText(r ? r->money("Rechnungsbetrag").toGerman(currencyUnit(year)) : QString());
    QString status;
    if (r && r->boolean("Gedruckt")) status = QStringLiteral("Gedruckt");
    else if (r && r->boolean("Sollstellung")) status = QStringLiteral("sollgestellt");
    invoiceField(QStringLiteral("Status"))->setText(status);
}

// The PNr is taken before the model reloads, so the same person stays selected even if rows moved.
// Unlike runAndRefresh, this also reads the billing year again for the label.
void TFAbJahresErstellung::refreshAll() {
    const int pnr = currentPerson();
    year_->setText(QString::number(billingYear(app_.db)));
    model_->refresh();
    selectPerson(pnr);
    showInvoice();
}

// The window is disabled while the run works, so no second run can be started from it in the
// meantime. The protocol opens only when a result came back and asks for it.
void TFAbJahresErstellung::createInvoices() {
    setEnabled(false);
    const auto result = runInvoiceCreation(app_);
    setEnabled(true);
    refreshAll();
    if (result && result->showProtocol && showProtocol_) showProtocol_();
}

// The list is refreshed whether or not the take-back succeeded.
void TFAbJahresErstellung::takeBackInvoices() {
    const bool done = takeBackInvoiceRun(app_);
    // A take-back that failed on single invoices lists them in the run protocol.
    if (!done && showProtocol_ && storage::RunProtocol(app_.db).lines().filter(QStringLiteral("Fehler:")).size() > 0)
        showProtocol_();
    refreshAll();
}

// If the missing items cannot be created, no report is shown.
void TFAbJahresErstellung::showItems() {
    if (!createMissingItems(app_)) return;
    showPreview(invoiceItemsReport(app_.db, billingYear(app_.db)));
}

// The command runs with the window's dialog runner. The list and labels are refreshed before the
// closing message appears.
void TFAbJahresErstellung::closeYear() {
    closeCommand_(app_, this, run_);
    refreshAll();
    app_.ui.information(QStringLiteral(">Ende"));
}

// Disconnecting first keeps repeated calls from stacking connections. An empty command leaves the
// button disabled and unconnected.
void TFAbJahresErstellung::setClosingCommand(ClosingCommand close) {
    closeCommand_ = std::move(close);
    QPushButton* b = button(QStringLiteral("Jahresrechnung"), QStringLiteral("Rg Abschliessen"));
    b->setEnabled(bool(closeCommand_));
    b->setToolTip(QString());
    disconnect(b, &QPushButton::clicked, this, nullptr);
    if (closeCommand_) connect(b, &QPushButton::clicked, this, &TFAbJahresErstellung::closeYear);
}

// The button is connected even when the factory is empty; it stays disabled in that case. A
// factory that returns no dialog makes the click do nothing.
void TFAbJahresErstellung::setMemberDialog(DialogFactory make) {
    makeMemberDialog_ = std::move(make);
    QPushButton* b = button(QStringLiteral("Rechnungsdaten"), QStringLiteral("Mitglieder"));
    b->setEnabled(bool(makeMemberDialog_));
    b->setToolTip(QString());
    disconnect(b, &QPushButton::clicked, this, nullptr);
    connect(b, &QPushButton::clicked, this, [this] {
        if (const std::unique_ptr<QDialog> dialog = makeMemberDialog_(app_, this)) runAndRefresh(*dialog);
    });
}

// Goes through the buttons of the four payment groups, all of which the constructor created. Only
// the buttons that serves accepts, by group caption and button text, are enabled and rewired; the
// others keep their placeholder state. Each click runs the command, hides the panel it came from
// unless that is "Zahlungsverkehr" itself, and then refreshes.
void TFAbJahresErstellung::setBankCommands(BankCommand run,
                                           const std::function<bool(const QString&, const QString&)>& serves) {
    bankCommand_ = std::move(run);
    for (const char* g : {"Zahlungsverkehr", "Zhl-Daten", "Lastschrift", "Gutschrift"}) {
        const QString groupCaption = QString::fromUtf8(g);
        for (QPushButton* b : group(groupCaption)->findChildren<QPushButton*>()) {
            const QString caption = b->text();
            if (!serves(groupCaption, caption)) continue;
            b->setEnabled(true);
            b->setToolTip(QString());
            disconnect(b, &QPushButton::clicked, this, nullptr);
            connect(b, &QPushButton::clicked, this, [this, groupCaption, caption] {
                if (bankCommand_) bankCommand_(groupCaption, caption);
                // A group opened by "Zahlungsverkehr" closes once one of its buttons has run.
                if (groupCaption != QLatin1String("Zahlungsverkehr")) group(groupCaption)->hide();
                refreshAll();
            });
        }
    }
}

// The dialog lives on the stack with (app, this) as its arguments, so it exists only while
// runAndRefresh runs it.
template <typename Dialog>
void TFAbJahresErstellung::open() {
    Dialog dialog(app_, this);
    runAndRefresh(dialog);
}

// Unlike refreshAll, this leaves the year label as it is.
void TFAbJahresErstellung::runAndRefresh(QDialog& dialog) {
    ui::runDialog(run_, dialog);
    // The persons or the year's data may have changed.
    const int pnr = currentPerson();
    model_->refresh();
    selectPerson(pnr);
    showInvoice();
}

}  // namespace plvx::billing
