/*
 * Builds three dialogs for community work. TFAbJahresArbeit lists the members in a searchable grid
 * and shows the current member's share and credit for the billing year. Editing either field marks
 * a pending change and locks the grid, the search field and the assign button until OK posts the
 * change or Cancel reloads it. Closing asks about a pending change and then removes empty work
 * rows. "Anteile zuweisen" asks for an amount with TFAbJahresArbeitAnteil and hands it to
 * TFAbJahresArbeitViele, which picks a member group by key and assigns the share to it. Nested
 * dialogs run through run_.
 */
#include "billing/ui/work_dialogs.h"

#include "widgets/kit.h"
#include "billing/billing_year.h"
#include "billing/community_work.h"
#include "billing/invoice_texts.h"
#include "common/interaction.h"
#include "common/texts.h"
#include "storage/program_status.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

namespace {

// Key and caption of each member group; the empty key means every member. The order here is the
// order of the radio buttons, and choice() finds a button only for a key listed here.
const std::pair<const char*, const char*> kChoices[] = {
    {"", "alle "}, {"a", "aktiv"}, {"f", "fördernd"}, {"e", "Partner"}, {"-", "beitragsfrei"}};

QString choiceName(const QString& key) {
    // Example: "" gives rbAlle, "-" gives rbFrei and "a" gives rb_a.
    return key.isEmpty() ? QStringLiteral("rbAlle") : key == u"-" ? QStringLiteral("rbFrei") : QStringLiteral("rb_") + key;
}

}  // namespace

TFAbJahresArbeit::TFAbJahresArbeit(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFAbJahresArbeit"));
    // The title uses TextGemArbeit from the association's work texts, so it follows whatever word
    // is stored there.
    setWindowTitle(QStringLiteral("Jahresrechnung: ") + loadWorkTexts(app.db).TextGemArbeit);
    const QString unit = billingCurrency(app.db);

    // The query takes no parameters. Only NameVorname and Garten are shown as columns, but PNr,
    // Status and Name are also read from its rows, by showMember and selectMember.
    model_ = new ui::QueryModel(app.db, workMemberQuery(), {},
                                {{QStringLiteral("NameVorname"), QStringLiteral("Mitglied")},
                                 {QStringLiteral("Garten"), QStringLiteral("Garten")}},
                                this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridMitglied"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("EditName"));
    // Typing in the search field moves the grid along the Name column.
    ui::connectIncrementalSearch(search_, view_, model_, QStringLiteral("Name"));

    auto* detail = new QGroupBox(this);
    detail->setObjectName(QStringLiteral("PanelDetail"));
    auto* form = new QFormLayout(detail);
    anteil_ = new ui::MoneyEdit(detail);
    anteil_->setObjectName(QStringLiteral("Anteil"));
    geleistet_ = new ui::MoneyEdit(detail);
    geleistet_->setObjectName(QStringLiteral("Geleistet"));
    status_ = new QLabel(detail);
    status_->setObjectName(QStringLiteral("LabelStatus"));
    form->addRow(QStringLiteral("Anteil ") + u'(' + unit + u')', anteil_);
    form->addRow(QStringLiteral("Guthaben ") + u'(' + unit + u')', geleistet_);
    form->addRow(QStringLiteral("Status:"), status_);
    // Only textEdited, the signal for typing by the user, marks the change. Values that showMember
    // puts into the fields do not set dirty_.
    for (ui::MoneyEdit* e : {anteil_, geleistet_})
        connect(e, &QLineEdit::textEdited, this, [this] {
            dirty_ = true;
            view_->setEnabled(false);  // the change is confirmed or cancelled first
            search_->setEnabled(false);
            // assign_ is created only below; the lambda runs only on later edits, by which time
            // the pointer is set.
            assign_->setEnabled(false);
        });

    assign_ = ui::makeButton(this, QStringLiteral("Anteile zuweisen"), QStringLiteral("butAnteile"));
    const ui::ButtonRow buttons = ui::footButtons(this, {assign_});
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("BitBtnExit"));
    buttons.layout->addWidget(exit);
    connect(assign_, &QPushButton::clicked, this, &TFAbJahresArbeit::assignShares);
    connect(ok_, &QPushButton::clicked, this, [this] { post(); });
    connect(cancel_, &QPushButton::clicked, this, &TFAbJahresArbeit::cancelChange);
    // Exit goes through the reject() override, so a pending change is asked about there as well.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showMember(current.row()); });

    auto* left = new QVBoxLayout;
    left->addWidget(search_);
    left->addWidget(view_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(detail);
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 2);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons.layout);

    displayMode_ = billingDisplayMode(app.db);
    // Making row 0 current emits currentRowChanged, which fills the detail. With no rows nothing
    // is emitted, so the next line clears the detail itself.
    ui::selectRow(view_, 0);
    if (model_->rowCount() == 0) showMember(-1);
    // showMember keeps assign_ disabled in display mode as well, since it sets it from
    // displayMode_.
    ui::openInDisplayMode(app.ui, displayMode_, {anteil_, geleistet_, assign_});
}

// Makes the row whose PNr matches current; the row-change signal then shows that member.
void TFAbJahresArbeit::selectMember(int pnr) { ui::selectKey(view_, *model_, QStringLiteral("PNr"), pnr); }

