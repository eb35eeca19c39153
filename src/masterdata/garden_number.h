#pragma once
// The garden number: from the text typed in "Garten Nr." come the designation GBez that users
// see and the key GNr that orders the gardens, number first and then a letter suffix.

#include <QString>
#include <optional>

namespace plvx::masterdata {

struct GardenNumber {
    QString GBez;  // "12 ", "12A"
    QString GNr;   // "000000012 ", "000000012A"
};

// Nothing for an empty text or one of blanks only. Trailing blanks go, a run of letters at the
// end is cut to its first letter, a number gets one blank so that "12 " sorts before "12A";
// the designation keeps the field's ten characters, the key is it padded with "0" to ten.
std::optional<GardenNumber> gardenNumberFor(const QString& typed);

}  // namespace plvx::masterdata
