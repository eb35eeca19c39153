/*
 * Records every message and question in shown_ in call order, and answers the confirm and text
 * questions from per-kind queues, oldest first. A question is recorded before its answer is taken,
 * so it stays in the record even when its queue is empty and the call throws. Progress calls go to
 * a record of their own, and the count of updates since the last start drives the scripted cancel.
 */
#include "common/scripted_interaction.h"

#include <stdexcept>

namespace plvx {

namespace {

// Removes and returns the oldest answer of one queue; kind and question serve only the exception
// text.
template <typename T>
T takeAnswer(std::deque<T>& queue, const char* kind, const QString& question) {
    if (queue.empty())
        throw std::logic_error(std::string("no scripted answer for ") + kind + ": " + question.toStdString());
    // Moved out before pop_front, which destroys the front element.
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

}  // namespace

// Matches the exact kind strings the recording methods use, e.g. "confirmYesNo"; an unknown kind
// gives an empty list.
QStringList ScriptedInteraction::texts(const QString& kind) const {
    QStringList result;
    for (const Shown& s : shown_)
        if (s.kind == kind) result.append(s.text);
    return result;
}

// The cancel setting, the update count and the busy depth stay as they are.
void ScriptedInteraction::clearRecord() {
    shown_.clear();
    progress_.clear();
}

void ScriptedInteraction::information(const QString& text) { shown_.push_back({QStringLiteral("information"), text}); }

void ScriptedInteraction::warning(const QString& text) { shown_.push_back({QStringLiteral("warning"), text}); }

void ScriptedInteraction::error(const QString& text) { shown_.push_back({QStringLiteral("error"), text}); }

bool ScriptedInteraction::confirmYesNo(const QString& text) {
    shown_.push_back({QStringLiteral("confirmYesNo"), text});
    return takeAnswer(yesNo_, "confirmYesNo", text);
}

bool ScriptedInteraction::confirmOkCancel(const QString& text) {
    shown_.push_back({QStringLiteral("confirmOkCancel"), text});
    return takeAnswer(okCancel_, "confirmOkCancel", text);
}

std::optional<QString> ScriptedInteraction::askText(const QString& title, const QString& prompt,
                                                    const QString& preset) {
    shown_.push_back({QStringLiteral("askText"), prompt});
    // The exception text names the title too, as "title / prompt", while the record keeps the
    // prompt alone.
    return takeAnswer(texts_, "askText", title + QStringLiteral(" / ") + prompt);
}

void ScriptedInteraction::progressStart(const QString& caption, const QString& text, int maximum) {
    // Reset at each start, so the cancel threshold counts from the start of every window.
    updatesSinceStart_ = 0;
    progress_.push_back({QStringLiteral("start"), caption, text, maximum});
}

void ScriptedInteraction::progressUpdate(int value, const QString& text) {
    ++updatesSinceStart_;
    progress_.push_back({QStringLiteral("update"), QString(), text, value});
}

// With cancelProgressAfter(2) it is false after the start and one update and true from the second
// update on; with 0 it is true right after the start; with -1 it is always false.
bool ScriptedInteraction::progressCancelled() { return cancelAfter_ >= 0 && updatesSinceStart_ >= cancelAfter_; }

void ScriptedInteraction::progressEnd() { progress_.push_back({QStringLiteral("end"), QString(), QString(), 0}); }

}  // namespace plvx
