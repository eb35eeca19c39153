/*
 * Provides two dialogs, one editing the four contribution amounts stored per fee key and one
 * editing the names of the two extra contributions. Choosing a key in the grid loads that key's
 * amounts into the money fields. Moving to another key first saves what was typed for the old key,
 * and a refused save moves the selection back. The confirm and close flow of ChangesDialog uses
 * saveChanges and reload. The names dialog saves its four texts, and the label texts are read
 * again afterwards.
 */
#include "billing/ui/contribution_dialogs.h"

#include "billing/grid_queries.h"
#include "widgets/kit.h"
#include "billing/billing_year.h"
#include "billing/contributions.h"
#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "common/interaction.h"
#include "storage/program_status.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

namespace {

// Both the field names and the object names of the edits; their order must match the captions and
// the targets array in saveChanges.
const QStringList kAmounts = {"BeitragLand", "BeitragVerein", "Beitrag1", "Beitrag2"};

}  // namespace

TFAbStammBeitrag::TFAbStammBeitrag(AppContext& app, QWidget* parent) : ui::ChangesDialog(app.ui, parent), app_(app) {
    setObjectName(QStringLiteral("TFAbStammBeitrag"));
    setWindowTitle(QStringLiteral("Stammdaten Beiträge"));
    // Runs before the model and showNames, which read the contribution names.
    ensureContributionNames(app);

    model_ = new ui::QueryModel(app.db,
                                contributionStatusesQuery(),
                                {},
                                {{QStringLiteral("Kennzeichen"), QStringLiteral("Kz.")},
                                 {QStringLiteral("Bezeichnung"), QStringLiteral("Beitragsstatus")}},
                                this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridBeitrag"));

    auto* panel = new QGroupBox(QStringLiteral("Beiträge (") + billingCurrency(app.db) + u')', this);
    auto* form = new QFormLayout(panel);
    // The last two labels start empty; showNames fills them from the stored names right after the
    // loop.
    const QStringList captions = {"Verband", "Verein", QString(), QString()};
    for (int i = 0; i < kAmounts.size(); ++i) {
        auto* edit = new ui::MoneyEdit(panel);
        edit->setObjectName(kAmounts[i]);
        // Only user edits mark the dialog changed; setMoney in reload changes the text without
        // emitting textEdited.
        connect(edit, &QLineEdit::textEdited, this, [this] { setChanged(); });
        auto* caption = new QLabel(captions[i], panel);
        caption->setObjectName(QStringLiteral("Label") + kAmounts[i]);
        form->addRow(caption, edit);
    }
    showNames();

    auto* names = ui::makeButton(this, QStringLiteral("Bezeichnungen"), QStringLiteral("butBezeichnungen"));
    const ui::ButtonRow buttons = addConfirmRow({names});
    connect(names, &QPushButton::clicked, this, &TFAbStammBeitrag::editNames);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showKey(current.row()); });

    auto* top = new QHBoxLayout;
    top->addWidget(view_, 1);
    top->addWidget(panel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons.layout);

    ui::selectRow(view_, 0);
    QList<QWidget*> amounts;
    for (const QString& f : kAmounts) amounts << amountEdit(f);
    // Passes the four amount edits, so in display mode the amounts are shown but the dialog can
    // still move between keys.
    ui::openInDisplayMode(app.ui, billingDisplayMode(app.db), amounts);
}

ui::MoneyEdit* TFAbStammBeitrag::amountEdit(const QString& field) const { return findChild<ui::MoneyEdit*>(field); }
QLabel* TFAbStammBeitrag::label(const QString& field) const { return findChild<QLabel*>(QStringLiteral("Label") + field); }

void TFAbStammBeitrag::selectKey(const QString& key) { ui::selectKey(view_, *model_, QStringLiteral("Kennzeichen"), key); }

void TFAbStammBeitrag::showNames() {
    const ContributionNames n = loadContributionNames(app_.db);
    label(QStringLiteral("Beitrag1"))->setText(n.TextBeitrag1);
    label(QStringLiteral("Beitrag2"))->setText(n.TextBeitrag2);
}

