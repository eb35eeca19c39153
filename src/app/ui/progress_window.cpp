/*
 * Builds the progress dialog and drives it through a long run: start shows it with a fresh range
 * and a cleared cancel flag, update moves the bar, cancelled reports the flag, and finish hides
 * it. start, update and cancelled each process pending events, so the window repaints and a click
 * on "Abbrechen" reaches cancelClicked while the run keeps the thread busy.
 */
#include "app/ui/progress_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::app {

TFMeldung::TFMeldung(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFMeldung"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(420);

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("lblText"));
    text_->setWordWrap(true);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar"));
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName(QStringLiteral("butAbbrechen"));
    // With auto-default off, Enter in the dialog does not press "Abbrechen".
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &TFMeldung::cancelClicked);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
}

void TFMeldung::start(const QString& caption, const QString& text, int maximum) {
    setWindowTitle(caption);
    text_->setText(text);
    // A negative maximum becomes 0, e.g. -5 gives the range 0..0, which QProgressBar shows as a
    // busy indicator.
    bar_->setRange(0, qMax(0, maximum));
    bar_->setValue(0);
    cancelled_ = false;
    cancel_->setEnabled(true);
    show();
    raise();
    QApplication::processEvents();
}

void TFMeldung::update(int value, const QString& text) {
    if (!text.isEmpty()) text_->setText(text);
    // Out-of-range values are clamped to the bar, e.g. range 0..10 and value 12 shows 10.
    bar_->setValue(qBound(bar_->minimum(), value, bar_->maximum()));
    QApplication::processEvents();
}

bool TFMeldung::cancelled() {
    QApplication::processEvents();
    return cancelled_;
}

void TFMeldung::finish() { hide(); }

void TFMeldung::reject() {
    // Only a visible window whose cancel is still enabled records a cancel; a second Esc does
    // nothing, and the dialog itself never closes here.
    if (isVisible() && cancel_->isEnabled()) cancelClicked();
}

void TFMeldung::cancelClicked() {
    cancelled_ = true;
    cancel_->setEnabled(false);
}

}  // namespace plvx::app
