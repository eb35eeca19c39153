#pragma once
// A dialog that holds typed changes until "OK" posts them. "Abbrechen" drops them; closing the
// window otherwise (Esc, the title bar) with changes asks "Wollen Sie die Änderungen
// speichern?" (pending_changes.h).

#include <QDialog>

namespace plvx {
class Interaction;
}

namespace plvx::ui {

struct ButtonRow;

class ChangesDialog : public QDialog {
    Q_OBJECT
public:
    ChangesDialog(Interaction& ui, QWidget* parent);

    bool hasChanges() const { return changed_; }

public Q_SLOTS:
    // "OK": posts; closes when the post succeeded.
    void confirm();
    // "Abbrechen": drops the changes and closes.
    void abandon();

protected:
    // Posts the changes; false keeps the window open (the message is shown).
    virtual bool saveChanges() = 0;
    // Shows the stored values again.
    virtual void reload() {}
    void setChanged(bool changed = true) { changed_ = changed; }
    void reject() override;
    // The foot row ("OK" posts, "Abbrechen" drops), with the dialog's own commands on the left.
    ButtonRow addConfirmRow(const QList<QWidget*>& leading = {});

    Interaction& ui_;

private:
    bool changed_ = false;
};

}  // namespace plvx::ui
