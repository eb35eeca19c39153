/*
 * Builds the XML of a stored SEPA message (direct debit or credit transfer) together with its
 * protocol lines. buildSepaXml reads the group header and blocks through readSepaHeader and fills
 * each block's payments from PAYMENT in numeric PaymentID order. It then hands the SepaMessage to
 * writeSepaXml. writeSepaXml writes the fixed header lines itself and the body through LineWriter,
 * which escapes values with appendEscaped, indents by depth and ends each line with CR LF. Block
 * headers, transactions and amendment details are written by helpers against a PaymentColumns
 * index built once per block, and sortByPaymentId follows the same order as the PAYMENT query.
 */
#include "bank/sepa_writer.h"

#include "common/sepa_format.h"

#include <QDate>
#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace plvx::bank {
namespace {

// Character data as the XML writer of the program has always put it: "<", ">", "&" and '"' as
// entities; tab, line feed and carriage return as they are; other control characters and the
// non-characters U+FFFE and U+FFFF left out. A lone surrogate cannot be encoded: it goes in as
// its raw three bytes, so that the schema check refuses the file instead of it being written
// with a changed value.
void appendEscaped(std::string& out, const QString& s) {
    // utf16() gives the raw UTF-16 units, so a character outside the BMP arrives as two units and
    // is recombined below.
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    // Room for the longest form of every character (an entity of six bytes), written through a
    // pointer and cut to what was written.
    const size_t start = out.size();
    // Six bytes per unit cover every case: an entity takes at most six, a BMP character at most
    // three, and a surrogate pair takes four bytes for two units. Example: "a<é" has 3 units and
    // reserves 18 bytes, of which 1 + 4 + 2 = 7 are written.
    out.resize(start + size_t(n) * 6);
    char* o = out.data() + start;
    auto put = [&o](const char* text, size_t length) {
        std::memcpy(o, text, length);
        o += length;
    };
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = p[i];
        // Printable ASCII, the common case, is copied byte for byte apart from the four escaped
        // characters.
        if (c >= 0x20 && c < 0x80) {
            switch (c) {
            case u'<': put("&lt;", 4); break;
            case u'>': put("&gt;", 4); break;
            case u'&': put("&amp;", 5); break;
            case u'"': put("&quot;", 6); break;
            default: *o++ = char(c);
            }
            ++i;
            continue;
        }
        // Below, two bytes serve up to U+07FF (é, U+00E9, becomes C3 A9) and four bytes a valid
        // surrogate pair; three bytes serve everything else, including a lone surrogate.
        if (c == u'\t' || c == u'\n' || c == u'\r') {
            *o++ = char(c);
        } else if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
            // left out
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            // Example: the pair D83D DE00 gives U+1F600, written as F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, p[i + 1]);
            *o++ = char(0xF0 | (u >> 18));
            *o++ = char(0x80 | ((u >> 12) & 0x3F));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
            // Skips the low surrogate already used; with the ++i below, a pair advances i by two.
            ++i;
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
        ++i;
    }
    // Cuts the reserved room back to what was written.
    out.resize(size_t(o - out.data()));
}

// One element per line at its depth, CR LF, two blanks per depth, straight into UTF-8 bytes.
class LineWriter {
public:
    // Writes straight into the caller's string through a reference, so the string must outlive the
    // writer.
    explicit LineWriter(std::string* out) : out_(*out) {}
    void open(const char* name) {
        indent();
        out_.append(1, '<').append(name).append(">\r\n");
        // close() writes the stored name back, so it must point to storage that lives on; every
        // call here passes a string literal.
        names_.push_back(name);
    }
    // Each close() must pair with an earlier open(), and at least one element must be open.
    void close() {
        const char* name = names_.back();
        names_.pop_back();
        // The name is popped before indenting, so the end tag lines up with its start tag.
        indent();
        out_.append("</", 2).append(name).append(">\r\n");
    }
    void leaf(const char* name, const QString& value) {
        indent();
        // Element names are written unescaped; only the value goes through appendEscaped.
        out_.append(1, '<').append(name).append(1, '>');
        appendEscaped(out_, value);
        out_.append("</", 2).append(name).append(">\r\n");
    }
    void amount(const QString& value) {
        indent();
        out_.append("<InstdAmt Ccy=\"EUR\">");
        appendEscaped(out_, value);
        out_.append("</InstdAmt>\r\n");
    }
    // Nested single-child elements ending in one value: path {"Id", "IBAN"}.
    void path(std::initializer_list<const char*> names, const QString& value) {
        // Example: path({"DbtrAcct", "Id", "IBAN"}, x) opens DbtrAcct and Id, writes
        // <IBAN>x</IBAN>, then closes both. The list must hold at least one name.
        const auto* last = names.end() - 1;
        int opened = 0;
        for (const auto* n = names.begin(); n != last; ++n, ++opened) open(*n);
        leaf(*last, value);
        while (opened--) close();
    }

private:
    // The depth is the number of open elements, so an element at depth 2 gets four blanks.
    void indent() { out_.append(names_.size() * 2, ' '); }
    std::string& out_;
    std::vector<const char*> names_;
};

