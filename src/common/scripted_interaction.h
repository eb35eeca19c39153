#pragma once
// The interaction of tests: answers are queued beforehand, every text shown is recorded with
// its kind, so that a test can assert the German texts exactly. A question nobody queued an
// answer for throws std::logic_error carrying the question, instead of guessing.

#include "common/interaction.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace plvx {

class ScriptedInteraction final : public Interaction {
public:
    // One shown text. kind: "information", "warning", "error", "confirmYesNo", "confirmOkCancel",
    // "askText" (text = prompt).
    struct Shown {
        QString kind;
        QString text;
        bool operator==(const Shown&) const = default;
    };

    // One call of the progress window. kind: "start", "update", "end".
    struct Progress {
        QString kind;
        QString caption;  // start only
        QString text;
        int value = 0;    // start: maximum; update: value
    };

    // Answers, used first in first out, each queue for its own kind of question.
    void answerYesNo(bool yes) { yesNo_.push_back(yes); }
    void answerOkCancel(bool ok) { okCancel_.push_back(ok); }
    // Nothing stands for "Abbrechen".
    void answerText(std::optional<QString> text) { texts_.push_back(std::move(text)); }
    // True when every queued answer was asked for.
    bool allAnswersUsed() const { return yesNo_.empty() && okCancel_.empty() && texts_.empty(); }

    // The user presses "Abbrechen" once `updates` updates of a progress window were shown
    // (0: at once). Holds for every progress window started afterwards; -1 switches it off.
    void cancelProgressAfter(int updates) { cancelAfter_ = updates; }

    const std::vector<Shown>& shown() const { return shown_; }
    // The texts of one kind, in order.
    QStringList texts(const QString& kind) const;
    const std::vector<Progress>& progress() const { return progress_; }
    // Forgets what was shown (not the queued answers).
    void clearRecord();

    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    bool confirmYesNo(const QString& text) override;
    bool confirmOkCancel(const QString& text) override;
    std::optional<QString> askText(const QString& title, const QString& prompt, const QString& preset) override;

    void progressStart(const QString& caption, const QString& text, int maximum) override;
    void progressUpdate(int value, const QString& text = QString()) override;
    bool progressCancelled() override;
    void progressEnd() override;
    void setBusy(bool on) override { busyDepth_ += on ? 1 : -1; }
    // Whether a run still shows the busy cursor.
    bool busy() const { return busyDepth_ > 0; }

private:
    std::vector<Shown> shown_;
    std::vector<Progress> progress_;
    std::deque<bool> yesNo_;
    std::deque<bool> okCancel_;
    std::deque<std::optional<QString>> texts_;
    int cancelAfter_ = -1;
    int updatesSinceStart_ = 0;
    int busyDepth_ = 0;
};

}  // namespace plvx
