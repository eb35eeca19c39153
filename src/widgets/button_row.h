#pragma once
// The buttons of a dialog: the row of two at its foot ("OK" on the left as the default button,
// "Abbrechen" or another caption on the right, which rejects the dialog), single buttons, and
// how a dialog runs the dialogs it opens.

#include <QString>

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace plvx::ui {

struct ButtonRow {
    QHBoxLayout* layout;
    QPushButton* ok;      // not connected: the dialog checks its input before it accepts
    QPushButton* cancel;  // connected to QDialog::reject (which Esc calls, too)
};

ButtonRow addButtonRow(QDialog* dialog, const QString& okText = QStringLiteral("OK"),
                       const QString& cancelText = QStringLiteral("Abbrechen"));

// A button that never becomes the default button by focus (Enter belongs to the fields).
QPushButton* makeButton(QWidget* parent, const QString& caption, const QString& objectName = QString());

// A button whose dialog another part of the program brings: visible and disabled.
QPushButton* laterButton(QWidget* parent, const QString& caption, const QString& why);

// How a dialog shows the dialogs it opens: exec() unless a test put its own runner in, which
// fills the inner dialog and returns its result.
using DialogRunner = std::function<int(QDialog&)>;
int runDialog(const DialogRunner& runner, QDialog& dialog);

}  // namespace plvx::ui
