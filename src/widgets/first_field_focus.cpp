/*
 * Moves the keyboard focus of a dialog to its top-left editable field when the dialog is shown.
 * The event filter reacts to Show events. It acts on a top-level QDialog that is not a
 * QMessageBox, QFileDialog or QInputDialog and whose focus sits on a push button, a tool button or
 * nowhere. For such a dialog, firstField scans the child widgets and picks, row first and then
 * leftmost, an editable field that is enabled, visible to the dialog and reachable by Tab.
 * installFirstFieldFocus creates the filter once, parented to the application.
 */
#include "widgets/first_field_focus.h"

#include <QAbstractSpinBox>
#include <cstdlib>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace plvx::ui {

namespace {

// A combo box counts whether or not it is editable; read-only line edits, spin boxes and text
// edits do not.
bool isInputField(QWidget* w) {
    // The line edit inside a combo box or spin box belongs to it.
    if (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())) return false;
    if (auto* e = qobject_cast<QLineEdit*>(w)) return !e->isReadOnly();
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return !s->isReadOnly();
    if (auto* t = qobject_cast<QTextEdit*>(w)) return !t->isReadOnly();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return !t->isReadOnly();
    return qobject_cast<QComboBox*>(w) != nullptr;
}

bool opensOnAButton(QWidget* window) {
    QWidget* focus = window->focusWidget();
    // Having no focus widget at all is treated like opening on a button, so the filter may still
    // move the focus; any other focus widget means the dialog chose its own start.
    return !focus || qobject_cast<QPushButton*>(focus) || qobject_cast<QToolButton*>(focus);
}

}  // namespace

QWidget* firstField(QWidget* window) {
    QWidget* best = nullptr;
    QPoint bestAt;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Comparing w->window() with the dialog drops widgets of nested windows. isVisibleTo
        // judges visibility relative to the dialog, so a field counts even before the dialog
        // itself is on screen.
        if (w->window() != window || !isInputField(w) || !w->isEnabled() || !w->isVisibleTo(window)) continue;
        if (!(w->focusPolicy() & Qt::TabFocus)) continue;
        const QPoint at = w->mapTo(window, QPoint(0, 0));
        // Rows first: a field a few pixels higher in the same row does not come first.
        const auto before = [](QPoint a, QPoint b) {
            // Positions within 4 pixels vertically share a row and are ordered by x. A field at
            // (20,13) comes before one at (200,10), because the 3-pixel difference keeps them in
            // one row. A field at (20,15) is 5 pixels off, so (200,10) comes first.
            if (std::abs(a.y() - b.y()) > 4) return a.y() < b.y();
            return a.x() < b.x();
        };
        if (!best || before(at, bestAt)) {
            best = w;
            bestAt = at;
        }
    }
    return best;
}

bool FirstFieldFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        // Qt's own dialogs choose their focus themselves.
        if (dialog && dialog->isWindow() && !qobject_cast<QMessageBox*>(dialog) && !qobject_cast<QFileDialog*>(dialog) &&
            !qobject_cast<QInputDialog*>(dialog) && opensOnAButton(dialog)) {
            if (QWidget* field = firstField(dialog)) field->setFocus(Qt::TabFocusReason);
        }
    }
    // The event is always passed on; the filter never consumes it.
    return QObject::eventFilter(watched, event);
}

void installFirstFieldFocus() {
    // The QPointer turns null if the filter is destroyed, so a later call installs a new one.
    static QPointer<FirstFieldFocus> installed;
    if (!qApp || installed) return;
    installed = new FirstFieldFocus(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace plvx::ui
