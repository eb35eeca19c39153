/*
 * Reads an MT940 file into one statement by two readings of the same decoded text. A light scan of
 * the tags collects what the AqBanking importer does not return: reference, sequence, account,
 * balances and each entry's :86: field. The importer itself reads the transactions. The two
 * readings are paired by position, so the i-th :86: slot of the scan belongs to the i-th imported
 * transaction, and both counts must agree before any entry is built. Returned debits then get a
 * reason code, the bank's charges and their original amount.
 */
#include "bankimport/mt940_reader.h"

#include "bankimport/aqbanking_import.h"
#include "bankimport/return_reasons.h"
#include "common/texts.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace plvx::bankimport {

namespace {

// The importer's settings: every message (no :20: is skipped), the booking date where the bank
// gives one, nothing of :61: added to the purpose.
const QByteArray kProfile = R"(
char name="plvx-mt940"
char type="swift"
int import="1"
params {
  char type="mt940"
  char dateFallback="valutaDate"
  char readExtraData61="no"
  int skipFileLines=0
  int skipDocLines=0
}
)";

// One message (one statement of a day) as far as this reader needs it.
struct Message {
    // Trimmed contents of :20:, :25: and :28C:, of the first :60x: and of the last :62x: of the
    // message.
    QString reference, account, sequence, opening, closing;
    std::vector<QString> field86;  // one per :61:, empty where it has none
};

// Splits the text into messages, one per :20:, keeping only the fields named above; tags before
// the first :20: are dropped.
std::vector<Message> scanMessages(const QString& text) {
    static const QRegularExpression tag(QStringLiteral("^:(\\d\\d[A-Z]?):(.*)$"));
    std::vector<Message> out;
    QString field, content;
    // Applies the field gathered so far to the current message, then clears it so the next tag
    // starts fresh.
    auto flush = [&] {
        if (field.isEmpty()) return;
        if (field == QLatin1String("20")) {
            out.push_back({});
            out.back().reference = content.trimmed();
        } else if (!out.empty()) {
            Message& m = out.back();
            if (field == QLatin1String("25")) m.account = content.trimmed();
            else if (field == QLatin1String("28C")) m.sequence = content.trimmed();
            else if (field.startsWith(QLatin1String("60")) && m.opening.isEmpty()) m.opening = content.trimmed();
            else if (field.startsWith(QLatin1String("62"))) m.closing = content.trimmed();
            else if (field == QLatin1String("61")) m.field86.emplace_back();
            else if (field == QLatin1String("86") && !m.field86.empty() && m.field86.back().isEmpty()) m.field86.back() = content;
        }
        field.clear();
        content.clear();
    };
    for (const QString& raw : text.split(u'\n')) {
        const QString line = QString(raw).remove(u'\r');
        if (const auto m = tag.match(line); m.hasMatch()) {
            flush();
            field = m.captured(1);
            content = m.captured(2);
        } else if (line.trimmed() == QLatin1String("-")) {
            flush();
        } else if (!field.isEmpty()) {
            content += line;  // a line break is no content in MT940
        }
    }
    // Applies the last field of a file that does not end with "-".
    flush();
    return out;
}

// "?34912" in a :86: field: the subfields by their numbers.
QString subfield(const QString& f86, int number) {
    static const QRegularExpression sub(QStringLiteral("\\?(\\d\\d)"));
    QString out;
    auto it = sub.globalMatch(f86);
    std::vector<std::pair<int, qsizetype>> marks;
    while (it.hasNext()) {
        const auto m = it.next();
        marks.emplace_back(m.captured(1).toInt(), m.capturedEnd());
    }
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i].first == number) {
            // A part runs to the start of the next "?nn" mark (its end minus three) or to the
            // text's end. For "?20ABC?34912", subfield 20 gives "ABC" and subfield 34 gives "912".
            // A number that appears more than once is joined.
            const qsizetype end = i + 1 < marks.size() ? marks[i + 1].second - 3 : f86.size();
            out += f86.mid(marks[i].second, end - marks[i].second);
        }
    return out.trimmed();
}

