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

// The progress window's bar advances every k items: k = 1 for n <= 100, n/10 for n <= 1000,
// else n/100.
int progressStepWidth(int n);

}  // namespace plvx
