#pragma once
// The row of two buttons at the foot of a dialog: "OK" on the left as the default button,
// "Abbrechen" (or another caption) on the right, which rejects the dialog.

#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace plvx::ui {

struct ButtonRow {
    QHBoxLayout* layout;
    QPushButton* ok;      // not connected: the dialog checks its input before it accepts
    QPushButton* cancel;  // connected to QDialog::reject (which Esc calls, too)
};

ButtonRow addButtonRow(QDialog* dialog, const QString& okText = QStringLiteral("OK"),
                       const QString& cancelText = QStringLiteral("Abbrechen"));

}  // namespace plvx::ui
