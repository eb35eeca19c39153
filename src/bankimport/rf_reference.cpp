#include "bankimport/rf_reference.h"

#include "common/creditor_reference.h"

#include <vector>

namespace plvx::bankimport {

namespace {

bool isAlnum(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); }

// A whole reference "RF" + check digits + 1 to 21 letters or digits whose check digits fit: its
// reference part. The check is the one of the references our letters carry.
std::optional<QString> checkedPart(const QString& compact) {
    if (compact.contains(u' ')) return std::nullopt;
    const std::optional<QString> reference = parseCreditorReference(compact);
    if (!reference) return std::nullopt;
    return reference->mid(4);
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

QString makeRfReference(const QString& reference) { return creditorReference(reference).value_or(QString()); }

}  // namespace plvx::bankimport
