#pragma once
// The browse/edit state of an editing dialog: while browsing the buttons "Anlegen" and
// "Löschen" show, while editing "OK" and "Abbrechen". Esc inside the dialog's part is
// "Abbrechen" while editing. The dialog connects the signals and does the work; this piece
// only keeps the state and the buttons in step.

#include <QList>
#include <QObject>
#include <QPointer>

class QHBoxLayout;
class QPushButton;
class QShortcut;
class QWidget;

namespace plvx {
class Interaction;
}

namespace plvx::ui {

class FieldBinder;

class EditState : public QObject {
    Q_OBJECT
public:
    enum class Mode { Browse, Edit };

    // Creates the four buttons as children of `area` (the dialog or the tab it edits in);
    // Esc anywhere in `area` is "Abbrechen" while editing.
    explicit EditState(QWidget* area);

    QHBoxLayout* buttonLayout() const { return layout_; }
    QPushButton* anlegen() const { return anlegen_; }
    QPushButton* loeschen() const { return loeschen_; }
    QPushButton* ok() const { return ok_; }
    QPushButton* abbrechen() const { return abbrechen_; }

    Mode mode() const { return mode_; }
    bool editing() const { return mode_ == Mode::Edit; }
    // Editing a record that "Anlegen" started (not stored yet).
    bool isNew() const { return isNew_; }

    // Widgets that only make sense while browsing (the grid, a search field): disabled while editing.
    void lockWhileEditing(QWidget* widget);
    // Any change the user makes in the binder's fields starts editing; its checks are skipped
    // when the focus goes to "Abbrechen".
    void follow(FieldBinder& binder);

    // Closing the dialog while editing asks "Wollen Sie die Änderungen speichern?": Yes is "OK"
    // (a refused save keeps editing and the dialog open), No is "Abbrechen". True when the
    // dialog may close.
    [[nodiscard]] bool mayClose(Interaction& ui);

public Q_SLOTS:
    void beginEdit();  // a stored record is being changed
    void beginNew();   // a new record
    void endEdit();    // back to browsing, after the dialog stored the record

Q_SIGNALS:
    void createRequested();  // "Anlegen": the state is Edit (new) already; the dialog presets the fields
    void deleteRequested();  // "Löschen"
    void saveRequested();    // "OK": the dialog checks and stores, and calls endEdit() when it succeeded
    void cancelRequested();  // "Abbrechen" or Esc: the state is Browse already; the dialog shows the record again
    void modeChanged(plvx::ui::EditState::Mode mode);

private:
    void setMode(Mode mode, bool isNew);

    QHBoxLayout* layout_;
    QPushButton* anlegen_;
    QPushButton* loeschen_;
    QPushButton* ok_;
    QPushButton* abbrechen_;
    QShortcut* escape_;
    QList<QPointer<QWidget>> locked_;
    Mode mode_ = Mode::Browse;
    bool isNew_ = false;
};

}  // namespace plvx::ui
