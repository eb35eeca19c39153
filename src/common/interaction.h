#pragma once
// Everything the program shows the user in the middle of an operation goes through this
// interface: messages, confirmations, questions for a value and the progress window.
// The desktop answers with message boxes, the command line prints and answers from
// --yes/--no, and tests script the answers and record every text.

#include <QString>
#include <optional>

namespace plvx {

class Interaction {
public:
    virtual ~Interaction() = default;

    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void error(const QString& text) = 0;

    // Yes/No confirmation: true for Yes.
    virtual bool confirmYesNo(const QString& text) = 0;
    // OK/Cancel confirmation: true unless Cancel.
    virtual bool confirmOkCancel(const QString& text) = 0;

    // Asks for a text (title, prompt, preset). Nothing when the user cancels.
    virtual std::optional<QString> askText(const QString& title, const QString& prompt,
                                           const QString& preset) = 0;

    // Progress window: caption, text line, bar with "Abbrechen".
    virtual void progressStart(const QString& caption, const QString& text, int maximum) = 0;
    virtual void progressUpdate(int value, const QString& text = QString()) = 0;
    // True once the user pressed "Abbrechen" since progressStart.
    virtual bool progressCancelled() = 0;
    virtual void progressEnd() = 0;

    // The busy cursor while a run lasts (calls nest). Nothing where there is no cursor.
    virtual void setBusy(bool on) {}

    // "Diese Operation kann einige Minuten dauern. …" with OK/Cancel; true unless Cancel.
    bool longOperationQuestion();
};

// Everything passed on to another interaction but the progress window: a step inside a run
// whose own window shows the progress (one letter printed for each message of a dispatch).
class WithoutProgress final : public Interaction {
public:
    explicit WithoutProgress(Interaction& to) : to_(to) {}
    void information(const QString& text) override { to_.information(text); }
    void warning(const QString& text) override { to_.warning(text); }
    void error(const QString& text) override { to_.error(text); }
    bool confirmYesNo(const QString& text) override { return to_.confirmYesNo(text); }
    bool confirmOkCancel(const QString& text) override { return to_.confirmOkCancel(text); }
    std::optional<QString> askText(const QString& title, const QString& prompt, const QString& preset) override {
        return to_.askText(title, prompt, preset);
    }
    void progressStart(const QString&, const QString&, int) override {}
    void progressUpdate(int, const QString&) override {}
    bool progressCancelled() override { return to_.progressCancelled(); }
    void progressEnd() override {}
    void setBusy(bool on) override { to_.setBusy(on); }

private:
    Interaction& to_;
};

// The progress window's bar advances every k items: k = 1 for n <= 100, n/10 for n <= 1000,
// else n/100.
int progressStepWidth(int n);

}  // namespace plvx
