/*
 * Builds the foot rows of dialogs. footButtons lays out the leading widgets, a stretch, then OK
 * and the closing button, each made by makeButton so focus never makes it the default button.
 * addButtonRow adds the default button and the reject connection on top of that. laterButton makes
 * a disabled button with a tooltip, and runDialog lets a test replace exec().
 */
#include "widgets/button_row.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace plvx::ui {

ButtonRow footButtons(QWidget* parent, const QList<QWidget*>& leading, const QString& okText,
                      const QString& cancelText) {
    auto* layout = new QHBoxLayout;
    for (QWidget* w : leading) layout->addWidget(w);
    QPushButton* ok = makeButton(parent, okText, QStringLiteral("BitBtnOK"));
    QString closeName = cancelText;
    // The closing button's object name is "BitBtn" plus its caption with only the spaces removed,
    // e.g. "Abbrechen" gives "BitBtnAbbrechen".
    closeName.remove(u' ');
    QPushButton* cancel = makeButton(parent, cancelText, QStringLiteral("BitBtn") + closeName);
    // The stretch pushes OK and the closing button to the right edge, after any leading widgets.
    layout->addStretch(1);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    return {layout, ok, cancel};
}

ButtonRow addButtonRow(QDialog* dialog, const QString& okText, const QString& cancelText,
                       const QList<QWidget*>& leading) {
    ButtonRow row = footButtons(dialog, leading, okText, cancelText);
    row.ok->setDefault(true);
    QObject::connect(row.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

QPushButton* makeButton(QWidget* parent, const QString& caption, const QString& objectName) {
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    // An empty objectName leaves the button's object name as Qt set it.
    if (!objectName.isEmpty()) b->setObjectName(objectName);
    return b;
}

QPushButton* laterButton(QWidget* parent, const QString& caption, const QString& why) {
    QPushButton* b = makeButton(parent, caption);
    b->setEnabled(false);
    b->setToolTip(why);
    return b;
}

// An empty std::function falls back to exec(), so a caller that passes no runner gets the modal
// loop.
int runDialog(const DialogRunner& runner, QDialog& dialog) { return runner ? runner(dialog) : dialog.exec(); }

}  // namespace plvx::ui
