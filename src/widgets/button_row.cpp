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

QPushButton* makeButton(QWidget* parent, const QString& caption, const QString& objectName) {
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    if (!objectName.isEmpty()) b->setObjectName(objectName);
    return b;
}

QPushButton* laterButton(QWidget* parent, const QString& caption, const QString& why) {
    QPushButton* b = makeButton(parent, caption);
    b->setEnabled(false);
    b->setToolTip(why);
    return b;
}

int runDialog(const DialogRunner& runner, QDialog& dialog) { return runner ? runner(dialog) : dialog.exec(); }

}  // namespace plvx::ui
