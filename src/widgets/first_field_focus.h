#pragma once
// Dialogs open with the keyboard on their first field. Most dialogs build their button row
// before their fields, so Qt's tab order would start on "OK" and the first thing a user types
// would be lost (or pressed as OK). Installed once on the application, the filter moves the
// focus of every dialog that opens on a push button (or on nothing) to its top-left input field;
// a dialog that set its own focus keeps it.

#include <QObject>

class QWidget;

namespace plvx::ui {

class FirstFieldFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The field a dialog should open on: the editable input field nearest the top-left corner among
// those that show and take the focus; nullptr when it has none.
QWidget* firstField(QWidget* window);

// Installs one filter on the application (again: no second one).
void installFirstFieldFocus();

}  // namespace plvx::ui
