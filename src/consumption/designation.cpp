/*
 * Turns typed meter designations into stored text and sort key, and pads search input to one
 * character less than the key width.
 */
#include "consumption/designation.h"

#include "common/texts.h"

namespace plvx::consumption {

std::optional<Designation> normalizeDesignation(const QString& typed) {
    const QString text = numberSuffixBlank(trailingRun(removeBlanks(typed)));
    if (text.isEmpty() || text.size() > kDesignationWidth) return std::nullopt;
    return Designation{text, text.rightJustified(kDesignationWidth, u'0')};
}

QString designationTooLongText() {
    return QStringLiteral("Die Zählernummer darf höchstens 12 Zeichen lang sein (11, wenn sie auf eine Ziffer endet)!");
}

// Only outer blanks are trimmed here; inner blanks stay.
QString searchKey(const QString& typed) { return typed.trimmed().rightJustified(kDesignationWidth - 1, u'0'); }

}  // namespace plvx::consumption
