/*
 * TwinEditor is a modal dialog that edits one memo file as either rich text (HTML) or plain text.
 * The constructor reads the file with readMemo and then clears the document's modified flag, so
 * opening the file is never counted as a change; a read failure is shown and leaves the editor
 * empty. A toolbar offers the clipboard, undo and printing, and for rich text also font, size,
 * bold, italic, underline, alignment and indents; a row below it searches and replaces. Every way
 * of closing goes through done(), which writes with writeMemo when the text changed and keeps the
 * dialog open if writing fails. edit() builds the dialog, runs it and destroys it.
 */
#include "app/ui/editor.h"

#include "app/memo_files.h"
#include "common/interaction.h"
#include "common/protocol_log.h"

#include <QAction>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

namespace plvx::app {

TwinEditor::TwinEditor(const QString& file, Format format, Interaction& ui, QWidget* parent)
    : QDialog(parent), file_(file), format_(format), ui_(ui) {
    setObjectName(QStringLiteral("TwinEditor"));
    setWindowTitle(QStringLiteral("Editor"));
    resize(820, 600);

    text_ = new QTextEdit(this);
    text_->setObjectName(QStringLiteral("RichEdit"));
    // A plain file refuses pasted formatting, and without wrapping its long lines stay as they are
    // in the file.
    text_->setAcceptRichText(format_ == Format::Rich);
    if (format_ == Format::Plain) text_->setLineWrapMode(QTextEdit::NoWrap);
    try {
        const QString content = readMemo(file_);
        if (format_ == Format::Rich) text_->setHtml(content);
        else text_->setPlainText(content);
    } catch (const FileError& e) {
        ui_.error(e.message());
    }
    // The flag is also cleared when reading failed, so an untouched empty editor is never written
    // over the file by save().
    text_->document()->setModified(false);

    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("edSuchen"));
    find_->setPlaceholderText(QStringLiteral("Suchen"));
    replace_ = new QLineEdit(this);
    replace_->setObjectName(QStringLiteral("edErsetzen"));
    replace_->setPlaceholderText(QStringLiteral("Ersetzen durch"));
    auto* findButton = new QPushButton(QStringLiteral("Weitersuchen"), this);
    auto* replaceButton = new QPushButton(QStringLiteral("Alle ersetzen"), this);
    // This keeps Enter from pressing either button as the dialog's default button; Enter in the
    // search field is connected to findNext directly.
    for (QPushButton* b : {findButton, replaceButton}) b->setAutoDefault(false);
    connect(findButton, &QPushButton::clicked, this, &TwinEditor::findNext);
    connect(find_, &QLineEdit::returnPressed, this, &TwinEditor::findNext);
    connect(replaceButton, &QPushButton::clicked, this, &TwinEditor::replaceAll);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(find_, 1);
    findRow->addWidget(findButton);
    findRow->addWidget(replace_, 1);
    findRow->addWidget(replaceButton);

    tools_ = new QToolBar(this);
    buildToolBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(tools_);
    layout->addWidget(text_, 1);
    layout->addLayout(findRow);
}

