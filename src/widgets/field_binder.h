#pragma once
// Moves the values of one record between a storage row and the widgets that edit its fields,
// and runs each field's check when the focus leaves it.
//
// A widget edits the field whose name is its objectName. Supported: QLineEdit (text),
// MoneyEdit (Money), DateEdit (text dd.mm.yyyy), QComboBox (item data if the items have
// any, else the text), QCheckBox (bool) and QPlainTextEdit (text).
//
// Leaving a field (Tab, a click elsewhere in the same window) runs the widget's own check
// (amount, date) and then the field's check; when one fails the focus goes back to the field.
// Leaving towards the cancel button skips the checks, so that a half-typed value never keeps
// the user from abandoning the edit. OK runs checkAll(), since a click on OK may come before
// the check of the field just left has run.

#include "storage/catalogue.h"
#include "storage/row_writer.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>

class QAbstractButton;
class QWidget;

namespace plvx {
class Interaction;
}

namespace plvx::ui {

class FieldBinder : public QObject {
    Q_OBJECT
public:
    // Gets the field's value (QString, Money, bool, item data), may normalise it in place;
    // returns false to keep the focus on the field. Shows its own message through the
    // Interaction it captured.
    using Check = std::function<bool(QVariant& value)>;

    FieldBinder(QWidget* form, Interaction& ui);

    // Binds the descendants of the form with these object names, in this order (checkAll's
    // order). A name without a widget is a programming fault: std::logic_error.
    void bind(const QStringList& fields);
    // Text fields get the width of the table's field as their maximum length.
    void applyWidths(const storage::TableDef& table);
    void setCheck(const QString& field, Check check);
    // Leaving a field towards this button skips the checks.
    void setCancelButton(QAbstractButton* button);
    // Clicking the button that confirms the dialog (it runs checkAll()) leaves the check of the
    // field left to that button, so that a refused value is reported once, not on leaving and
    // again on the click. Tab onto it checks as usual.
    void setConfirmButton(QAbstractButton* button);

    QStringList fields() const { return order_; }
    QWidget* widget(const QString& field) const;

    // Shows a row; bound fields the row lacks are cleared. Money columns hold ten-thousandths.
    void load(const storage::Row& row);
    void clear();
    QVariant value(const QString& field) const;
    void setValue(const QString& field, const QVariant& value);
    // Every bound field with its value, ready for insertRow/updateRows.
    storage::Values values() const;

    // Runs every check in the order of binding; on the first failure the focus goes to that
    // field and the result is false.
    bool checkAll();

Q_SIGNALS:
    // The user changed a field (not load/setValue): the dialog starts editing.
    void edited(const QString& field);
    // The user left `field` for another widget of the window (not the cancel button) and its
    // checks passed; `reason` tells how (Qt::TabFocusReason for Tab). The dialog's own flow from
    // field to field hangs on this.
    void left(const QString& field, Qt::FocusReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool runCheck(QWidget* w);
    bool clickedConfirm(QWidget* next, Qt::FocusReason reason) const;
    void checkAfterLeaving(QPointer<QWidget> w, Qt::FocusReason reason);
    void returnFocus(QWidget* w);

    QWidget* form_;
    Interaction& ui_;
    QStringList order_;
    std::map<QString, QWidget*> widgets_;
    std::map<QString, Check> checks_;
    QPointer<QAbstractButton> cancel_;
    QPointer<QAbstractButton> confirm_;
    bool loading_ = false;
    bool returning_ = false;
};

}  // namespace plvx::ui
