/*
 * Binds named form widgets to record fields and checks them when the focus leaves them. bind
 * connects each widget's user-change signal to edited and installs this object as the widget's
 * event filter. load, clear, value and setValue dispatch on the widget's concrete type, and
 * loading_ keeps their writes from counting as edits. On FocusOut the filter queues
 * checkAfterLeaving, which runs the widget's own check and then the field's Check, and then either
 * pulls the focus back through returnFocus or emits left. checkAll runs the same checks in binding
 * order.
 */
#include "widgets/field_binder.h"

#include "widgets/field_edits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <stdexcept>

namespace plvx::ui {

FieldBinder::FieldBinder(QWidget* form, Interaction& ui) : QObject(form), form_(form), ui_(ui) {}

void FieldBinder::bind(const QStringList& fields) {
    for (const QString& name : fields) {
        QWidget* w = form_->findChild<QWidget*>(name);
        // A name without a widget throws even when it was bound before; only after that check is a
        // duplicate skipped.
        if (!w) throw std::logic_error("no widget for field " + name.toStdString());
        // A name bound twice is skipped, so order_ holds each field once and no signal is
        // connected twice.
        if (widgets_.count(name)) continue;
        auto changed = [this, name] {
            // QPlainTextEdit's textChanged also fires on setPlainText; loading_ keeps such
            // programmatic writes from emitting edited.
            if (!loading_) Q_EMIT edited(name);
        };
        if (auto* le = qobject_cast<QLineEdit*>(w)) {
            connect(le, &QLineEdit::textEdited, this, changed);
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            connect(cb, &QComboBox::activated, this, changed);
            // An editable combo also reports typing in its line edit, not only a choice from the
            // list.
            if (cb->lineEdit()) connect(cb->lineEdit(), &QLineEdit::textEdited, this, changed);
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            connect(box, &QCheckBox::clicked, this, changed);
        } else if (auto* pt = qobject_cast<QPlainTextEdit*>(w)) {
            pt->setTabChangesFocus(true);  // Tab follows the field flow
            connect(pt, &QPlainTextEdit::textChanged, this, changed);
        } else {
            throw std::logic_error("field " + name.toStdString() + " has a widget the binder does not know");
        }
        w->installEventFilter(this);
        widgets_[name] = w;
        order_ << name;
    }
}

void FieldBinder::applyWidths(const storage::TableDef& table) {
    for (const auto& [name, w] : widgets_) {
        auto* le = qobject_cast<QLineEdit*>(w);
        // MoneyEdit and DateEdit derive from QLineEdit but are skipped: their shown text is not
        // limited by the column width.
        if (!le || qobject_cast<MoneyEdit*>(w) || qobject_cast<DateEdit*>(w)) continue;
        const storage::FieldDef* f = table.field(name);
        // Only Text columns with a positive width set maxLength; other fields keep the default.
        if (f && f->type == storage::FieldType::Text && f->width > 0) le->setMaxLength(f->width);
    }
}

// A second Check for the same field replaces the first.
void FieldBinder::setCheck(const QString& field, Check check) { checks_[field] = std::move(check); }

void FieldBinder::setCancelButton(QAbstractButton* button) { cancel_ = button; }

void FieldBinder::setConfirmButton(QAbstractButton* button) { confirm_ = button; }

bool FieldBinder::clickedConfirm(QWidget* next, Qt::FocusReason reason) const {
    // Tab onto the button still checks the field left (and the dialog's flow follows it).
    return confirm_ && next == confirm_ && reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason;
}

QWidget* FieldBinder::widget(const QString& field) const {
    const auto it = widgets_.find(field);
    return it == widgets_.end() ? nullptr : it->second;
}

void FieldBinder::load(const storage::Row& row) {
    // A field the row lacks gets an invalid QVariant, which setValue shows as an empty field: an
    // empty text, an unchecked box, or no combo selection.
    for (const QString& name : order_) setValue(name, row.has(name) ? row.value(name) : QVariant());
}

void FieldBinder::clear() {
    for (const QString& name : order_) setValue(name, QVariant());
}

QVariant FieldBinder::value(const QString& field) const {
    QWidget* w = widget(field);
    if (!w) throw std::logic_error("field not bound: " + field.toStdString());
    if (auto* me = qobject_cast<MoneyEdit*>(w)) {
        const auto m = me->money();
        // An empty or unparsable amount yields an invalid QVariant, not the typed text.
        return m ? QVariant::fromValue(*m) : QVariant();
    }
    if (auto* le = qobject_cast<QLineEdit*>(w)) return le->text();
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
        // With no current item, or an item without data, the shown text is returned, so an
        // editable combo gives what was typed.
        const QVariant data = cb->currentIndex() >= 0 ? cb->currentData() : QVariant();
        return data.isValid() ? data : QVariant(cb->currentText());
    }
    if (auto* box = qobject_cast<QCheckBox*>(w)) return box->isChecked();
    // Any widget that reaches this line is a QPlainTextEdit, since bind accepts only the four
    // widget kinds.
    return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
}

