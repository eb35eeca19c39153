#pragma once
// The year dialog (`TFAbfrageJahr`, caption "Jahr"): a question, a four-digit year preset with the
// current year, "OK" and "Abbrechen". The year must lie in 1900..2200 (year_input.h); a wrong
// entry is reported when the field is left and keeps the dialog open on "OK".

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace plvx {
class Clock;
class Interaction;
}

namespace plvx::app {

class TFAbfrageJahr : public QDialog {
    Q_OBJECT
public:
    TFAbfrageJahr(const QString& question, const Clock& clock, Interaction& ui, QWidget* parent = nullptr);

    // The year checked last; 0 while the field holds no valid year.
    int year() const { return year_; }
    QLineEdit* yearEdit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Shows the dialog; the year, or nothing after "Abbrechen".
    static std::optional<int> ask(const QString& question, const Clock& clock, Interaction& ui,
                                  QWidget* parent = nullptr);

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();

    Interaction& ui_;
    QLineEdit* edit_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QString checkedText_;
    int year_ = 0;
};

}  // namespace plvx::app
