/*
 * Rewrites a text for a narrower character set one code point at a time. Allowed characters are
 * copied; the others go to baseOf, which first tries the NFKD decomposition with its combining
 * marks removed and then a fixed table of letters and signs that do not decompose. A replacement
 * is used only if the caller's filter takes every character of it; otherwise the substitute goes
 * in. The counters and the change list note which way each character went.
 */
#include "common/transliteration.h"

#include <QChar>

namespace plvx {

namespace {

// Letters and signs without a decomposition to their base letters.
struct Base {
    char32_t c;
    const char* base;
};
constexpr Base kBases[] = {
    {U'Ł', "L"},  {U'ł', "l"},  {U'Ø', "O"},  {U'ø', "o"},  {U'Đ', "D"},  {U'đ', "d"},   {U'Ð', "D"},
    {U'ð', "d"},  {U'ı', "i"},  {U'Æ', "AE"}, {U'æ', "ae"}, {U'Œ', "OE"}, {U'œ', "oe"},  {U'Þ', "Th"},
    {U'þ', "th"}, {U'ß', "ss"}, {U'ẞ', "SS"}, {U'Ħ', "H"},  {U'ħ', "h"},  {U'Ŧ', "T"},   {U'ŧ', "t"},
    {U'Ŋ', "N"},  {U'ŋ', "n"},  {U'ĸ', "k"},  {U'ƒ', "f"},  {U'ȷ', "j"},  {U'€', "EUR"}, {U'–', "-"},
    {U'—', "-"},  {U'‐', "-"},  {U'‑', "-"},  {U'−', "-"},  {U'‘', "'"},  {U'’', "'"},   {U'‚', "'"},
    {U'‹', "'"},  {U'›', "'"},  {U'´', "'"},  {U'`', "'"},  {U'“', "\""}, {U'”', "\""},  {U'„', "\""},
    {U'«', "\""}, {U'»', "\""}, {U'•', "."},  {U'·', "."},  {U'×', "x"},
};

bool isMark(char32_t c) {
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing;
}

bool allAllowed(const QString& s, const std::function<bool(char32_t)>& allowed) {
    // An empty decomposition counts as refused, so a character that decomposes to marks alone goes
    // on to the table or the substitute.
    if (s.isEmpty()) return false;
    for (const char32_t c : s.toUcs4())
        if (!allowed(c)) return false;
    return true;
}

// The base letters of `c`, or an empty text.
QString baseOf(char32_t c, const std::function<bool(char32_t)>& allowed) {
    QString decomposed;
    // NFKD puts the base letters first and the accents after as combining marks, which are dropped
    // here: "é" gives "e" and U+0301, kept as "e".
    for (const char32_t d : QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD).toUcs4())
        if (!isMark(d)) decomposed += QString::fromUcs4(&d, 1);
    // The decomposition takes precedence; the table is reached only when it is empty or holds a
    // refused character, as for "Ł", which does not decompose.
    if (allAllowed(decomposed, allowed)) return decomposed;
    for (const Base& b : kBases)
        if (b.c == c) {
            const QString base = QString::fromUtf8(b.base);
            // No partial replacement: a table entry with any refused character yields no base at
            // all.
            return allAllowed(base, allowed) ? base : QString();
        }
    return {};
}

}  // namespace

Transliteration transliterate(const QString& text, const std::function<bool(char32_t)>& allowed, QChar substitute) {
    Transliteration out;
    out.text.reserve(text.size());
    // toUcs4 joins surrogate pairs, so a character outside the BMP is handled and counted as one.
    for (const char32_t c : text.toUcs4()) {
        const QString original = QString::fromUcs4(&c, 1);
        if (allowed(c)) {
            out.text += original;
            continue;
        }
        QString written = baseOf(c, allowed);
        if (!written.isEmpty()) {
            ++out.transliterated;
        } else {
            // With a null substitute the character is dropped, yet still counted as substituted
            // and listed with nothing after the arrow.
            if (!substitute.isNull()) written = substitute;
            ++out.substituted;
        }
        out.text += written;
        const QString change = original + QStringLiteral(" → ") + written;
        // The linear search keeps each change once, in the order first met.
        if (!out.changes.contains(change)) out.changes << change;
    }
    return out;
}

}  // namespace plvx