void FieldBinder::setValue(const QString& field, const QVariant& v) {
    QWidget* w = widget(field);
    if (!w) throw std::logic_error("field not bound: " + field.toStdString());
    const bool wasLoading = loading_;
    // The previous flag is saved and restored, so setValue inside load does not end load's
    // suppression early.
    loading_ = true;
    if (auto* me = qobject_cast<MoneyEdit*>(w)) {
        // A null or invalid value clears the amount; a Money is taken as it is; anything else is
        // read as an integer for Money::fromUnits.
        if (v.isNull() || !v.isValid()) me->setMoney(std::nullopt);
        else if (v.metaType() == QMetaType::fromType<Money>()) me->setMoney(v.value<Money>());
        else me->setMoney(Money::fromUnits(v.toLongLong()));
    } else if (auto* de = qobject_cast<DateEdit*>(w)) {
        // DateEdit and MoneyEdit are tested before QLineEdit because both derive from it.
        de->setDateText(v.toString());
    } else if (auto* le = qobject_cast<QLineEdit*>(w)) {
        le->setText(v.toString());
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        // Item data is looked up first, then item text; a null value selects nothing. When nothing
        // matches, the index is -1, and an editable combo then shows the value as typed text.
        int i = v.isNull() ? -1 : cb->findData(v);
        if (i < 0 && !v.isNull()) i = cb->findText(v.toString());
        cb->setCurrentIndex(i);
        if (i < 0 && cb->isEditable()) cb->setEditText(v.toString());
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->setChecked(v.toBool());
    } else if (auto* pt = qobject_cast<QPlainTextEdit*>(w)) {
        pt->setPlainText(v.toString());
    }
    loading_ = wasLoading;
}

storage::Values FieldBinder::values() const {
    storage::Values out;
    for (const QString& name : order_) out.emplace_back(name, value(name));
    return out;
}

bool FieldBinder::runCheck(QWidget* w) {
    // The widget's own amount or date check comes first; when it fails, the field's Check does not
    // run.
    if (auto* me = qobject_cast<MoneyEdit*>(w); me && !me->check(ui_)) return false;
    if (auto* de = qobject_cast<DateEdit*>(w); de && !de->check(ui_)) return false;
    const auto it = checks_.find(w->objectName());
    if (it == checks_.end()) return true;
    QVariant v = value(w->objectName());
    const bool ok = it->second(v);
    // The write-back goes through setValue, so a normalised value raises no edited signal.
    setValue(w->objectName(), v);  // a check may normalise the value, also when it refuses it
    return ok;
}

// A field the user can change; hidden ones count, too (a page of a tab widget not shown).
static bool editable(QWidget* w) {
    if (!w->isEnabled()) return false;
    if (auto* le = qobject_cast<QLineEdit*>(w); le && le->isReadOnly()) return false;
    if (auto* pt = qobject_cast<QPlainTextEdit*>(w); pt && pt->isReadOnly()) return false;
    return true;
}

bool FieldBinder::checkAll() {
    for (const QString& name : order_) {
        QWidget* w = widget(name);
        // Disabled or read-only fields are skipped, so a locked field never blocks the save.
        if (!editable(w)) continue;
        if (!runCheck(w)) {
            // Only the first failing field is focused and reported; the fields after it are not
            // checked.
            returnFocus(w);
            return false;
        }
    }
    return true;
}

void FieldBinder::returnFocus(QWidget* w) {
    // A field on a tab page not shown: show that page first.
    for (QWidget* child = w; child && child != form_; child = child->parentWidget()) {
        QWidget* stack = child->parentWidget();
        if (!qobject_cast<QStackedWidget*>(stack)) continue;
        // The walk goes up to the form, so with nested tab widgets every page on the path becomes
        // current.
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(child);
    }
    // returning_ makes the filter ignore the FocusOut that this setFocus causes on the widget the
    // user moved to, so that widget is not checked in turn.
    returning_ = true;
    w->setFocus(Qt::OtherFocusReason);
    if (auto* le = qobject_cast<QLineEdit*>(w)) le->selectAll();
    returning_ = false;
}

bool FieldBinder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusOut || returning_) return QObject::eventFilter(watched, event);
    auto* w = static_cast<QWidget*>(watched);
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // A popup (a combo's list) or another window (a message box) is no leaving of the field.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return QObject::eventFilter(watched, event);
    QWidget* next = QApplication::focusWidget();
    // No check when no widget has the focus, the focus went to another window, or it went to the
    // cancel button or by a click to the confirming button.
    if (!next || next->window() != w->window() || next == cancel_ || clickedConfirm(next, reason))
        return QObject::eventFilter(watched, event);
    // The check may show a message box; that must not happen in the middle of the focus change.
    QMetaObject::invokeMethod(
        this, [this, p = QPointer<QWidget>(w), reason] { checkAfterLeaving(p, reason); }, Qt::QueuedConnection);
    // The event is never consumed; the filter only watches focus changes.
    return QObject::eventFilter(watched, event);
}

void FieldBinder::checkAfterLeaving(QPointer<QWidget> w, Qt::FocusReason reason) {
    // The dialog may have closed meanwhile.
    if (!w || !w->isVisible() || !editable(w)) return;
    // The user may have gone on to the cancel or the confirming button meanwhile.
    if (cancel_ && QApplication::focusWidget() == cancel_) return;
    if (clickedConfirm(QApplication::focusWidget(), reason)) return;
    // A failed check pulls the focus back and left is not emitted, so the dialog's field flow does
    // not move on.
    if (!runCheck(w)) {
        returnFocus(w);
        return;
    }
    Q_EMIT left(w->objectName(), reason);
}

}  // namespace plvx::ui
