/*
 * Lists the colony numbers from the database in a combo box with the first one preselected; choose
 * runs the dialog modally and yields the number only when it was accepted with a colony chosen.
 */
#include "lists/ui/list_standard_colony_dialog.h"

#include "widgets/button_row.h"
#include "lists/standard_list.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::lists::ui {

TFListStandardKolAus::TFListStandardKolAus(storage::Database& db, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Standarddruck Datenauswahl"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Kolonie"), this));
    box_ = new QComboBox(this);
    box_->setObjectName(QStringLiteral("KolonieNr"));
    for (int n : colonyNumbers(db)) box_->addItem(QString::number(n), n);
    // With no colonies the index stays -1, which chosen turns into nothing.
    if (box_->count() > 0) box_->setCurrentIndex(0);
    layout->addWidget(box_);
    const plvx::ui::ButtonRow buttons = plvx::ui::addButtonRow(this);
    layout->addLayout(buttons.layout);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
}

std::optional<int> TFListStandardKolAus::chosen() const {
    if (box_->currentIndex() < 0) return std::nullopt;
    // The number is read from the item data stored beside each entry, not from the shown text.
    return box_->currentData().toInt();
}

std::optional<int> TFListStandardKolAus::choose(storage::Database& db, QWidget* parent) {
    TFListStandardKolAus dialog(db, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.chosen();
}

}  // namespace plvx::lists::ui
