/*
 * Walks the windows reachable from a start window by pressing their buttons, and records each new
 * window it meets. walk keeps one timer running the whole time; it answers message boxes, Qt's own
 * dialogs and popup menus while prepare runs and then explore. explore records a window once per
 * class and title, and below maxDepth_ it hands the window to pressAll. pressAll clicks each
 * eligible button in turn. A modal window that opens is caught by a per-click timer inside
 * click(); any other window is found by comparing the top-level widgets before and after. Either
 * kind is explored one level deeper through handleOpened. path_ holds the way to the current
 * button, so the messages the answering timer records carry it.
 */
#include "window_tour.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProgressDialog>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <functional>

namespace plvx::test {

namespace {

// Separates captions in a path, for example "Mitglieder › Neu".
const QString kArrow = QStringLiteral(" › ");

// Buttons that close the window they sit in, or start something outside the program.
bool leavesTheWindow(const QString& caption) {
    // Compared without regard to letter case, against captions that plainCaption has already
    // stripped of & and extra blanks.
    static const QStringList deny = {
        QStringLiteral("OK"),        QStringLiteral("Ok"),         QStringLiteral("Abbrechen"),
        QStringLiteral("Schließen"), QStringLiteral("Schliessen"), QStringLiteral("Ende"),
        QStringLiteral("Beenden"),   QStringLiteral("Exit"),       QStringLiteral("Rechner"),
        QStringLiteral("Handbuch"),  QStringLiteral("Zurück"),     QStringLiteral("Fertig"),
    };
    return deny.contains(caption, Qt::CaseInsensitive);
}

// Uses the text without mnemonic ampersands, then the tooltip, then the object name, so "&Neu"
// becomes "Neu". An empty result means the button is not pressed.
QString plainCaption(const QAbstractButton* b) {
    QString text = b->text();
    text.remove(QLatin1Char('&'));
    text = text.simplified();
    if (text.isEmpty()) text = b->toolTip().simplified();
    if (text.isEmpty()) text = b->objectName();
    return text;
}

// Qt's own dialogs (files, printing, input) are answered, not toured.
bool isStandardDialog(const QWidget* w) {
    return qobject_cast<const QMessageBox*>(w) || qobject_cast<const QFileDialog*>(w) ||
           qobject_cast<const QInputDialog*>(w) || qobject_cast<const QColorDialog*>(w) ||
           qobject_cast<const QProgressDialog*>(w) ||
           QString::fromLatin1(w->metaObject()->className()).startsWith(QLatin1String("QPrint")) ||
           QString::fromLatin1(w->metaObject()->className()).startsWith(QLatin1String("QPageSetup"));
}

// Any other icon, including none, counts as Information.
QString messageKind(const QMessageBox* box) {
    switch (box->icon()) {
    case QMessageBox::Critical: return QStringLiteral("Fehler");
    case QMessageBox::Warning: return QStringLiteral("Warnung");
    case QMessageBox::Question: return QStringLiteral("Frage");
    default: return QStringLiteral("Information");
    }
}

// Answers a message box "No" when it asks, else acknowledges it.
void answerNo(QMessageBox* box) {
    for (QAbstractButton* b : box->buttons()) {
        const auto role = box->buttonRole(b);
        if (role == QMessageBox::NoRole || role == QMessageBox::RejectRole) {
            b->click();
            return;
        }
    }
    if (QAbstractButton* esc = box->escapeButton()) {
        esc->click();
        return;
    }
    box->done(0);
}

// A dialog is rejected, so nothing it holds is accepted. Any other widget is only asked to close,
// which its close event may refuse.
void closeWindow(QWidget* w) {
    if (auto* d = qobject_cast<QDialog*>(w)) {
        d->done(QDialog::Rejected);
    } else {
        w->close();
    }
}

// Turns the tab pages and stacked pages above `w` so that it shows.
void showPageOf(QWidget* w, QWidget* top) {
    for (QWidget* child = w; child && child != top; child = child->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget());
        if (!stack) continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            tabs->setCurrentWidget(child);
        } else {
            stack->setCurrentWidget(child);
        }
    }
}

