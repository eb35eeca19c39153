/*
 * Shows the stored run protocol in a read-only, wrapping text view, with an optional summary label
 * above it and the buttons "Protokoll" and "OK" below. The constructor loads the protocol once
 * from the database, and setSummary changes only the label. After either, fitToText sizes the
 * window from the longest line of both texts and the protocol's line count, bounded by
 * roomOnScreen.
 */
#include "bank/ui/exchange_window.h"

#include "reports/ui/protocol_preview.h"
#include "storage/run_protocol.h"
#include "widgets/kit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace plvx::bank::ui {

namespace {

// The room a window may take: the screen's, and never more than a 1366 × 768 laptop offers.
QSize roomOnScreen(const QWidget* w) {
    QSize room(1366, 768);
    // Falls back to the primary screen before the widget is shown on one; with no screen at all
    // the 1366 × 768 cap stands. Example: 1920 × 1040 available gives 1366 × 768, less the 40 × 60
    // below, 1326 × 708.
    if (const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen())
        room = room.boundedTo(s->availableSize());
    return room - QSize(40, 60);  // the frame and the taskbar
}

}  // namespace

TFBankDatenaustausch::TFBankDatenaustausch(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFBankDatenaustausch"));
    setWindowTitle(QStringLiteral("Datenträgeraustausch Bank"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("LabelErgebnis"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setWordWrap(true);
    summary_->hide();
    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("MemoProtokoll"));
    view_->setReadOnly(true);
    // A line longer than the screen is wrapped, never cut.
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The protocol lines are joined with LF and read only here, when the dialog is built.
    view_->setPlainText(storage::RunProtocol(app.db).lines().join(u'\n'));
    protocol_ = plvx::ui::makeButton(this, QStringLiteral("Protokoll"), QStringLiteral("BitBtnProtokoll"));
    ok_ = plvx::ui::makeButton(this, QStringLiteral("OK"), QStringLiteral("BitBtnOK"));
    ok_->setDefault(true);
    showProtocol_ = [this] { reports::ui::previewProtocol(this, app_); };
    connect(protocol_, &QPushButton::clicked, this, [this] {
        // setProtocolViewer may hand in an empty function, and then the button does nothing.
        if (showProtocol_) showProtocol_();
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(protocol_);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
    fitToText();
}

void TFBankDatenaustausch::setSummary(const QString& text) {
    summary_->setText(text);
    // An empty text hides the label, so it adds no height to the size fitToText computes.
    summary_->setVisible(!text.isEmpty());
    fitToText();
}

// As wide as the longest line and as high as the protocol, within the screen.
void TFBankDatenaustausch::fitToText() {
    const QFontMetrics fm(view_->font());
    int longest = 0;
    // The summary's lines count too, so a long folder path in it widens the window.
    const QStringList lines = view_->toPlainText().split(u'\n') + summary_->text().split(u'\n');
    for (const QString& line : lines) longest = std::max(longest, fm.horizontalAdvance(line));
    const int margins = 2 * (view_->frameWidth() + int(view_->document()->documentMargin())) +
                        view_->verticalScrollBar()->sizeHint().width() + fm.averageCharWidth();
    const QSize room = roomOnScreen(this);
    const int chrome = 40;  // the layout's margins
    // The width is at least 560 and at most the room less the layout margins. For example, a
    // longest line of 900 px plus 50 px of margins gives 950, which fits inside a 1326 px room.
    const int width = std::clamp(longest + margins, 560, room.width() - chrome);
    const int textHeight = int(view_->document()->blockCount()) * fm.lineSpacing() + margins;
    view_->setMinimumWidth(width);
    view_->setMinimumHeight(std::min(300, room.height() / 2));
    // The height allows one line per text block, at least 300 and at most the room less four lines
    // and the margins. With 16 px lines and a 708 px high room the cap is 708 − 64 − 80 = 564.
    const int height = std::clamp(textHeight, 300, room.height() - 4 * fm.lineSpacing() - 2 * chrome);
    resize(width + chrome, height + summary_->sizeHint().height() + ok_->sizeHint().height() + 2 * chrome);
}

}  // namespace plvx::bank::ui