QString isoDate(const QVariant& stored) {
    // Dates are stored as "yyyy-mm-dd": such a text of a real date is its own ISO form.
    const QString text = stored.toString();
    // A yyyy-mm-dd text whose eight digits form a valid date is returned as it is, without a round
    // trip through QDate.
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        int digits[8], n = 0;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            if (text[i] >= u'0' && text[i] <= u'9') digits[n++] = text[i].unicode() - u'0';
        if (n == 8 && QDate(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3], digits[4] * 10 + digits[5],
                            digits[6] * 10 + digits[7])
                          .isValid())
            return text;
    }
    // Other texts are tried as an ISO date, then as dd.MM.yyyy; a text that is neither is written
    // unchanged.
    QDate d = QDate::fromString(stored.toString(), Qt::ISODate);
    if (!d.isValid()) d = QDate::fromString(stored.toString(), QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? d.toString(Qt::ISODate) : stored.toString();
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Id / PrvtId / Othr / (Id, SchmeNm / Prtry "SEPA") of a creditor scheme identification.
void writeCreditorId(LineWriter& w, const QString& id) {
    w.open("Id");
    w.open("PrvtId");
    w.open("Othr");
    w.leaf("Id", id);
    w.path({"SchmeNm", "Prtry"}, QStringLiteral("SEPA"));
    w.close();
    w.close();
    w.close();
}

void writeBlockHeader(LineWriter& w, const storage::Row& b, SepaKind kind) {
    const bool dd = kind == SepaKind::DirectDebit;
    w.leaf("PmtInfId", b.text("InfoID"));
    w.leaf("PmtMtd", b.text("PaymentMethod"));
    // Only a stored text equal to TRUE, in any case, gives true; anything else, the empty text
    // included, gives false.
    w.leaf("BtchBookg", boolText(b.text("BatchBooking").compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0));
    w.leaf("NbOfTxs", QString::number(b.integer("NumberOfTransactions")));
    w.leaf("CtrlSum", controlSumText(b.money("ControlSum")));
    w.open("PmtTpInf");
    w.path({"SvcLvl", "Cd"}, b.text("ServiceLevelCode"));
    // Only a direct debit block carries the local instrument and the sequence type. The party,
    // account and agent below are the block owner's for both kinds: creditor for a direct debit,
    // debtor for a credit transfer.
    if (dd) {
        w.path({"LclInstrm", "Cd"}, b.text("LocalInstrumentCode"));
        w.leaf("SeqTp", b.text("SequenceType"));
    }
    w.close();
    w.leaf(dd ? "ReqdColltnDt" : "ReqdExctnDt", isoDate(b.value("RequestedDate")));
    w.path({dd ? "Cdtr" : "Dbtr", "Nm"}, b.text("AuftraggeberName"));
    w.path({dd ? "CdtrAcct" : "DbtrAcct", "Id", "IBAN"}, compactUpper(b.text("IBAN")));
    w.path({dd ? "CdtrAgt" : "DbtrAgt", "FinInstnId", "BIC"}, compactUpper(b.text("BIC")));
    w.leaf("ChrgBr", b.text("ChargeBearer"));
    if (dd) {
        w.open("CdtrSchmeId");
        writeCreditorId(w, b.text("CreditorID"));
        w.close();
    }
}

// The columns of a stored payment that the XML writes, found by name once per message (as
// storage::Row finds them: the exact name, else the name in any case).
struct PaymentColumns {
    explicit PaymentColumns(const QStringList& names) : names_(names) {}
    int find(const char* column) const {
        // An exact match over all names is tried first, then a match in any case. A missing column
        // throws std::logic_error, so a payment result without one of the listed columns cannot be
        // written.
        const QLatin1StringView name(column);
        for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
            for (qsizetype i = 0; i < names_.size(); ++i)
                if (names_.at(i).compare(name, cs) == 0) return int(i);
        throw std::logic_error(std::string("no column ") + column + " in the payments");
    }
    // names_ is declared before the index members, so it is already set when their initializers
    // call find(); declared after them, find would search a list not yet built.
    const QStringList names_;
    const int id = find("PaymentID"), amount = find("InstructedAmount"), mandatId = find("MandatID"),
              signDate = find("SignDate"), amended = find("AmendmentIndicator"), iban = find("IBAN"), bic = find("BIC"),
              remittance = find("RemittanceInfo"), name = find("NameZahler"), originalMandatId = find("OriginalMandatID"),
              originalCreditorId = find("OriginalCreditorID"), originalCreditorName = find("OriginalCreditorName"),
              originalIban = find("OriginalIBAN"), originalBic = find("OriginalBIC");
};

using PaymentRow = std::vector<QVariant>;

// One payment's values, each converted once for the XML and the protocol.
struct PaymentTexts {
    // Reads values by the positions from PaymentColumns, so each row must hold at least as many
    // values as there are column names. The stored amount goes through Money::fromUnits twice,
    // once for each text.
    PaymentTexts(const PaymentRow& p, const PaymentColumns& c)
        : id(p[c.id].toString()),
          amount(instructedAmountText(Money::fromUnits(p[c.amount].toLongLong()))),
          germanAmount(Money::fromUnits(p[c.amount].toLongLong()).toGerman()),
          iban(compactUpper(p[c.iban].toString())),
          bic(compactUpper(p[c.bic].toString())),
          name(p[c.name].toString()),
          remittance(p[c.remittance].toString()) {}
    // The file's form ("521.73") and the reader's ("521,73") for the protocol.
    QString id, amount, germanAmount, iban, bic, name, remittance;
};

void writeAmendment(LineWriter& w, const PaymentRow& p, const PaymentColumns& c, const storage::Row& block) {
    // Each original value is optional, and an empty column leaves its element out.
    auto text = [&p](int column) { return p[column].toString(); };
    w.open("AmdmntInfDtls");
    if (!text(c.originalMandatId).isEmpty()) w.leaf("OrgnlMndtId", text(c.originalMandatId));
    // The original creditor scheme id appears when either the id or the name is set. The missing
    // one is taken from the block's AuftraggeberName or CreditorID, so Nm and the id are both
    // written.
    if (!text(c.originalCreditorId).isEmpty() || !text(c.originalCreditorName).isEmpty()) {
        const QString name = text(c.originalCreditorName).isEmpty() ? block.text("AuftraggeberName")
                                                                    : text(c.originalCreditorName);
        const QString id = text(c.originalCreditorId).isEmpty() ? block.text("CreditorID") : text(c.originalCreditorId);
        w.open("OrgnlCdtrSchmeId");
        w.leaf("Nm", name);
        writeCreditorId(w, id);
        w.close();
    }
    if (!text(c.originalIban).isEmpty()) w.path({"OrgnlDbtrAcct", "Id", "IBAN"}, compactUpper(text(c.originalIban)));
    // The original BIC goes under Othr/Id as the stored text; unlike the IBAN above, it does not
    // pass through compactUpper.
    if (!text(c.originalBic).isEmpty()) w.path({"OrgnlDbtrAgt", "FinInstnId", "Othr", "Id"}, text(c.originalBic));
    w.close();
}

void writeDirectDebit(LineWriter& w, const PaymentRow& p, const PaymentColumns& c, const PaymentTexts& t,
                      const QString& mandatId, const storage::Row& block) {
    w.open("DrctDbtTxInf");
    w.path({"PmtId", "EndToEndId"}, t.id);
    w.amount(t.amount);
    w.open("DrctDbtTx");
    w.open("MndtRltdInf");
    w.leaf("MndtId", mandatId);
    w.leaf("DtOfSgntr", isoDate(p[c.signDate]));
    // Any nonzero integer marks the mandate as amended and adds AmdmntInfDtls; zero or a text that
    // is no number writes false.
    const bool amended = p[c.amended].toLongLong() != 0;
    w.leaf("AmdmntInd", boolText(amended));
    if (amended) writeAmendment(w, p, c, block);
    w.close();
    w.close();
    // The order of these calls is the element order in the file, which the schema check compares
    // with the schema's sequence.
    w.path({"DbtrAgt", "FinInstnId", "BIC"}, t.bic);
    w.path({"Dbtr", "Nm"}, t.name);
    w.path({"DbtrAcct", "Id", "IBAN"}, t.iban);
    w.path({"RmtInf", "Ustrd"}, t.remittance);
    w.close();
}

void writeCreditTransfer(LineWriter& w, const PaymentTexts& t) {
    w.open("CdtTrfTxInf");
    w.path({"PmtId", "EndToEndId"}, t.id);
    // In a credit transfer the amount sits inside Amt; a direct debit writes InstdAmt directly.
    w.open("Amt");
    w.amount(t.amount);
    w.close();
    w.path({"CdtrAgt", "FinInstnId", "BIC"}, t.bic);
    w.path({"Cdtr", "Nm"}, t.name);
    w.path({"CdtrAcct", "Id", "IBAN"}, t.iban);
    w.path({"RmtInf", "Ustrd"}, t.remittance);
    w.close();
}

// The number a text starts with, as the database's CAST(text AS INTEGER) reads it: blanks, a
// sign and the digits that follow; 0 when there are none.
qint64 leadingInteger(const QString& text) {
    qsizetype i = 0;
    // Leading whitespace is skipped, as the database skips it.
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r' ||
                               text[i] == u'\f' || text[i] == u'\v'))
        ++i;
    bool negative = false;
    // Examples: " -12ab" gives -12, "+7" gives 7, and "abc" and "" give 0.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    qint64 n = 0;
    // The check before each step keeps n * 10 + digit within qint64; a longer run of digits ends
    // at the largest value, or the smallest when negative.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // Beyond the range the database stops at the largest value.
        if (n > (std::numeric_limits<qint64>::max() - digit) / 10) return negative ? std::numeric_limits<qint64>::min()
                                                                                   : std::numeric_limits<qint64>::max();
        n = n * 10 + digit;
    }
    return negative ? -n : n;
}

}  // namespace

