#pragma once
// What may go into the head of a message built from member data: an address is taken only when
// it is a plain address (no display name, no line break, no spaces or brackets that could end
// the header and start another one); a name loses its line breaks and control characters.

#include <QString>

namespace plvx::mail {

// A plain address "local@domain": at most 254 characters, the local part of the characters an
// address may hold unquoted, a domain of letters, digits and hyphens in dot-separated labels.
bool isMailAddress(const QString& address);

// The text with every line break, tab and other control character turned into a blank, blanks
// run together and trimmed: a name or subject that cannot break a header line.
QString headerSafe(const QString& text);

}  // namespace plvx::mail
