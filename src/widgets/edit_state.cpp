/*
 * Builds the four mode buttons and an Esc shortcut scoped to area. setMode, the only place mode_
 * changes, keeps their visibility, the shortcut and the locked widgets in step. Clicks become
 * signals for the dialog: "Anlegen" and cancel switch the mode before they emit, while OK and
 * "Löschen" leave the mode to the dialog. follow ties a FieldBinder's edits to beginEdit, and
 * mayClose answers the save question by clicking the same buttons.
 */
#include "widgets/edit_state.h"

#include "widgets/field_binder.h"
#include "widgets/pending_changes.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>

namespace plvx::ui {

EditState::EditState(QWidget* area) : QObject(area) {
    // The layout is created without a parent; the dialog has to place buttonLayout() into its own
    // layout.
    layout_ = new QHBoxLayout;
    anlegen_ = new QPushButton(QStringLiteral("Anlegen"), area);
    loeschen_ = new QPushButton(QStringLiteral("Löschen"), area);
    ok_ = new QPushButton(QStringLiteral("OK"), area);
    abbrechen_ = new QPushButton(QStringLiteral("Abbrechen"), area);
    anlegen_->setObjectName(QStringLiteral("butAnlegen"));
    loeschen_->setObjectName(QStringLiteral("butLoeschen"));
    ok_->setObjectName(QStringLiteral("butOK"));
    abbrechen_->setObjectName(QStringLiteral("butAbbrechen"));
    // Enter in a field must not press a dialog's default button behind our back.
    for (QPushButton* b : {anlegen_, loeschen_, ok_, abbrechen_}) b->setAutoDefault(false);
    layout_->addStretch(1);
    for (QPushButton* b : {anlegen_, loeschen_, ok_, abbrechen_}) layout_->addWidget(b);

    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), area);
    // WidgetWithChildrenShortcut limits Esc to focus inside area, so EditStates on different tabs
    // do not both react.
    escape_->setContext(Qt::WidgetWithChildrenShortcut);

    connect(anlegen_, &QPushButton::clicked, this, [this] {
        // The mode becomes Edit (new) before the signal, so a handler already sees editing() and
        // isNew() true.
        beginNew();
        Q_EMIT createRequested();
    });
    connect(loeschen_, &QPushButton::clicked, this, &EditState::deleteRequested);
    connect(ok_, &QPushButton::clicked, this, &EditState::saveRequested);
    auto cancel = [this] {
        // A cancel while browsing is ignored, so it never emits cancelRequested outside editing.
        if (!editing()) return;
        setMode(Mode::Browse, false);
        Q_EMIT cancelRequested();
    };
    connect(abbrechen_, &QPushButton::clicked, this, cancel);
    connect(escape_, &QShortcut::activated, this, cancel);
    // mode_ already starts as Browse, so this first call sets up the buttons without emitting
    // modeChanged.
    setMode(Mode::Browse, false);
}

void EditState::lockWhileEditing(QWidget* widget) {
    locked_ << widget;
    // The widget gets the current state at once, so it may be registered while editing. locked_
    // holds QPointers, so a widget deleted later is skipped rather than dangling.
    widget->setEnabled(!editing());
}

void EditState::follow(FieldBinder& binder) {
    connect(&binder, &FieldBinder::edited, this, [this] {
        // Only the first edit switches the mode; later edits leave isNew untouched, so a record
        // begun with "Anlegen" stays new.
        if (!editing()) beginEdit();
    });
    binder.setCancelButton(abbrechen_);
    binder.setConfirmButton(ok_);
}

bool EditState::mayClose(Interaction& ui) {
    return mayCloseWithChanges(
        ui, editing(),
        [this] {
            // The save runs through OK so the dialog's saveRequested handler runs; it succeeded if
            // that handler called endEdit, which leaves editing() false.
            ok_->click();
            return !editing();
        },
        [this] { abbrechen_->click(); });
}

void EditState::beginEdit() { setMode(Mode::Edit, false); }
void EditState::beginNew() { setMode(Mode::Edit, true); }
void EditState::endEdit() { setMode(Mode::Browse, false); }

void EditState::setMode(Mode mode, bool isNew) {
    const bool changed = mode != mode_;
    mode_ = mode;
    isNew_ = isNew;
    const bool edit = mode == Mode::Edit;
    anlegen_->setVisible(!edit);
    loeschen_->setVisible(!edit);
    ok_->setVisible(edit);
    abbrechen_->setVisible(edit);
    // While browsing Esc is left to the dialog (it closes).
    escape_->setEnabled(edit);
    for (const QPointer<QWidget>& w : locked_)
        if (w) w->setEnabled(!edit);
    // modeChanged fires only on an actual switch; for example, beginNew while already editing only
    // updates isNew.
    if (changed) Q_EMIT modeChanged(mode);
}

}  // namespace plvx::ui
