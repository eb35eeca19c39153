#pragma once
// Meter designations and their sort keys. A designation loses its blanks and a trailing run of
// letters is cut to its first letter; one ending in a digit gets a blank appended, so that "12 "
// sorts before "12A". The sort key is the designation left-padded with "0" to the key width.

#include <QString>
#include <optional>

namespace plvx::consumption {

inline constexpr int kDesignationWidth = 12;  // ZBez, ZNr, HZBez, HZNr

struct Designation {
    QString text;  // stored as ZBez / HZBez
    QString key;   // stored as ZNr / HZNr
};

// The normalized designation and its key; nothing for a text without any character left, or one
// whose normalized form is longer than the key width (a blank appended to 12 digits would not fit).
std::optional<Designation> normalizeDesignation(const QString& typed);

// "Die Zählernummer darf höchstens 12 Zeichen lang sein (11, wenn sie auf eine Ziffer endet)!"
QString designationTooLongText();

// What the window's search field looks for: the typed number left-padded with "0" to 11
// characters, so that "12" finds both "12 " and "12A".
QString searchKey(const QString& typed);

}  // namespace plvx::consumption
