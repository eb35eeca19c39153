#pragma once
// The progress window of long runs (`TFMeldung`): a caption, a text line, a bar and
// "Abbrechen". Showing it clears the cancel flag; "Abbrechen" sets it and disables itself. The run
// polls the flag.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace plvx::app {

class TFMeldung : public QDialog {
    Q_OBJECT
public:
    explicit TFMeldung(QWidget* parent = nullptr);

    void start(const QString& caption, const QString& text, int maximum);
    void update(int value, const QString& text = QString());
    // Lets the window handle a click on "Abbrechen", then tells whether there was one.
    bool cancelled();
    void finish();

    QPushButton* cancelButton() const { return cancel_; }
    QLabel* textLabel() const { return text_; }
    QProgressBar* bar() const { return bar_; }

    // Esc and the window's close button mean "Abbrechen", never closing a run's window.
    void reject() override;

private:
    void cancelClicked();

    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelled_ = false;
};

}  // namespace plvx::app
