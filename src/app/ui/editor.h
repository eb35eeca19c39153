#pragma once
// The text editor (`TwinEditor`, caption "Editor") for the memo files, the association list and
// the protocol log. Rich text for the association's notes (kept as HTML), plain text for the
// rest. The file is written back when the editor closes, if it was changed.

#include <QDialog>

class QLineEdit;
class QTextEdit;
class QToolBar;

namespace plvx {
class Interaction;
}

namespace plvx::app {

class TwinEditor : public QDialog {
    Q_OBJECT
public:
    enum class Format { Plain, Rich };

    TwinEditor(const QString& file, Format format, Interaction& ui, QWidget* parent = nullptr);

    // Opens the editor modally on `file` and writes it back when it closes.
    static void edit(const QString& file, Format format, Interaction& ui, QWidget* parent = nullptr);

    QTextEdit* text() const { return text_; }
    // Writes the file if the text changed; false (with the error shown) when it could not.
    bool save();
    // Finds the next occurrence of the search field's text (from the top again at the end).
    bool findNext();
    // Replaces every occurrence of the search text with the replacement; returns how many.
    int replaceAll();

    void done(int result) override;

private:
    void buildToolBar();
    void print();

    QString file_;
    Format format_;
    Interaction& ui_;
    QTextEdit* text_;
    QToolBar* tools_;
    QLineEdit* find_;
    QLineEdit* replace_;
};

}  // namespace plvx::app