void TFAbJahresArbeit::showMember(int row) {
    // pnr_ 0 stands for no member. A row outside the model gives 0, and both money fields are then
    // left empty.
    pnr_ = row >= 0 && row < model_->rowCount() ? model_->rowAt(row).toInt(QStringLiteral("PNr")) : 0;
    // Loads the work record of the current billing year; no record gives nullopt, and the fields
    // are shown empty.
    const auto w = pnr_ ? workOf(app_.db, pnr_, billingYear(app_.db)) : std::nullopt;
    anteil_->setMoney(w ? std::optional<Money>(w->Anteil) : std::nullopt);
    geleistet_->setMoney(w ? std::optional<Money>(w->Geleistet) : std::nullopt);
    status_->setText(row >= 0 ? model_->rowAt(row).text(QStringLiteral("Status")) : QString());
    // The name is written into the search field only while that field has no focus, so incremental
    // search does not overwrite what the user is typing.
    if (row >= 0 && !search_->hasFocus()) search_->setText(model_->rowAt(row).text(QStringLiteral("Name")));
    dirty_ = false;
    view_->setEnabled(true);
    search_->setEnabled(true);
    assign_->setEnabled(!displayMode_);
}

bool TFAbJahresArbeit::post() {
    // No pending change, or no member, counts as success, so OK and closing simply go on.
    if (!dirty_ || !pnr_) return true;
    // A field that fails its check shows its own message, and the change stays open for
    // correction.
    if (!anteil_->check(app_.ui) || !geleistet_->check(app_.ui)) return false;
    // An empty field is stored as 0.
    const WorkAmounts w{anteil_->money().value_or(Money()), geleistet_->money().value_or(Money())};
    // A failed save discards the edits by reloading the member from the database.
    if (!saveWork(app_, pnr_, w)) {
        cancelChange();
        return false;
    }
    // Reloading shows the stored values, clears dirty_ and unlocks the grid.
    showMember(ui::currentRow(view_));
    return true;
}

void TFAbJahresArbeit::cancelChange() { showMember(ui::currentRow(view_)); }

void TFAbJahresArbeit::assignShares() {
    TFAbJahresArbeitAnteil share(app_, this);
    // Cancelling the amount question stops here. The result of the assignment dialog is ignored,
    // and the member is reloaded either way, since shares may have been written.
    if (ui::runDialog(run_, share) != QDialog::Accepted) return;
    TFAbJahresArbeitViele many(app_, share.amount(), this);
    ui::runDialog(run_, many);
    showMember(ui::currentRow(view_));
}

void TFAbJahresArbeit::reject() {
    // post and cancelChange are the two ways to settle a pending change; a false result keeps the
    // window open.
    if (!ui::mayCloseWithChanges(app_.ui, dirty_, [this] { return post(); }, [this] { cancelChange(); })) return;
    // Empty work rows are removed each time the window closes through reject().
    removeEmptyWorkRows(app_);
    QDialog::reject();
}

TFAbJahresArbeitAnteil::TFAbJahresArbeitAnteil(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFAbJahresArbeitAnteil"));
    setWindowTitle(QStringLiteral("Anteil "));
    amount_ = new ui::MoneyEdit(this);
    amount_->setObjectName(QStringLiteral("Betrag"));
    // The amount starts at zero rather than empty.
    amount_->setMoney(Money());
    auto row = ui::addButtonRow(this);
    connect(row.ok, &QPushButton::clicked, this, [this] {
        if (amount_->check(app_.ui)) accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(amount_);
    layout->addLayout(row.layout);
}

// An empty field counts as 0.
Money TFAbJahresArbeitAnteil::amount() const { return amount_->money().value_or(Money()); }

TFAbJahresArbeitViele::TFAbJahresArbeitViele(AppContext& app, Money amount, QWidget* parent)
    : QDialog(parent), app_(app), amount_(amount) {
    setObjectName(QStringLiteral("TFAbJahresArbeitViele"));
    setWindowTitle(loadWorkTexts(app.db).TextGemArbeit + QStringLiteral(" zuweisen"));
    // The amount is shown rounded to cents, with the billing currency.
    auto* shown = new QLabel(currencyText(amount.roundedToCents(), billingCurrency(app.db)), this);
    shown->setObjectName(QStringLiteral("LabelBetrag"));
    auto* box = new QGroupBox(QStringLiteral("Mitglieder"), this);
    auto* boxLayout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(this);
    for (const auto& [key, caption] : kChoices) {
        auto* b = new QRadioButton(QString::fromUtf8(caption), box);
        // Object names from choiceName let choice() find each button later.
        b->setObjectName(choiceName(QString::fromUtf8(key)));
        group->addButton(b);
        boxLayout->addWidget(b);
    }
    auto row = ui::addButtonRow(this);
    ok_ = row.ok;
    connect(ok_, &QPushButton::clicked, this, &TFAbJahresArbeitViele::confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(shown);
    layout->addWidget(box);
    layout->addLayout(row.layout);
}

QRadioButton* TFAbJahresArbeitViele::choice(const QString& key) const { return findChild<QRadioButton*>(choiceName(key)); }

void TFAbJahresArbeitViele::confirm() {
    QString key;  // nothing chosen: every member, as "alle "
    for (const auto& [k, caption] : kChoices)
        if (choice(QString::fromUtf8(k))->isChecked()) key = QString::fromUtf8(k);
    // When no member matches the chosen group, a message is shown and the dialog stays open for
    // another choice.
    if (countWorkAssignment(app_.db, key) == 0) {
        app_.ui.information(QStringLiteral("Keine Mitglieder ausgewählt!"));
        return;
    }
    // Success accepts the dialog.
    if (assignWorkShare(app_, amount_, key)) accept();
    else reject();  // the error was shown; the members done keep their share
}

}  // namespace plvx::billing
