#include "cli/console_interaction.h"

#include <utility>

namespace plvx {

namespace {

// The program's texts break lines with "\r\n", "\n\r" or a lone "\r"; a terminal wants "\n".
QString consoleText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Several of the program's texts start with "Fehler: " themselves; the console labels every error
// once.
QString withoutErrorLabel(QString text) {
    static const QString label = QStringLiteral("Fehler:");
    while (text.startsWith(label)) text = text.mid(label.size()).trimmed();
    return text;
}

}  // namespace

bool ConsoleInteraction::shownAsError(const QString& text) const {
    const QString t = withoutErrorLabel(consoleText(text));
    if (t.isEmpty()) return false;
    // A protocol line is cut to its field's width: the start of an error shown is that error.
    for (const QString& e : errors_)
        if (e == t || (t.size() >= 40 && e.startsWith(t))) return true;
    return false;
}

ConsoleInteraction::ConsoleInteraction(Answer answer, std::FILE* out, std::FILE* err)
    : answer_(answer), out_(out), err_(err) {}

void ConsoleInteraction::information(const QString& text) {
    // The desktop follows some errors with an information box of the same text; here it is said once.
    if (shownAsError(text)) return;
    held_ << consoleText(text);
}

void ConsoleInteraction::finish(bool succeeded) {
    QTextStream& stream = succeeded && !json_ ? out_ : err_;
    for (const QString& text : held_)
        stream << (succeeded ? QStringLiteral("Information: ") + text : QStringLiteral("Fehler: ") + withoutErrorLabel(text))
               << '\n';
    stream.flush();
    held_.clear();
}

void ConsoleInteraction::warning(const QString& text) {
    err_ << "Warnung: " << consoleText(text) << '\n';
    err_.flush();
}

void ConsoleInteraction::error(const QString& text) {
    const QString shown = withoutErrorLabel(consoleText(text));
    // A run that meets the same failure for item after item says it once.
    const bool again = errors_.contains(shown);
    errors_ << shown;
    if (again) return;
    err_ << "Fehler: " << shown << '\n';
    err_.flush();
}

bool ConsoleInteraction::confirm(const QString& text, const QString& yesWord, const QString& noWord) {
    err_ << "Frage: " << consoleText(text) << '\n';
    bool result = false;
    switch (answer_) {
    case Answer::Yes:
        result = true;
        err_ << "Antwort: " << yesWord << " (--yes)\n";
        break;
    case Answer::No:
        err_ << "Antwort: " << noWord << " (--no)\n";
        break;
    case Answer::None:
        err_ << "Antwort: " << noWord << " (weder --yes noch --no angegeben)\n";
        break;
    }
    err_.flush();
    return result;
}

bool ConsoleInteraction::confirmYesNo(const QString& text) {
    return confirm(text, QStringLiteral("Ja"), QStringLiteral("Nein"));
}

bool ConsoleInteraction::confirmOkCancel(const QString& text) {
    return confirm(text, QStringLiteral("OK"), QStringLiteral("Abbrechen"));
}

std::optional<QString> ConsoleInteraction::askText(const QString& title, const QString& prompt,
                                                   const QString& preset) {
    err_ << "Eingabe: " << consoleText(title) << ": " << consoleText(prompt);
    // Nobody types at the console: a value nobody gave is no answer, and no answer cancels, as
    // "Abbrechen" in the window would. Taking the preset would run on with a value nobody chose.
    if (!textAnswer_) {
        err_ << " -> keine Eingabe (abgebrochen)\n";
        err_.flush();
        return std::nullopt;
    }
    // Given once: a refused answer must not be offered again and again.
    const QString answer = *std::exchange(textAnswer_, std::nullopt);
    err_ << " -> " << answer << '\n';
    err_.flush();
    return answer;
}

void ConsoleInteraction::progressStart(const QString& caption, const QString& text, int maximum) {
    err_ << consoleText(caption) << ": " << consoleText(text) << '\n';
    err_.flush();
}

void ConsoleInteraction::progressUpdate(int value, const QString& text) {}

}  // namespace plvx
