#pragma once
// The interaction of plvx-cli: information goes to stdout, everything else to stderr, each with
// its kind in German. Information is held back until the command's outcome is known: after a
// refusal the same text is an error ("Fehler:" on stderr), not a piece of news on stdout. Nobody sits at the console to answer: confirmations take the answer given
// by --yes or --no, and without either the safe one (No, Cancel), which is noted on stderr. A
// question for a value is not answered (cancelled) unless the command set its answer.

#include "common/interaction.h"

#include <QStringList>
#include <QTextStream>
#include <cstdio>

namespace plvx {

class ConsoleInteraction final : public Interaction {
public:
    enum class Answer { None, Yes, No };

    explicit ConsoleInteraction(Answer answer, std::FILE* out = stdout, std::FILE* err = stderr);

    // The next askText gives this text (once); without it askText cancels.
    void setTextAnswer(const QString& text) { textAnswer_ = text; }

    void information(const QString& text) override;
    // Prints the information held back: on stdout after success (on stderr when stdout holds
    // JSON), as errors on stderr after a refusal or failure.
    void finish(bool succeeded);
    void setJson(bool json) { json_ = json; }
    void warning(const QString& text) override;
    void error(const QString& text) override;
    bool confirmYesNo(const QString& text) override;
    bool confirmOkCancel(const QString& text) override;
    std::optional<QString> askText(const QString& title, const QString& prompt, const QString& preset) override;

    void progressStart(const QString& caption, const QString& text, int maximum) override;
    void progressUpdate(int value, const QString& text = QString()) override;
    bool progressCancelled() override { return false; }
    void progressEnd() override {}

    // Errors shown so far: a command whose steps reported one must not end with exit code 0.
    int errorCount() const { return int(errors_.size()); }
    // Whether `text` (with or without its own "Fehler: ") was shown as an error already.
    bool shownAsError(const QString& text) const;

private:
    bool confirm(const QString& text, const QString& yesWord, const QString& noWord);

    Answer answer_;
    QStringList errors_;
    std::optional<QString> textAnswer_;
    QStringList held_;
    bool json_ = false;
    QTextStream out_;
    QTextStream err_;
};

}  // namespace plvx