// Counts only visible, enabled children of w's own window: an editable line edit or spin box, or
// any combo box.
bool showsInputField(QWidget* w) {
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (c->window() != w || !c->isVisible() || !c->isEnabled()) continue;
        if (auto* e = qobject_cast<QLineEdit*>(c); e && !e->isReadOnly()) return true;
        if (auto* s = qobject_cast<QAbstractSpinBox*>(c); s && !s->isReadOnly()) return true;
        if (qobject_cast<QComboBox*>(c)) return true;
    }
    return false;
}

// For example, "plvx::consumption::ui::TFAbWasser" becomes "consumption_ui_TFAbWasser", the stem
// of the picture file.
QString fileStem(const QString& className) {
    QString s = className;
    s.remove(QLatin1String("plvx::"));
    s.replace(QLatin1String("::"), QLatin1String("_"));
    return s;
}

}  // namespace

WindowTour::WindowTour(int maxDepth, QString pictureDir) : maxDepth_(maxDepth), pictureDir_(std::move(pictureDir)) {}

// Returns false for a class and title seen before, so each window kind is recorded and walked
// once, which ends the tour. The size is the frame size, widened to the widget's own size where
// that is larger. A list counts as empty when it is visible in this window, has a model and the
// model has no rows; header views are skipped.
bool WindowTour::record(QWidget* w, const QString& path) {
    const QString className = QString::fromLatin1(w->metaObject()->className());
    const QString key = className + QLatin1Char('|') + w->windowTitle();
    if (!seen_.insert(key).second) return false;
    Window entry{className, w->windowTitle(), path, w->frameGeometry().size().expandedTo(w->size()), QString(), {}};
    entry.hasField = showsInputField(w);
    QWidget* focus = w->focusWidget();
    entry.focusOnButton = !focus || qobject_cast<QPushButton*>(focus) || qobject_cast<QToolButton*>(focus);
    for (const QAbstractItemView* view : w->findChildren<QAbstractItemView*>()) {
        if (qobject_cast<const QHeaderView*>(view) || view->window() != w || !view->isVisible() || !view->model() ||
            view->model()->rowCount() > 0)
            continue;
        entry.emptyLists << (view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className())
                                                          : view->objectName());
    }
    // Pictures of the same class are numbered from the second one on. With one earlier window of
    // class X, same is 1 and the file becomes "X-2.png".
    if (!pictureDir_.isEmpty()) {
        int same = 0;
        for (const Window& other : windows_) same += other.className == className ? 1 : 0;
        entry.picture = fileStem(className) + (same ? QStringLiteral("-%1").arg(same + 1) : QString()) +
                        QStringLiteral(".png");
        // Layouts asked for since the window showed are done first: drawn as a user sees it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        w->grab().save(QDir(pictureDir_).filePath(entry.picture));
    }
    windows_.push_back(entry);
    return true;
}

// The answering timer runs through prepare and the whole walk and stops only after explore
// returns. On each tick it closes a popup first; otherwise it handles only a visible standard
// modal dialog, recording message boxes under path_.
void WindowTour::walk(QWidget* start, const std::function<void()>& prepare) {
    // Message boxes, Qt's own dialogs and popup menus can open inside any call, also inside a
    // window's own close: one timer of its own answers them, whatever else waits.
    QTimer answerer;
    answerer.setInterval(15);
    QObject::connect(&answerer, &QTimer::timeout, [this] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !isStandardDialog(modal) || !modal->isVisible()) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages_.push_back({path_, messageKind(box), box->text()});
            answerNo(box);
        } else {
            closeWindow(modal);
        }
    });
    answerer.start();
    if (prepare) prepare();
    explore(start, QString(), 0);
    answerer.stop();
}

