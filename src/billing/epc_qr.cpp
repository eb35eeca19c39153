#include "billing/epc_qr.h"

#include "common/account_checks.h"
#include "common/creditor_reference.h"

#include <QStringList>
#include <algorithm>

namespace plvx::billing {

namespace {

// The standard's limits: characters of a field, bytes of the whole text.
constexpr int kMaxName = 70;
constexpr int kMaxRemittance = 140;
constexpr int kMaxInformation = 70;
constexpr int kMaxPayloadBytes = 331;
const Money kMaxAmount = Money::fromCents(99'999'999'999);  // 999 999 999,99

// Cut to n characters without splitting a character that takes two UTF-16 units.
QString cut(const QString& text, int n) {
    if (text.size() <= n) return text;
    QString s = text.left(std::max(n, 0));
    if (!s.isEmpty() && s.back().isHighSurrogate()) s.chop(1);
    return s;
}

// One line of the code: line breaks inside a field would shift every field after it.
QString field(const QString& text, int n) {
    QString s = text;
    s.replace(u'\r', u' ').replace(u'\n', u' ');
    return cut(s.trimmed(), n).trimmed();
}

// "Rechnung 2026123, Anna Grün, Jahresrechnung 2026": the invoice as the payer recognises it,
// empty parts left out.
QString payerInformation(const EpcInvoice& invoice) {
    QStringList parts;
    if (invoice.number > 0) parts << QStringLiteral("Rechnung %1").arg(invoice.number);
    for (const QString& part : {invoice.payer.simplified(), invoice.heading.simplified()})
        if (!part.isEmpty()) parts << part;
    return parts.join(QStringLiteral(", "));
}

}  // namespace

QString epcAmountText(Money amount) {
    const std::int64_t cents = amount.roundedToCents().units() / (Money::kScale / 100);
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
}

std::optional<QString> epcPayload(const EpcPayee& payee, const EpcInvoice& invoice) {
    if (invoice.paymentKey != u"u") return std::nullopt;
    if (currencyUnit(invoice.year) != u"€") return std::nullopt;
    const Money amount = invoice.amount.roundedToCents();
    if (amount <= Money() || amount > kMaxAmount) return std::nullopt;
    const BankDataCheck iban = checkIban(payee.iban);
    if (!iban.valid) return std::nullopt;
    const BankDataCheck bic = checkBic(payee.bic);
    const QString name = field(payee.name, kMaxName);
    if (name.isEmpty()) return std::nullopt;

    const std::optional<QString> reference = invoiceReference(invoice.number);
    const QString information = payerInformation(invoice);
    QStringList lines = {QStringLiteral("BCD"),
                         QStringLiteral("002"),
                         QStringLiteral("1"),
                         QStringLiteral("SCT"),
                         bic.valid ? bic.normalized : QString(),
                         name,
                         iban.normalized,
                         QStringLiteral("EUR") + epcAmountText(amount),
                         QString(),
                         reference.value_or(QString()),
                         reference ? QString() : field(information, kMaxRemittance),
                         reference ? field(information, kMaxInformation) : QString()};
    // the standard lets the elements after the last one given be left out
    const auto dropEmptyEnd = [&lines] {
        while (lines.last().isEmpty()) lines.removeLast();
    };
    dropEmptyEnd();
    // The limits count characters, the code's size counts bytes: a text of many umlauts gives
    // up the end of its last line (the payer's information) rather than the code. Name and
    // reference alone never reach the limit.
    QString payload = lines.join(u'\n');
    while (payload.toUtf8().size() > kMaxPayloadBytes && lines.size() > 10) {
        lines.last() = cut(lines.last(), int(lines.last().size()) - 1).trimmed();
        dropEmptyEnd();
        payload = lines.join(u'\n');
    }
    return payload;
}

}  // namespace plvx::billing