void sortByPaymentId(SepaPayments& payments) {
    // An empty list returns at once, before PaymentColumns could throw on a result whose columns
    // were never read.
    if (payments.rows.empty()) return;
    const PaymentColumns c(payments.columns);
    struct Key {
        qint64 number;
        QByteArray utf8;  // compared as the database compares texts: byte by byte
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(payments.rows.size());
    // Each key is computed once per row, not in every comparison.
    for (size_t i = 0; i < payments.rows.size(); ++i) {
        const QString id = payments.rows[i][c.id].toString();
        keys.push_back({leadingInteger(id), id.toUtf8(), i});
    }
    // Sorts by the number first, then by the UTF-8 bytes of the whole id, as the ORDER BY in
    // buildSepaXml does. Example: "9", "10", "9a" and "x" have numbers 9, 10, 9 and 0, so the
    // order is "x", "9", "9a", "10". The stable sort keeps equal ids in their previous order.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.number != b.number) return a.number < b.number;
        return a.utf8 < b.utf8;
    });
    std::vector<PaymentRow> sorted;
    sorted.reserve(keys.size());
    // Rows are moved, not copied, into their new order.
    for (const Key& k : keys) sorted.push_back(std::move(payments.rows[k.index]));
    payments.rows = std::move(sorted);
}

