/*
 * Checks addresses against a plain local@domain pattern and turns names and subjects into single
 * header-safe lines.
 */
#include "mail/mail_address.h"

#include <QRegularExpression>

namespace plvx::mail {

bool isMailAddress(const QString& address) {
    static const QRegularExpression plain(QStringLiteral(
        "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
        "@[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\z"));
    // The index of '@' equals the length of the local part, so it may be at most 64; a missing '@'
    // fails the pattern.
    return address.size() <= 254 && address.indexOf(u'@') <= 64 && plain.match(address).hasMatch();
}

QString headerSafe(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Line and paragraph separators become blanks too, and simplified then merges runs of blanks
    // and trims.
    for (const QChar c : text) out += c.category() == QChar::Other_Control || c == u'\u2028' || c == u'\u2029' ? u' ' : c;
    return out.simplified();
}

}  // namespace plvx::mail