// A window already recorded is not walked again. At maxDepth_ a window is recorded but none of its
// buttons are pressed.
void WindowTour::explore(QWidget* w, const QString& path, int depth) {
    if (!record(w, path)) return;
    if (depth < maxDepth_) pressAll(w, path, depth);
}

// The QPointer turns null if the window is deleted during its walk, so closeWindow is called only
// on a window that still exists and still shows.
void WindowTour::handleOpened(QWidget* opened, const QString& path, int depth) {
    QPointer<QWidget> guard(opened);
    explore(opened, path, depth);
    if (guard && guard->isVisible()) closeWindow(guard);
}

// Buttons are collected first as QPointers, because a click can delete buttons or the window
// itself. Check boxes, radio buttons and buttons of other windows are left out, and the loop stops
// once w is gone or hidden.
void WindowTour::pressAll(QWidget* w, const QString& path, int depth) {
    QPointer<QWidget> self(w);
    QList<QPointer<QAbstractButton>> buttons;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) continue;
        if (b->window() != w) continue;
        buttons.append(b);
    }
    for (const QPointer<QAbstractButton>& b : buttons) {
        if (!self || !self->isVisible()) return;
        if (!b) continue;
        showPageOf(b, w);
        // Checked after showPageOf, because a button on an unturned tab page is invisible until
        // its page shows.
        if (!b->isVisible() || !b->isEnabled()) continue;
        const QString caption = plainCaption(b);
        if (caption.isEmpty() || leavesTheWindow(caption)) continue;
        const QString there = path.isEmpty() ? caption : path + kArrow + caption;

        // Top-level windows visible before the click, so anything new afterwards counts as opened
        // by it.
        std::set<QWidget*> before;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) before.insert(top);

        // A modal window opens inside click(): a timer of its own finds it there. A window that
        // stays open after its tour (it refused to close) is closed again.
        std::set<QWidget*> handled;
        QTimer watcher;
        watcher.setInterval(20);
        // Runs inside the modal loop of click(). A new modal window is walked once; if it still
        // shows on a later tick after its walk, it is closed again. w itself, standard dialogs and
        // windows visible before the click are ignored.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == w || isStandardDialog(modal) || before.count(modal)) return;
            if (handled.insert(modal).second) {
                handleOpened(modal, there, depth + 1);
            } else if (modal->isVisible()) {
                closeWindow(modal);
            }
        });
        // Set before the click so messages raised by it carry this way; restored after the
        // non-modal windows are walked.
        path_ = there;
        watcher.start();
        b->click();
        watcher.stop();

        // Windows that opened without blocking.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || before.count(top) || handled.count(top) || isStandardDialog(top)) continue;
            if (top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip) continue;
            handled.insert(top);
            handleOpened(top, there, depth + 1);
        }
        path_ = path;
    }
}

// Sections follow the order in which windows were recorded. Each is headed by the title, or the
// class name when the title is empty; an empty path marks the start window, shown as
// "Hauptfenster".
QString WindowTour::galleryMarkdown() const {
    QString md = QStringLiteral("# Die Fenster von PLVX\n\n"
                                "Jedes Fenster, wie es auf dem Demo-Verein erscheint, mit dem Weg dorthin "
                                "(erzeugt mit `scripts/screenshots`).\n\n");
    for (const Window& w : windows_) {
        md += QStringLiteral("## %1\n\n").arg(w.title.isEmpty() ? w.className : w.title);
        md += QStringLiteral("`%1` · %2 × %3 · %4\n\n")
                  .arg(w.className)
                  .arg(w.size.width())
                  .arg(w.size.height())
                  .arg(w.path.isEmpty() ? QStringLiteral("Hauptfenster") : w.path);
        if (!w.picture.isEmpty()) md += QStringLiteral("![%1](%2)\n\n").arg(w.className, w.picture);
    }
    return md;
}

}  // namespace plvx::test
