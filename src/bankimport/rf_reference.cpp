#include "bankimport/rf_reference.h"

#include "bank/account_checks.h"

#include <vector>

namespace plvx::bankimport {

namespace {

bool isAlnum(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); }

// Checks "RF", two digits, then 1 to 21 letters or digits, and the check digits.
std::optional<QString> checkedPart(const QString& compact) {
    if (compact.size() < 5 || compact.size() > 25 || !compact.startsWith(QLatin1String("RF"))) return std::nullopt;
    if (!compact[2].isDigit() || !compact[3].isDigit()) return std::nullopt;
    for (QChar c : compact)
        if (!isAlnum(c)) return std::nullopt;
    const QString part = compact.mid(4);
    if (!bank::mod97Is1(part + compact.left(4))) return std::nullopt;
    return part;
}

}  // namespace

std::optional<QString> rfReferencePart(const QString& text) {
    QString compact = text;
    compact.remove(u' ').remove(u'-');
    return checkedPart(compact.toUpper());
}

std::optional<QString> findRfReference(const QString& text) {
    const QString upper = text.toUpper();
    for (qsizetype at = upper.indexOf(QLatin1String("RF")); at >= 0; at = upper.indexOf(QLatin1String("RF"), at + 1)) {
        // The reference starts a word.
        if (at > 0 && isAlnum(upper[at - 1])) continue;
        // Gather letters and digits, a single blank or hyphen between groups, up to 25 characters.
        QString compact;
        std::vector<qsizetype> groupEnds;
        qsizetype i = at;
        while (i < upper.size() && compact.size() < 25) {
            if (isAlnum(upper[i])) {
                compact += upper[i++];
                continue;
            }
            if ((upper[i] == u' ' || upper[i] == u'-') && i + 1 < upper.size() && isAlnum(upper[i + 1]) && compact.size() >= 4) {
                groupEnds.push_back(compact.size());
                ++i;
                continue;
            }
            break;
        }
        // A word cut at the greatest length is no whole group.
        if (!(i < upper.size() && isAlnum(upper[i]))) groupEnds.push_back(compact.size());
        // The longest run of whole groups whose check digits fit.
        for (auto end = groupEnds.rbegin(); end != groupEnds.rend(); ++end)
            if (const auto part = checkedPart(compact.left(*end))) return part;
    }
    return std::nullopt;
}

QString makeRfReference(const QString& reference) {
    const QString ref = reference.toUpper();
    // Check digits = 98 − (reference + "RF00" mod 97), computed piecewise over the digit string.
    QString digits;
    for (QChar c : QString(ref + QStringLiteral("RF00")))
        digits += c.isDigit() ? QString(c) : QString::number(c.unicode() - u'A' + 10);
    int rest = 0;
    for (QChar d : digits) rest = (rest * 10 + (d.unicode() - u'0')) % 97;
    return QStringLiteral("RF%1").arg(98 - rest, 2, 10, QLatin1Char('0')) + ref;
}

}  // namespace plvx::bankimport
