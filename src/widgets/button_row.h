#pragma once
// The buttons of a dialog: the row at its foot ("OK" and the button that closes it on the right,
// the dialog's own commands on the left), single buttons, and how a dialog runs the dialogs it
// opens.

#include <QList>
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
    QPushButton* cancel;  // the closing button ("Abbrechen", "Exit", …)
};

// The row at a dialog's foot: `leading` on the left, then "OK" (object name "BitBtnOK") and the
// closing button ("BitBtn" + its caption, e.g. "BitBtnAbbrechen") on the right. Neither button
// is connected, and neither becomes the default button (Enter belongs to the fields): for a
// dialog whose OK and closing button do more than accept and reject.
ButtonRow footButtons(QWidget* parent, const QList<QWidget*>& leading = {},
                      const QString& okText = QStringLiteral("OK"),
                      const QString& cancelText = QStringLiteral("Abbrechen"));

// The row of a simple dialog: footButtons with "OK" as the default button and the closing
// button connected to QDialog::reject (which Esc calls, too).
ButtonRow addButtonRow(QDialog* dialog, const QString& okText = QStringLiteral("OK"),
                       const QString& cancelText = QStringLiteral("Abbrechen"),
                       const QList<QWidget*>& leading = {});

// A button that never becomes the default button by focus (Enter belongs to the fields).
QPushButton* makeButton(QWidget* parent, const QString& caption, const QString& objectName = QString());

// A button whose dialog another part of the program brings: visible and disabled.
QPushButton* laterButton(QWidget* parent, const QString& caption, const QString& why);

// How a dialog shows the dialogs it opens: exec() unless a test put its own runner in, which
// fills the inner dialog and returns its result.
using DialogRunner = std::function<int(QDialog&)>;
int runDialog(const DialogRunner& runner, QDialog& dialog);

}  // namespace plvx::ui