// "C260301EUR1000,00": the balance with its sign.
std::optional<Money> balanceOf(const QString& field) {
    static const QRegularExpression re(QStringLiteral("^([CD])\\d{6}EUR(\\d{1,15}(,\\d{0,2})?)$"));
    const auto m = re.match(field);
    if (!m.hasMatch()) return std::nullopt;
    const auto amount = Money::parse(m.captured(2));
    if (!amount) return std::nullopt;
    // A D (debit) balance is negated; any other shape of field gives nothing.
    return m.captured(1) == QLatin1String("D") ? -*amount : *amount;
}

QString digitMod97(const QString& digits) {
    int rest = 0;
    // The remainder is built digit by digit so that long numbers need no big integers: "123" gives
    // 1, then 12, then 123 % 97 = 26.
    for (QChar d : digits) rest = (rest * 10 + (d.unicode() - u'0')) % 97;
    return QString::number(rest);
}

// "12030000/0000202051" or "BYLADEM1001/DE02…" or "DE02…": the IBAN of the account.
QString accountIban(const QString& field) {
    const QString f = QString(field).remove(u' ').toUpper();
    // Blanks are removed before the split. Without a slash, the whole field is tested as an IBAN.
    const QString right = f.section(u'/', -1);
    static const QRegularExpression iban(QStringLiteral("^[A-Z]{2}\\d\\d[A-Z0-9]{10,30}$"));
    if (iban.match(right).hasMatch()) return right;
    // Bank code and account number, the account number perhaps followed by its currency.
    static const QRegularExpression currency(QStringLiteral("[A-Z]{3}$"));
    // For "12030000/0000202051EUR" this gives bank code 12030000 and account 0000202051. A field
    // that is neither an IBAN nor split by a slash gives an empty IBAN.
    return f.contains(u'/') ? germanIban(f.section(u'/', 0, 0), QString(right).remove(currency)) : QString();
}