std::optional<SepaMessage> readSepaHeader(storage::Database& db, const QString& messageId, SepaKind kind) {
    const auto header = db.selectOne(QStringLiteral("SELECT * FROM GROUPHEADER WHERE MessageID = ?"), {messageId});
    // Without a group header there is no message.
    if (!header) return std::nullopt;
    SepaMessage m;
    m.header = *header;
    if (kind == SepaKind::DirectDebit) {
        // A direct debit gets up to two blocks: one with SequenceType FRST, then one with RCUR,
        // each only when present. A credit transfer takes the first block by rowid.
        for (const char* seq : {"FRST", "RCUR"})
            if (auto b = db.selectOne(
                    QStringLiteral("SELECT * FROM PAYMENTINFO WHERE MessageID = ? AND SequenceType = ? LIMIT 1"),
                    {messageId, QString::fromLatin1(seq)}))
                m.blocks.push_back(*b);
    } else if (auto b = db.selectOne(QStringLiteral("SELECT * FROM PAYMENTINFO WHERE MessageID = ? ORDER BY rowid LIMIT 1"),
                                     {messageId})) {
        m.blocks.push_back(*b);
    }
    // One payment list per block, so payments.at(b) in writeSepaXml finds a list for each block;
    // the lists stay empty until the caller fills them.
    m.payments.resize(m.blocks.size());
    return m;
}

