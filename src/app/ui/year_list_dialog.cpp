/*
 * Lets the user pick one year from a list the caller supplies; when that list is empty, the
 * clock's year is used, so there is always a row to choose. "OK" or a double-click on an item
 * accepts the dialog. choice() reads the current row and reports whether it is the first one, and
 * ask() runs the dialog modally.
 */
#include "app/ui/year_list_dialog.h"

#include "widgets/button_row.h"
#include "common/clock.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::app {

TFAbfrageJahrListe::TFAbfrageJahrListe(const QString& question, QList<int> years, const Clock& clock, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TFAbfrageJahrListe"));
    setWindowTitle(QStringLiteral("Jahr"));
    // years is taken by value, so this fallback is added to a copy and the caller's list is left
    // unchanged.
    if (years.isEmpty()) years << clock.year();

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lbJahre"));
    for (int y : years) list_->addItem(QString::number(y));
    list_->setCurrentRow(0);

    const ui::ButtonRow buttons = ui::addButtonRow(this);
    buttons.ok->setObjectName(QStringLiteral("BitBtnOK"));
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    if (!question.isEmpty()) layout->addWidget(new QLabel(question, this));
    layout->addWidget(list_);
    layout->addLayout(buttons.layout);
}

TFAbfrageJahrListe::Choice TFAbfrageJahrListe::choice() const {
    // currentRow() is -1 when no row is current; qMax turns that into row 0, so the first year is
    // returned and flagged as first.
    const int row = qMax(0, list_->currentRow());
    return {list_->item(row)->text().toInt(), row == 0};
}

std::optional<TFAbfrageJahrListe::Choice> TFAbfrageJahrListe::ask(const QString& question, const QList<int>& years,
                                                                 const Clock& clock, QWidget* parent) {
    TFAbfrageJahrListe dialog(question, years, clock, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}

}  // namespace plvx::app