// Charges the bank names in the purpose of a returned debit ("ENTGELT 3,50", "ENTG.10,50").
Money chargesIn(const QString& text) {
    // Only the first keyword with an amount in comma notation counts. With no match, a default
    // Money is returned.
    static const QRegularExpression re(QStringLiteral("\\b(?:ENTGELT|ENTG\\.?|GEBUEHR|GEBÜHR|AUSLAGEN)\\s*(?:EUR\\s*)?(\\d{1,6},\\d\\d)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch()) return {};
    return Money::parse(m.captured(1)).value_or(Money());
}

}  // namespace

QString germanIban(const QString& bankCode, const QString& accountNumber) {
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    // The bank code must be exactly 8 digits and the account 1 to 10 digits. Shorter accounts are
    // padded with zeros on the left.
    if (bankCode.size() != 8 || accountNumber.isEmpty() || accountNumber.size() > 10 || !digits.match(bankCode).hasMatch() ||
        !digits.match(accountNumber).hasMatch())
        return {};
    const QString bban = bankCode + accountNumber.rightJustified(10, u'0');
    // This is the IBAN check: the mod-97 remainder of the BBAN followed by the country and
    // placeholder digits, subtracted from 98 and written with two digits.
    const int check = 98 - digitMod97(bban + QStringLiteral("131400")).toInt();
    return QStringLiteral("DE%1").arg(check, 2, 10, QLatin1Char('0')) + bban;
}

bool looksLikeMt940(const QByteArray& bytes) {
    // Only the head of the file is searched, so a large file is recognised without scanning it
    // all.
    const QByteArray head = bytes.left(8192);
    return head.contains(":20:") && (head.contains(":25:") || head.contains(":61:"));
}

ReadResult readMt940(const QByteArray& bytes) {
    if (bytes.size() > kMaxStatementBytes) return ReadResult::failed(QStringLiteral("Die Datei ist zu groß für einen Kontoauszug."));
    // Banks write MT940 in their 8-bit code page; the importer and this reader take UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Text that is not valid UTF-8 is decoded again from the bytes, so both readings work on the
    // same text.
    if (utf8.hasError()) text = fromWindows1252(bytes);

    const std::vector<Message> messages = scanMessages(text);
    if (messages.empty()) return ReadResult::failed(QStringLiteral("Die Datei enthält keinen MT940-Kontoauszug."));
    ParsedStatement s;
    s.format = StatementFormat::Mt940;
    s.accountIban = accountIban(messages.front().account);
    // The check runs before the empty test. If every account is unreadable, they agree and the
    // next check reports the unreadable account, shortened to 40 characters.
    for (const Message& m : messages)
        if (accountIban(m.account) != s.accountIban)
            return ReadResult::failed(QStringLiteral("Die Datei enthält Auszüge mehrerer Konten; bitte jedes für sich einlesen."));
    if (s.accountIban.isEmpty())
        return ReadResult::failed(QStringLiteral("Das Konto des Auszugs (%1) ist keine IBAN und keine Bankleitzahl mit Kontonummer.")
                                      .arg(messages.front().account.left(40)));
    s.sequence = messages.front().sequence;
    // Several days give "first-last" of their :28C: values, cut to 20 characters. The id joins the
    // first :20: with the sequence, up to 35 characters.
    if (messages.size() > 1) s.sequence += u'-' + messages.back().sequence;
    s.sequence = s.sequence.left(20);
    s.id = QString(messages.front().reference + u' ' + s.sequence).left(35);
    const auto opening = balanceOf(messages.front().opening), closing = balanceOf(messages.back().closing);
    // The balances are kept only when the first message's opening and the last message's closing
    // both parse.
    s.hasBalances = opening && closing;
    if (s.hasBalances) {
        s.openingBalance = *opening;
        s.closingBalance = *closing;
    }
    std::vector<QString> fields86;
    // The :86: slots of all messages are joined in file order, matching the order in which the
    // importer's transactions are collected below.
    for (const Message& m : messages) fields86.insert(fields86.end(), m.field86.begin(), m.field86.end());
    if (int(fields86.size()) > kMaxStatementEntries) return ReadResult::failed(QStringLiteral("Der Kontoauszug hat zu viele Buchungen."));

    const AqImport imported = importWithAqBanking("swift", kProfile, text);
    if (!imported.error.isEmpty()) return ReadResult::failed(imported.error);
    std::vector<const AqTransaction*> txs;
    for (const AqAccount& a : imported.accounts)
        for (const AqTransaction& t : a.transactions) txs.push_back(&t);
    // Both readings must see the same entries, or the ?34 codes would land on the wrong ones.
    if (txs.size() != fields86.size())
        return ReadResult::failed(QStringLiteral("Die MT940-Datei ist nicht vollständig lesbar (%1 Umsätze, %2 gelesen).")
                                      .arg(fields86.size())
                                      .arg(txs.size()));
    for (size_t i = 0; i < txs.size(); ++i) {
        const AqTransaction& t = *txs[i];
        auto read = entryOf(t);
        if (!read) return ReadResult::failed(QStringLiteral("Buchung %1: Buchungsdatum fehlt.").arg(i + 1));
        StatementEntry& e = *read;
        if (isReturnCode(t.transactionCode) || isReturnText(t.transactionText)) {
            const QString supplement = subfield(fields86[i], 34);
            QString reason = reasonCodeIn(e.remittance + u' ' + e.bookingText);
            // A code found in the remittance or booking text takes precedence. Otherwise the ?34
            // supplement gives "TS" plus its first three characters, or NARR when there is none.
            if (reason.isEmpty()) reason = supplement.isEmpty() ? QStringLiteral("NARR") : QStringLiteral("TS") + supplement.left(3);
            e.returnReason = reason;
            e.charges = chargesIn(e.remittance);
        }
        // The original amount is the entry's size less the charges: a return of −53,50 with
        // "ENTGELT 3,50" gives 50,00.
        if (e.isReturn()) e.originalAmount = (e.amount.isNegative() ? -e.amount : e.amount) - e.charges;
        s.entries.push_back(std::move(e));
    }
    s.spanEntries();
    return {std::move(s), {}};
}

}  // namespace plvx::bankimport
