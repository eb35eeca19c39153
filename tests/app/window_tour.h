#pragma once
// A walk through every window a user can reach: starting from a window, every enabled push button
// is pressed (tab pages turned to show it), and every window that opens is recorded (class,
// caption, size, the way there, a picture) and walked the same way up to a depth, then closed
// with "Abbrechen" (reject). Message boxes are recorded with their kind and answered "No".
// Each kind of window is walked once, so the tour ends; buttons that leave the program
// (calculator, manual viewer) or close the window are not pressed.

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <set>
#include <vector>

class QWidget;

namespace plvx::test {

class WindowTour {
public:
    struct Window {
        QString className;
        QString title;
        QString path;     // captions pressed to get there, "Mitglieder › Neu / Edit"
        QSize size;
        QString picture;  // file name below the picture folder, empty without one
        QStringList emptyLists;  // object names of the visible lists and grids without a row
        bool hasField = false;       // an input field a user can type into shows
        bool focusOnButton = false;  // the keyboard focus sits on a push button (or nowhere)
    };
    struct Message {
        QString path;
        QString kind;  // "Information", "Warnung", "Fehler", "Frage"
        QString text;
    };

    // `pictureDir` empty: no pictures are written.
    WindowTour(int maxDepth, QString pictureDir);

    // Runs `prepare` (which shows `start`), then walks `start` and what it opens. Messages are
    // answered from the start of `prepare`.
    void walk(QWidget* start, const std::function<void()>& prepare = {});

    const std::vector<Window>& windows() const { return windows_; }
    const std::vector<Message>& messages() const { return messages_; }

    // The picture gallery as Markdown: one section per window with its way there.
    QString galleryMarkdown() const;

private:
    void explore(QWidget* w, const QString& path, int depth);
    void pressAll(QWidget* w, const QString& path, int depth);
    void handleOpened(QWidget* opened, const QString& path, int depth);
    bool record(QWidget* w, const QString& path);

    int maxDepth_;
    QString pictureDir_;
    std::set<QString> seen_;
    QString path_;  // the way to the button pressed last, for the messages
    std::vector<Window> windows_;
    std::vector<Message> messages_;
};

}  // namespace plvx::test
