#include "bookkeeping/ui/reminder_order_dialog.h"

#include "bookkeeping/reminder_file.h"
#include "widgets/button_row.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

TFBuchSteuerdateiMahnung::TFBuchSteuerdateiMahnung(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFBuchSteuerdateiMahnung"));
    setWindowTitle(QStringLiteral("Steuerdatei Mahnungen"));
    auto* box = new QGroupBox(QStringLiteral("Sortieren nach"), this);
    auto* boxLayout = new QVBoxLayout(box);
    orders_ = new QButtonGroup(this);
    for (const ReminderOrderChoice& c : reminderOrders()) {
        auto* radio = new QRadioButton(QString::fromUtf8(c.caption), box);
        orders_->addButton(radio, int(c.order));
        boxLayout->addWidget(radio);
    }
    orders_->buttons().first()->setChecked(true);
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons.layout);
}

InvoiceOrder TFBuchSteuerdateiMahnung::order() const { return InvoiceOrder(orders_->checkedId()); }

}  // namespace plvx::bookkeeping
