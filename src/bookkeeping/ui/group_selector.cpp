/*
 * Offers a choice between balance and result accounts, the closing items of that kind, and for the
 * current item the account groups from the chart: those for a new account or those for adding.
 * Choosing a kind refills the items, choosing an item refills the groups, and each group refill
 * emits groupChanged. Typing a number jumps to the item the chart returns for it. The groups
 * listed are kept in `shown_`, so currentGroup maps a list row back to its group.
 */
#include "bookkeeping/ui/group_selector.h"

#include "widgets/name_columns.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpressionValidator>


namespace plvx::bookkeeping {

GroupSelector::GroupSelector(ChartOfAccounts& chart, bool forNew, QWidget* parent)
    : QWidget(parent), chart_(chart), forNew_(forNew) {
    bilanz_ = new QRadioButton(QStringLiteral("Bilanzkonten"), this);
    erfolg_ = new QRadioButton(QStringLiteral("Erfolgskonten"), this);
    bilanz_->setChecked(true);
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(bilanz_);
    kinds->addButton(erfolg_);
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("edPosten"));
    number_->setMaxLength(4);
    // The validator accepts zero to four digits, so an empty field is allowed.
    number_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), number_));
    items_ = new QListWidget(this);
    items_->setObjectName(QStringLiteral("lbPosten"));
    groups_ = new QListWidget(this);
    groups_->setObjectName(QStringLiteral("lbKontengruppen"));

    auto* top = new QHBoxLayout;
    top->addWidget(bilanz_);
    top->addWidget(erfolg_);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Nummer"), this));
    top->addWidget(number_);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addWidget(items_, 1, 0);
    grid->addWidget(groups_, 1, 1);

    connect(kinds, &QButtonGroup::buttonClicked, this, [this] { fillItems(); });
    connect(items_, &QListWidget::currentRowChanged, this, [this] { fillGroups(); });
    connect(groups_, &QListWidget::currentRowChanged, this, [this] { Q_EMIT groupChanged(); });
    connect(number_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Clearing the field keeps the current item; otherwise the text holds digits only, so
        // toInt reads it.
        if (text.isEmpty()) return;
        const int item = chart_.itemAtOrBelow(bilanz_->isChecked(), text.toInt());
        // Setting the row fires currentRowChanged, which refills the groups. When no item carries
        // the returned number, the selection stays as it was.
        for (int i = 0; i < items_->count(); ++i)
            if (items_->item(i)->data(Qt::UserRole).toInt() == item) items_->setCurrentRow(i);
    });
    fillItems();
}

void GroupSelector::fillItems() {
    // The blocker keeps clear() and setCurrentRow from calling fillGroups step by step. That is
    // why fillGroups is called once, explicitly, at the end.
    const QSignalBlocker block(items_);
    items_->clear();
    for (const ClosingItem& i : chart_.closingItems(bilanz_->isChecked())) {
        auto* row = new QListWidgetItem(QStringLiteral("%1 %2").arg(i.number).arg(i.Bezeichnung), items_);
        row->setData(Qt::UserRole, i.number);
    }
    items_->setCurrentRow(items_->count() > 0 ? 0 : -1);
    // The names are long ("Forderungen und sonstige Vermögensgegenstände"): read whole.
    ui::fitListToContents(items_);
    fillGroups();
}

void GroupSelector::fillGroups() {
    // Signals are blocked here as well, so groupChanged is emitted explicitly once at the end,
    // even when no group is shown.
    const QSignalBlocker block(groups_);
    groups_->clear();
    const QListWidgetItem* item = items_->currentItem();
    shown_ = !item ? std::vector<AccountGroup>{}
                   : forNew_ ? chart_.groupsForNew(item->data(Qt::UserRole).toInt())
                             : chart_.groupsForAdd(item->data(Qt::UserRole).toInt());
    for (const AccountGroup& g : shown_)
        groups_->addItem(forNew_ ? QStringLiteral("%1 - %2 %3").arg(g.Anfangskonto).arg(g.Endkonto).arg(g.Bezeichnung)
                                 : QStringLiteral("%1 %2").arg(g.Anfangskonto).arg(g.Bezeichnung));
    // Row -1 when there are no groups, so currentGroup then yields nothing.
    groups_->setCurrentRow(shown_.empty() ? -1 : 0);
    ui::fitListToContents(groups_);
    Q_EMIT groupChanged();
}

std::optional<AccountGroup> GroupSelector::currentGroup() const {
    const int row = groups_->currentRow();
    // The row must also lie inside `shown_`; with no selection the row is -1.
    if (row < 0 || row >= int(shown_.size())) return std::nullopt;
    return shown_[size_t(row)];
}

void GroupSelector::selectGroup(const AccountGroup& group) {
    const bool balance = group.Kontenart != QLatin1String("g");
    (balance ? bilanz_ : erfolg_)->setChecked(true);
    fillItems();
    for (int i = 0; i < items_->count(); ++i)
        if (items_->item(i)->data(Qt::UserRole).toInt() == group.Abschlussposten) items_->setCurrentRow(i);
    for (size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i].Kgr == group.Kgr) groups_->setCurrentRow(int(i));
}

}  // namespace plvx::bookkeeping