void TFAbStammBeitrag::showKey(int row) {
    // Set while the selection is moved back after a refused save, so the row change that move
    // emits does not run this again.
    if (moving_) return;
    // Moving on posts what was typed for the key left; a refused post stays on it.
    if (hasChanges() && row != row_) {
        if (!saveChanges()) {
            moving_ = true;
            ui::selectRow(view_, row_);
            moving_ = false;
            return;
        }
        setChanged(false);
    }
    // row_ and key_ are updated only after the old key's edits were posted, so a refused save
    // still refers to the old key.
    row_ = row;
    key_ = ui::currentKey(view_, *model_, QStringLiteral("Kennzeichen")).toString();
    reload();
}

void TFAbStammBeitrag::reload() {
    // With no current key, as with an empty grid, or with no stored contribution, all four fields
    // show a zero Contribution.
    const auto c = key_.isEmpty() ? std::nullopt : contributionOf(app_.db, key_);
    const Contribution shown = c.value_or(Contribution{});
    amountEdit(QStringLiteral("BeitragLand"))->setMoney(shown.BeitragLand);
    amountEdit(QStringLiteral("BeitragVerein"))->setMoney(shown.BeitragVerein);
    amountEdit(QStringLiteral("Beitrag1"))->setMoney(shown.Beitrag1);
    amountEdit(QStringLiteral("Beitrag2"))->setMoney(shown.Beitrag2);
}

bool TFAbStammBeitrag::saveChanges() {
    auto c = contributionOf(app_.db, key_);
    // A key with no stored contribution has nothing to save, and returning true still lets the
    // selection move on.
    if (!c) return true;
    Money* targets[] = {&c->BeitragLand, &c->BeitragVerein, &c->Beitrag1, &c->Beitrag2};
    for (int i = 0; i < kAmounts.size(); ++i) {
        ui::MoneyEdit* edit = amountEdit(kAmounts[i]);
        // Validation stops at the first bad field and puts focus there, so nothing is stored until
        // all four fields pass.
        if (!edit->check(app_.ui)) {
            edit->setFocus(Qt::OtherFocusReason);
            return false;
        }
        *targets[i] = edit->money().value_or(Money());  // an empty field is 0
    }
    return saveContribution(app_, *c);
}

void TFAbStammBeitrag::editNames() {
    TFAbStammBeitragBez names(app_, this);
    // Runs modally, and the labels are read again whether the dialog was confirmed or cancelled.
    names.exec();
    showNames();
}

TFAbStammBeitragBez::TFAbStammBeitragBez(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFAbStammBeitragBez"));
    setWindowTitle(QStringLiteral("Stammdaten Beiträge Bezeichnungen"));
    const ContributionNames n = loadContributionNames(app.db);
    auto* form = new QFormLayout;
    auto add = [&](const QString& field, const QString& caption, const QString& value, int width) {
        auto* e = new QLineEdit(value, this);
        e->setObjectName(field);
        // The long names are capped at 20 characters and the short texts at 8.
        e->setMaxLength(width);
        form->addRow(caption, e);
    };
    add(QStringLiteral("TextBeitrag1"), QStringLiteral("Bezeichnung Beitrag 1"), n.TextBeitrag1, 20);
    add(QStringLiteral("KurztextBeitrag1"), QStringLiteral("Kurztext Beitrag 1"), n.KurztextBeitrag1, 8);
    add(QStringLiteral("TextBeitrag2"), QStringLiteral("Bezeichnung Beitrag 2"), n.TextBeitrag2, 20);
    add(QStringLiteral("KurztextBeitrag2"), QStringLiteral("Kurztext Beitrag 2"), n.KurztextBeitrag2, 8);
    auto row = ui::addButtonRow(this);
    connect(row.ok, &QPushButton::clicked, this, &TFAbStammBeitragBez::confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row.layout);
}

QLineEdit* TFAbStammBeitragBez::edit(const QString& field) const { return findChild<QLineEdit*>(field); }

void TFAbStammBeitragBez::confirm() {
    ContributionNames n{edit(QStringLiteral("TextBeitrag1"))->text(), edit(QStringLiteral("KurztextBeitrag1"))->text(),
                        edit(QStringLiteral("TextBeitrag2"))->text(), edit(QStringLiteral("KurztextBeitrag2"))->text()};
    // If saving fails the dialog stays open with the typed texts.
    if (saveContributionNames(app_, n)) accept();
}

}  // namespace plvx::billing
