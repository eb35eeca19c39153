/*
 * Offers one radio button per entry of reminderOrders(), with the first entry preselected, and
 * maps the checked button back to that entry's InvoiceOrder.
 */
#include "bookkeeping/ui/reminder_order_dialog.h"

#include "bookkeeping/reminder_file.h"
#include "widgets/button_row.h"
#include "widgets/radio_group.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

TFBuchSteuerdateiMahnung::TFBuchSteuerdateiMahnung(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFBuchSteuerdateiMahnung"));
    setWindowTitle(QStringLiteral("Steuerdatei Mahnungen"));
    QStringList captions;
    for (const ReminderOrderChoice& c : reminderOrders()) captions << QString::fromUtf8(c.caption);
    orders_ = new QButtonGroup(this);
    QGroupBox* box = ui::radioGroup(this, QStringLiteral("Sortieren nach"), captions, orders_, 0);
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons.layout);
}

InvoiceOrder TFBuchSteuerdateiMahnung::order() const {
    // A checkedId of -1 (none checked) falls back to entry 0. The id is used directly as the index
    // into reminderOrders(), so the ids of the radio group have to follow the list order; at()
    // throws std::out_of_range beyond it.
    const int i = orders_->checkedId();
    return reminderOrders().at(size_t(i < 0 ? 0 : i)).order;
}

}  // namespace plvx::bookkeeping
