/*
 * Builds the payment lines of an annual invoice. placeholderValues gathers one letter's values,
 * filled puts them in line by line, broken wraps each result to kPaymentLineWidth, and
 * keptTextLines trims the end; paymentTextLines drives these steps. paymentBlockCode and
 * paymentDate supply the block and the date that the caller passes in.
 */
#include "billing/payment_texts.h"

#include "common/account_checks.h"
#include "common/creditor_reference.h"
#include "billing/invoice_print_lines.h"
#include "common/dates.h"

#include <QHash>
#include <QRegularExpression>

namespace plvx::billing {

namespace {

constexpr int kDaysToPay = 14;

QHash<QString, QString> placeholderValues(const PaymentFacts& f) {
    // With no reference, {Referenz} becomes empty, and so does {Rechnungsnr} for invoice number 0,
    // so lines holding only these are dropped.
    const std::optional<QString> reference = invoiceReference(f.invoiceNumber);
    return {
        {QStringLiteral("Betrag"), f.amount.toGerman(f.currency)},
        {QStringLiteral("Fälligkeit"), f.date},
        {QStringLiteral("Empfänger"), f.account.payee.simplified()},
        {QStringLiteral("IBAN"), groupedByFour(f.account.iban)},
        {QStringLiteral("BIC"), f.account.bic.simplified()},
        {QStringLiteral("Bank"), f.account.bank.simplified()},
        {QStringLiteral("Referenz"), reference ? groupedByFour(*reference) : QString()},
        {QStringLiteral("Rechnungsnr"), f.invoiceNumber > 0 ? QString::number(f.invoiceNumber) : QString()},
        {QStringLiteral("Mandatsreferenz"), f.mandateId.simplified()},
        {QStringLiteral("Gläubiger-ID"), f.account.creditorId.simplified()},
    };
}

// The line with its placeholders filled in; nothing when it had some and all came out empty.
std::optional<QString> filled(const QString& line, const QHash<QString, QString>& values) {
    // Matches braces with no braces inside; the name is trimmed, so "{ IBAN }" matches too.
    static const QRegularExpression placeholder(QStringLiteral("\\{([^{}]*)\\}"));
    QString out;
    qsizetype from = 0;
    int named = 0, empty = 0;
    for (auto it = placeholder.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto value = values.constFind(m.captured(1).trimmed());
        // `from` is left unchanged, so the unknown text is copied with the next piece.
        if (value == values.cend()) continue;  // not ours: stays as typed
        out += QStringView(line).mid(from, m.capturedStart() - from);
        out += *value;
        from = m.capturedEnd();
        ++named;
        if (value->isEmpty()) ++empty;
    }
    out += QStringView(line).mid(from);
    // "BIC: {BIC}" with no BIC has named 1 and empty 1 and is dropped; "{IBAN} {BIC}" with an IBAN
    // has named 2 and empty 1 and is kept; a line without placeholders has named 0 and is kept.
    if (named > 0 && empty == named) return std::nullopt;
    return out;
}

// A line broken at blanks into pieces of at most `width` characters; a word longer than that is
// cut.
QStringList broken(const QString& line, int width) {
    if (line.size() <= width) return {line};
    QStringList out;
    QString rest = line;
    while (rest.size() > width) {
        // Searches backward from index `width`, so each piece has at most `width` characters. With
        // no usable blank (none, or only at position 0), the line is cut hard; a 70-character line
        // with its last fitting blank at 50 gives a 50-character piece, then the trimmed rest of
        // 19.
        qsizetype cut = rest.lastIndexOf(u' ', width);
        if (cut <= 0) cut = width;
        out << rest.left(cut).trimmed();
        rest = rest.mid(cut).trimmed();
    }
    if (!rest.isEmpty()) out << rest;
    return out;
}

}  // namespace

QString paymentBlockCode(const QString& paymentKey) {
    if (paymentKey == u"l" || paymentKey == u"b") return paymentKey;
    return QStringLiteral("u");
}

QString paymentDate(const QString& termin, const QString& rechnungsdatum) {
    if (const auto own = parseDate(termin)) return formatDate(*own);
    if (const auto invoiced = parseDate(rechnungsdatum)) return formatDate(invoiced->addDays(kDaysToPay));
    return QString();
}

QStringList paymentTextLines(const QStringList& stored, const QStringList& shipped, const PaymentFacts& facts) {
    // Compared after rounding to cents, so an amount below half a cent asks for nothing.
    if (facts.amount.roundedToCents() <= Money()) return {};
    // An empty `stored` list also counts as blank, so the shipped text is used.
    bool blank = true;
    for (const QString& l : stored)
        if (!l.trimmed().isEmpty()) blank = false;
    const QHash<QString, QString> values = placeholderValues(facts);
    QStringList out;
    for (const QString& line : blank ? shipped : stored)
        if (const std::optional<QString> f = filled(line, values)) out << broken(*f, kPaymentLineWidth);
    return keptTextLines(out);
}

}  // namespace plvx::billing