SepaXml writeSepaXml(const SepaMessage& message, SepaKind kind) {
    SepaXml out;
    // A SepaMessage exists only after its header was read, so the header counts as found.
    out.headerFound = true;
    const bool dd = kind == SepaKind::DirectDebit;
    const QString v = schemeVersion(kind);
    const storage::Row& header = message.header;

    // The header lines are fixed texts; everything after them goes through the XML writer.
    out.xml = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    out.xml += "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain." + v.toLatin1() + "\" \r\n";
    out.xml += "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" \r\n";
    out.xml += "xsi:schemaLocation=\"urn:iso:std:iso:20022:tech:xsd:pain." + v.toLatin1() + "  pain." + v.toLatin1() +
               ".xsd\">\r\n";

    // Room for the whole body at once (a transaction takes some 700 bytes), instead of growing it
    // step by step, copying what is there each time.
    size_t count = 0;
    // Example: 1000 payments reserve 1000 * 900 + 4096 = 904096 bytes.
    for (const SepaPayments& p : message.payments) count += p.rows.size();
    std::string body;
    body.reserve(count * 900 + 4096);
    {
        LineWriter w(&body);
        // LineWriter starts at depth 0, so the initiation element sits without indentation under
        // Document, and its children are indented from it.
        w.open(dd ? "CstmrDrctDbtInitn" : "CstmrCdtTrfInitn");
        w.open("GrpHdr");
        w.leaf("MsgId", header.text("MessageID"));
        // Joins the ISO date and the stored time with 'T'; the time is taken as stored.
        w.leaf("CreDtTm", isoDate(header.value("CreDate")) + QLatin1Char('T') + header.text("CreTime"));
        w.leaf("NbOfTxs", QString::number(header.integer("NumberOfTransactions")));
        w.path({"InitgPty", "Nm"}, header.text("AuftraggeberName"));
        w.close();
        for (size_t b = 0; b < message.blocks.size(); ++b) {
            const storage::Row& block = message.blocks[b];
            w.open("PmtInf");
            writeBlockHeader(w, block, kind);
            // at() throws when there are fewer payment lists than blocks; readSepaHeader sizes
            // them to match.
            const SepaPayments& payments = message.payments.at(b);
            // A block without payments is still written with its header. Skipping the loop also
            // skips PaymentColumns, which needs column names.
            if (!payments.rows.empty()) {
                const PaymentColumns columns(payments.columns);
                for (const PaymentRow& p : payments.rows) {
                    const PaymentTexts t(p, columns);
                    if (dd) {
                        const QString mandatId = p[columns.mandatId].toString();
                        writeDirectDebit(w, p, columns, t, mandatId, block);
                        // A direct debit adds two protocol lines per payment (invoice number,
                        // amount and mandate, then bank data); a credit transfer adds only the
                        // bank data line.
                        out.protocol << QStringLiteral("Rechnungsnummer: ") + t.id + QStringLiteral(" Betrag: ") + t.germanAmount +
                                            QStringLiteral(" EUR MandatID ") + mandatId;
                    } else {
                        writeCreditTransfer(w, t);
                    }
                    out.protocol << QStringLiteral("  BIC: ") + t.bic + QStringLiteral(" IBAN: ") + t.iban +
                                        QStringLiteral(" Name: ") + t.name;
                    // Counts the transactions written across all blocks.
                    ++out.transactions;
                }
            }
            w.close();
        }
        w.close();
    }
    // The body is appended in one piece after all elements are closed, followed by the end tag of
    // Document.
    out.xml.append(body.data(), qsizetype(body.size()));
    out.xml += "</Document>\r\n";
    return out;
}

SepaXml buildSepaXml(storage::Database& db, const QString& messageId, SepaKind kind) {
    auto message = readSepaHeader(db, messageId, kind);
    // Without a group header the result is a default SepaXml, and no field of it is set here.
    if (!message) return {};
    // One statement serves all blocks: reset() and bind() reuse it for each InfoID, and its ORDER
    // BY gives the order that sortByPaymentId also follows.
    storage::Statement payments = db.prepare(QStringLiteral(
        "SELECT * FROM PAYMENT WHERE InfoID = ? ORDER BY CAST(PaymentID AS INTEGER), PaymentID"));
    for (size_t b = 0; b < message->blocks.size(); ++b) {
        payments.reset();
        payments.bind(1, message->blocks[b].text("InfoID"));
        SepaPayments& into = message->payments[b];
        // The column names are taken per block, so that PaymentColumns can find the columns by
        // name in writeSepaXml.
        into.columns = payments.columnNames();
        while (payments.next()) {
            PaymentRow row;
            row.reserve(size_t(into.columns.size()));
            // Every column is copied in the statement's order, so the positions in each row line
            // up with the column names.
            for (int i = 0; i < into.columns.size(); ++i) row.push_back(payments.column(i));
            into.rows.push_back(std::move(row));
        }
    }
    return writeSepaXml(*message, kind);
}

}  // namespace plvx::bank
