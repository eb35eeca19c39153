/*
 * Shows the desktop's message boxes, yes/no and OK/cancel questions, a text question and the
 * progress window on top of Qt widgets, with every shown text passed through displayText first.
 * Two separate sources push the wait cursor. busy_ stands for the single override pushed by
 * progressStart and popped by progressEnd, and runDepth_ counts the overrides pushed by
 * setBusy(true). While either one is set, each question pushes an arrow cursor for as long as it
 * is open. The destructor pops whatever is still pushed, so the application's override stack ends
 * balanced.
 */
#include "app/ui/desktop_interaction.h"

#include "app/ui/progress_window.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace plvx::app {

namespace {

// A message in the middle of a run shows the normal cursor, not the busy one.
class ArrowWhileAsking {
public:
    // The arrow goes on top of the wait cursor and is popped on destruction, so the wait cursor
    // comes back once the box closes; when nothing is busy, no override is pushed at all.
    explicit ArrowWhileAsking(bool busy) : busy_(busy) {
        if (busy_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileAsking() {
        if (busy_) QApplication::restoreOverrideCursor();
    }

private:
    bool busy_;
};

// A question with two answers; Esc and closing the box give the second.
bool firstAnswer(QWidget* parent, const QString& text, const QString& first, QMessageBox::ButtonRole firstRole,
                 const QString& second, QMessageBox::ButtonRole secondRole) {
    // NoButton leaves the box empty, so only the two buttons added below appear, each with its own
    // caption and role.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigung"), text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(first, firstRole);
    QPushButton* no = box.addButton(second, secondRole);
    box.setDefaultButton(yes);
    // The escape button also answers a close through the title bar, so anything but a click on
    // `yes` returns false.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

}  // namespace

DesktopInteraction::DesktopInteraction(QWidget* parent) : parent_(parent) {}

// Pops one override for the progress window's cursor and one for each setBusy(true) still open:
// with busy_ true and runDepth_ 2, restoreOverrideCursor runs three times. The QPointer reads null
// once the window was deleted with its parent, and deleting null does nothing.
DesktopInteraction::~DesktopInteraction() {
    if (busy_) QApplication::restoreOverrideCursor();
    for (; runDepth_ > 0; --runDepth_) QApplication::restoreOverrideCursor();
    delete progress_.data();
}

// The pairs are folded first so each becomes a single break; replacing a lone "\r" first would
// turn "\r\n" into "\n\n". For example, "a\r\nb\rc" becomes "a\nb\nc".
QString DesktopInteraction::displayText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

void DesktopInteraction::information(const QString& text) {
    ArrowWhileAsking arrow(busy_ || runDepth_ > 0);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), displayText(text), QMessageBox::Ok, parent_);
    box.exec();
}

void DesktopInteraction::warning(const QString& text) {
    ArrowWhileAsking arrow(busy_ || runDepth_ > 0);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warnung"), displayText(text), QMessageBox::Ok, parent_);
    box.exec();
}

void DesktopInteraction::error(const QString& text) {
    ArrowWhileAsking arrow(busy_ || runDepth_ > 0);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Fehler"), displayText(text), QMessageBox::Ok, parent_);
    box.exec();
}

bool DesktopInteraction::confirmYesNo(const QString& text) {
    ArrowWhileAsking arrow(busy_ || runDepth_ > 0);
    return firstAnswer(parent_, displayText(text), QStringLiteral("&Ja"), QMessageBox::YesRole, QStringLiteral("&Nein"),
                       QMessageBox::NoRole);
}

bool DesktopInteraction::confirmOkCancel(const QString& text) {
    ArrowWhileAsking arrow(busy_ || runDepth_ > 0);
    return firstAnswer(parent_, displayText(text), QStringLiteral("OK"), QMessageBox::AcceptRole,
                       QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
}

std::optional<QString> DesktopInteraction::askText(const QString& title, const QString& prompt, const QString& preset) {
    ArrowWhileAsking arrow(busy_ || runDepth_ > 0);
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setLabelText(displayText(prompt));
    dialog.setTextValue(preset);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

void DesktopInteraction::progressStart(const QString& caption, const QString& text, int maximum) {
    // The progress window is created once and reused by later runs.
    if (!progress_) progress_ = new TFMeldung(parent_);
    // The wait cursor is pushed only when no progress run is already busy, so a second start
    // without an end does not stack an override that the single pop in progressEnd would leave
    // behind.
    if (!busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_ = true;
    progress_->start(caption, displayText(text), maximum);
}

void DesktopInteraction::progressUpdate(int value, const QString& text) {
    if (progress_) progress_->update(value, displayText(text));
}

// Without a progress window there is nothing the user could cancel, so the answer is false.
bool DesktopInteraction::progressCancelled() { return progress_ && progress_->cancelled(); }

void DesktopInteraction::progressEnd() {
    if (progress_) progress_->finish();
    // Calling this without a start pops nothing, because busy_ is still false.
    if (busy_) QApplication::restoreOverrideCursor();
    busy_ = false;
}

void DesktopInteraction::setBusy(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++runDepth_;
    } else if (runDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --runDepth_;
    }
}

}  // namespace plvx::app
