#pragma once
// Text for a peer with a narrower character set than ours (a code page, the banks' SEPA set): a
// character the peer lacks is written as its base letters where it has them, so that "Ayşe" stays
// readable as "Ayse" instead of "Ay?e".

#include <QString>
#include <QStringList>

#include <functional>

namespace plvx {

struct Transliteration {
    QString text;
    int transliterated = 0;  // characters written as their base letters
    int substituted = 0;     // characters without base letters in the set, written as the substitute
    QStringList changes;     // each different change once, in the order met: "ş → s", "李 → ?"
};

// Each character (code point) that `allowed` refuses becomes the characters of its compatibility
// decomposition without the accents (ş → s, é → e, ﬁ → fi), or, for the letters and signs that do
// not decompose, those of a small table (Ł → L, ø → o, đ → d, ı → i, Æ → AE, „ → ", – → -, € → EUR),
// when `allowed` takes all of them; else it becomes `substitute` (or nothing when that is null).
Transliteration transliterate(const QString& text, const std::function<bool(char32_t)>& allowed, QChar substitute);

}  // namespace plvx
