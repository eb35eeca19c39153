#include "common/creditor_reference.h"

#include "common/account_checks.h"

namespace plvx {

namespace {

constexpr int kMaxBody = 21;

bool digit(QChar c) { return c >= u'0' && c <= u'9'; }
bool alphanumeric(QChar c) { return digit(c) || (c >= u'A' && c <= u'Z'); }

// Upper case, without blanks of any kind.
QString compact(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace()) s += c.toUpper();
    return s;
}

bool validBody(const QString& body) {
    if (body.isEmpty() || body.size() > kMaxBody) return false;
    for (const QChar c : body)
        if (!alphanumeric(c)) return false;
    return true;
}

}  // namespace

std::optional<QString> creditorReference(const QString& body) {
    const QString b = body.toUpper();
    if (!validBody(b)) return std::nullopt;
    // As for an IBAN, "RF" and the check digits are read behind the body (ISO 7064 mod 97-10).
    return QStringLiteral("RF") + mod97CheckDigits(b + QStringLiteral("RF")) + b;
}

std::optional<QString> parseCreditorReference(const QString& text) {
    const QString s = compact(text);
    if (s.size() < 5 || !s.startsWith(QLatin1String("RF")) || !digit(s.at(2)) || !digit(s.at(3))) return std::nullopt;
    const QString body = s.mid(4);
    if (!validBody(body) || !mod97Is1(body + s.left(4))) return std::nullopt;
    return s;
}

std::optional<QString> invoiceReference(qint64 rechnungsnr) {
    if (rechnungsnr < 1) return std::nullopt;
    return creditorReference(QString::number(rechnungsnr));
}

std::optional<qint64> invoiceNumberOfReference(const QString& text) {
    const std::optional<QString> ref = parseCreditorReference(text);
    if (!ref) return std::nullopt;
    const QString body = ref->mid(4);
    bool ok = false;
    const qint64 n = body.toLongLong(&ok);
    // only the form we write: the number's digits, no leading zero
    if (!ok || QString::number(n) != body) return std::nullopt;
    return n;
}

QList<qint64> invoiceNumbersInText(const QString& text) {
    const QString upper = text.toUpper();
    QList<qint64> found;
    // The digit run starting at `from`, and where it ends.
    const auto digitsAt = [&upper](qsizetype from) {
        qsizetype end = from;
        while (end < upper.size() && digit(upper.at(end))) ++end;
        return end;
    };
    for (qsizetype at = upper.indexOf(QLatin1String("RF")); at >= 0; at = upper.indexOf(QLatin1String("RF"), at + 2)) {
        qsizetype end = digitsAt(at + 2);
        if (end < upper.size() && alphanumeric(upper.at(end))) continue;  // not a reference of digits
        QString candidate = upper.mid(at, end - at);
        // the printed form: "RF60" and groups of four after single blanks, the last one shorter
        // or the last before something else
        if (candidate.size() == 4) {
            qsizetype group = 4;
            while (group == 4 && end + 1 < upper.size() && upper.at(end) == u' ' && digit(upper.at(end + 1))) {
                const qsizetype next = digitsAt(end + 1);
                group = next - end - 1;
                if (group > 4 || (next < upper.size() && alphanumeric(upper.at(next)))) break;
                candidate += upper.mid(end + 1, group);
                end = next;
            }
        }
        if (const std::optional<qint64> n = invoiceNumberOfReference(candidate); n && !found.contains(*n)) found << *n;
    }
    return found;
}

}  // namespace plvx
