#include "widgets/button_row.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace plvx::ui {

ButtonRow addButtonRow(QDialog* dialog, const QString& okText, const QString& cancelText) {
    auto* layout = new QHBoxLayout;
    auto* ok = new QPushButton(okText, dialog);
    auto* cancel = new QPushButton(cancelText, dialog);
    ok->setDefault(true);
    layout->addStretch(1);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {layout, ok, cancel};
}

}  // namespace plvx::ui