void TwinEditor::buildToolBar() {
    // Adds an action to the toolbar, sets a shortcut only when one is given, connects the action
    // to the callable and returns the action.
    auto add = [this](const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = tools_->addAction(text);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("Ausschneiden"), QKeySequence::Cut, [this] { text_->cut(); });
    add(QStringLiteral("Kopieren"), QKeySequence::Copy, [this] { text_->copy(); });
    add(QStringLiteral("Einfügen"), QKeySequence::Paste, [this] { text_->paste(); });
    add(QStringLiteral("Rückgängig"), QKeySequence::Undo, [this] { text_->undo(); });
    tools_->addSeparator();
    add(QStringLiteral("Drucken"), QKeySequence::Print, [this] { print(); });
    // A plain file's toolbar ends after printing, and no formatting controls are created for it.
    if (format_ == Format::Plain) return;

    // Formatting only where the file keeps it.
    tools_->addSeparator();
    auto* font = new QFontComboBox(tools_);
    tools_->addWidget(font);
    connect(font, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        QTextCharFormat fmt;
        fmt.setFontFamilies({f.family()});
        text_->mergeCurrentCharFormat(fmt);
    });
    auto* size = new QSpinBox(tools_);
    size->setRange(6, 72);
    // Starts at the editor's point size, or at 10 when the font gives no size in points
    // (pointSizeF is then not positive).
    size->setValue(int(text_->font().pointSizeF() > 0 ? text_->font().pointSizeF() : 10));
    tools_->addWidget(size);
    connect(size, &QSpinBox::valueChanged, this, [this](int points) {
        QTextCharFormat fmt;
        fmt.setFontPointSize(points);
        text_->mergeCurrentCharFormat(fmt);
    });
    // Each toggle fills an empty format with just its one property and merges it, so the other
    // properties of the selection stay as they were.
    auto toggle = [this](const QString& text, const QKeySequence& key, auto apply) {
        QAction* a = tools_->addAction(text);
        a->setCheckable(true);
        a->setShortcut(key);
        connect(a, &QAction::toggled, this, [this, apply](bool on) {
            QTextCharFormat fmt;
            apply(fmt, on);
            text_->mergeCurrentCharFormat(fmt);
        });
        return a;
    };
    QAction* bold = toggle(QStringLiteral("F"), QKeySequence::Bold,
                           [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    QAction* italic = toggle(QStringLiteral("K"), QKeySequence::Italic, [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
    QAction* underline =
        toggle(QStringLiteral("U"), QKeySequence::Underline, [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
    // The captions F, K and U are drawn in the style they switch on.
    QFont f = bold->font();
    f.setBold(true);
    bold->setFont(f);
    f = italic->font();
    f.setItalic(true);
    italic->setFont(f);
    f = underline->font();
    f.setUnderline(true);
    underline->setFont(f);
    connect(text_, &QTextEdit::currentCharFormatChanged, this, [=](const QTextCharFormat& fmt) {
        // The blockers keep setChecked and setValue from firing toggled or valueChanged, which
        // would merge the shown format back into the text. Size and family are only updated when
        // the format sets them.
        const QSignalBlocker b1(bold), b2(italic), b3(underline), b4(size), b5(font);
        bold->setChecked(fmt.fontWeight() >= QFont::Bold);
        italic->setChecked(fmt.fontItalic());
        underline->setChecked(fmt.fontUnderline());
        if (fmt.fontPointSize() > 0) size->setValue(int(fmt.fontPointSize()));
        if (!fmt.fontFamilies().toStringList().isEmpty())
            font->setCurrentFont(QFont(fmt.fontFamilies().toStringList().constFirst()));
    });
    tools_->addSeparator();
    const std::pair<const char*, Qt::Alignment> alignments[] = {
        {"Links", Qt::AlignLeft}, {"Zentriert", Qt::AlignHCenter}, {"Rechts", Qt::AlignRight}, {"Blocksatz", Qt::AlignJustify}};
    for (const auto& [name, alignment] : alignments) {
        // Structured bindings cannot be captured by a lambda before C++20, so the alignment is
        // first copied into a plain variable.
        const Qt::Alignment a = alignment;
        add(QString::fromUtf8(name), QKeySequence(), [this, a] { text_->setAlignment(a); });
    }
    // Indents in steps, in place of the old ruler.
    auto indent = [this](int delta) {
        // Moves the block under the cursor by delta indent steps, never below 0: at level 0,
        // "Einzug −" leaves the level at 0.
        QTextCursor cursor = text_->textCursor();
        QTextBlockFormat fmt = cursor.blockFormat();
        fmt.setIndent(qMax(0, fmt.indent() + delta));
        cursor.setBlockFormat(fmt);
    };
    add(QStringLiteral("Einzug +"), QKeySequence(), [indent] { indent(1); });
    add(QStringLiteral("Einzug −"), QKeySequence(), [indent] { indent(-1); });
}

bool TwinEditor::findNext() {
    const QString what = find_->text();
    if (what.isEmpty()) return false;
    // Searches forward from the cursor; on a miss it starts once more from the top, so false means
    // the text does not occur at all.
    if (text_->find(what)) return true;
    // From the top again.
    QTextCursor top = text_->textCursor();
    top.movePosition(QTextCursor::Start);
    text_->setTextCursor(top);
    return text_->find(what);
}

int TwinEditor::replaceAll() {
    const QString what = find_->text();
    if (what.isEmpty()) return 0;
    int count = 0;
    QTextCursor cursor(text_->document());
    // All replacements form one edit block, so a single undo reverts all of them.
    cursor.beginEditBlock();
    QTextCursor hit = text_->document()->find(what, 0);
    while (!hit.isNull()) {
        // The replacement is read at each hit, and an empty field deletes every match.
        hit.insertText(replace_->text());
        ++count;
        // The next search starts at the end of the inserted text, so a replacement that contains
        // the search text is not matched again: replacing "a" with "aa" in "aa" gives "aaaa" and a
        // count of 2.
        hit = text_->document()->find(what, hit);
    }
    cursor.endEditBlock();
    return count;
}

void TwinEditor::print() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) text_->print(&printer);
}

bool TwinEditor::save() {
    // An unchanged document writes nothing and still counts as saved.
    if (!text_->document()->isModified()) return true;
    try {
        writeMemo(file_, format_ == Format::Rich ? text_->toHtml() : text_->toPlainText());
    } catch (const FileError& e) {
        ui_.error(e.message());
        return false;
    }
    // The flag is cleared only after a successful write, so after a failed write the text still
    // counts as unsaved and the next close tries again.
    text_->document()->setModified(false);
    return true;
}

void TwinEditor::done(int result) {
    // Closed in any way, the editor keeps what was written; a file it cannot write keeps it open.
    if (!save()) return;
    QDialog::done(result);
}

void TwinEditor::edit(const QString& file, Format format, Interaction& ui, QWidget* parent) {
    TwinEditor editor(file, format, ui, parent);
    // exec returns only once done() has let the dialog close, that is, after the file was written
    // or nothing had changed.
    editor.exec();
}

}  // namespace plvx::app
