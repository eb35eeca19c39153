/*
 * Asks for one year in a line edit preset with the clock's year, and gives it back through ask()
 * only once check() has accepted it. check() keeps the text it last checked in checkedText_ and
 * the result in year_, which stays 0 while that text holds no valid year. Leaving the field and
 * pressing "OK" on the same unchanged valid text therefore check it only once. The event filter
 * checks when the field loses focus, and accept() checks again when needed and closes the dialog
 * only on a nonzero year.
 */
#include "app/ui/year_dialog.h"

#include "widgets/button_row.h"
#include "common/clock.h"
#include "common/year_input.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace plvx::app {

TFAbfrageJahr::TFAbfrageJahr(const QString& question, const Clock& clock, Interaction& ui, QWidget* parent)
    : QDialog(parent), ui_(ui) {
    setObjectName(QStringLiteral("TFAbfrageJahr"));
    setWindowTitle(QStringLiteral("Jahr"));

    auto* label = new QLabel(question, this);
    label->setObjectName(QStringLiteral("lblFrage"));
    edit_ = new QLineEdit(QString::number(clock.year()), this);
    edit_->setObjectName(QStringLiteral("edJahr"));
    edit_->setMaxLength(4);
    // The validator lets through up to four digits or blanks, so partial or blank-padded text can
    // reach check(); whether the year lies in range is left to checkYearInput.
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,4}")), edit_));
    // The field is made as wide as five zeros plus a margin, which is enough for the four allowed
    // characters.
    edit_->setMaximumWidth(edit_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    edit_->installEventFilter(this);
    label->setBuddy(edit_);

    const ui::ButtonRow buttons = ui::addButtonRow(this);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    ok_->setObjectName(QStringLiteral("BitBtnOK"));
    cancel_->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    connect(ok_, &QPushButton::clicked, this, &TFAbfrageJahr::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addLayout(buttons.layout);
    edit_->selectAll();
    edit_->setFocus();
    // Running the first check here sets checkedText_ to the preset text and year_ to the preset
    // year before the dialog is shown.
    check();
    // The preset year is valid; a check of it never shows anything.
}

void TFAbfrageJahr::check() {
    // Unchanged text is skipped only when its last check succeeded; text that failed (year_ 0) is
    // checked again, and so reported again.
    if (edit_->text() == checkedText_ && year_ != 0) return;
    checkedText_ = edit_->text();
    year_ = checkYearInput(checkedText_, ui_);
}

bool TFAbfrageJahr::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the field checks it, unless the way out is "Abbrechen".
    if (watched == edit_ && event->type() == QEvent::FocusOut && QApplication::focusWidget() != cancel_ &&
        edit_->text() != checkedText_)
        check();
    // The event is passed on, so the line edit still handles its own focus change.
    return QDialog::eventFilter(watched, event);
}

void TFAbfrageJahr::accept() {
    // Clearing checkedText_ makes check() run even if the text has not changed since the last
    // check.
    if (edit_->text() != checkedText_ || year_ == 0) {
        checkedText_.clear();
        check();
    }
    if (year_ != 0) QDialog::accept();
}

// The dialog runs modally; "Abbrechen", Escape or closing the window gives nothing, while
// acceptance gives the nonzero year that accept() required.
std::optional<int> TFAbfrageJahr::ask(const QString& question, const Clock& clock, Interaction& ui, QWidget* parent) {
    TFAbfrageJahr dialog(question, clock, ui, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.year();
}

}  // namespace plvx::app
