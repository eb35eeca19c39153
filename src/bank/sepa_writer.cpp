#include "bank/sepa_writer.h"

#include "bank/sepa_format.h"

#include <QDate>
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
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = p[i];
        if (c >= 0x20 && c < 0x80) {
            switch (c) {
            case u'<': out.append("&lt;", 4); break;
            case u'>': out.append("&gt;", 4); break;
            case u'&': out.append("&amp;", 5); break;
            case u'"': out.append("&quot;", 6); break;
            default: out.push_back(char(c));
            }
            ++i;
            continue;
        }
        if (c == u'\t' || c == u'\n' || c == u'\r') {
            out.push_back(char(c));
        } else if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
            // left out
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t u = QChar::surrogateToUcs4(c, p[i + 1]);
            out.push_back(char(0xF0 | (u >> 18)));
            out.push_back(char(0x80 | ((u >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(char(0x80 | (u & 0x3F)));
            ++i;
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
        ++i;
    }
}

// One element per line at its depth, CR LF, two blanks per depth, straight into UTF-8 bytes.
class LineWriter {
public:
    explicit LineWriter(std::string* out) : out_(*out) {}
    void open(const char* name) {
        indent();
        out_.append(1, '<').append(name).append(">\r\n");
        names_.push_back(name);
    }
    void close() {
        const char* name = names_.back();
        names_.pop_back();
        indent();
        out_.append("</", 2).append(name).append(">\r\n");
    }
    void leaf(const char* name, const QString& value) {
        indent();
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
        const auto* last = names.end() - 1;
        int opened = 0;
        for (const auto* n = names.begin(); n != last; ++n, ++opened) open(*n);
        leaf(*last, value);
        while (opened--) close();
    }

private:
    void indent() { out_.append(names_.size() * 2, ' '); }
    std::string& out_;
    std::vector<const char*> names_;
};

QString isoDate(const QVariant& stored) {
    // Dates are stored as "yyyy-mm-dd": such a text of a real date is its own ISO form.
    const QString text = stored.toString();
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        int digits[8], n = 0;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            if (text[i] >= u'0' && text[i] <= u'9') digits[n++] = text[i].unicode() - u'0';
        if (n == 8 && QDate(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3], digits[4] * 10 + digits[5],
                            digits[6] * 10 + digits[7])
                          .isValid())
            return text;
    }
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
    w.leaf("BtchBookg", boolText(b.text("BatchBooking").compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0));
    w.leaf("NbOfTxs", QString::number(b.integer("NumberOfTransactions")));
    w.leaf("CtrlSum", controlSumText(b.money("ControlSum")));
    w.open("PmtTpInf");
    w.path({"SvcLvl", "Cd"}, b.text("ServiceLevelCode"));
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

void writeAmendment(LineWriter& w, const storage::Row& p, const storage::Row& block) {
    w.open("AmdmntInfDtls");
    if (!p.text("OriginalMandatID").isEmpty()) w.leaf("OrgnlMndtId", p.text("OriginalMandatID"));
    if (!p.text("OriginalCreditorID").isEmpty() || !p.text("OriginalCreditorName").isEmpty()) {
        const QString name = p.text("OriginalCreditorName").isEmpty() ? block.text("AuftraggeberName")
                                                                       : p.text("OriginalCreditorName");
        const QString id = p.text("OriginalCreditorID").isEmpty() ? block.text("CreditorID")
                                                                   : p.text("OriginalCreditorID");
        w.open("OrgnlCdtrSchmeId");
        w.leaf("Nm", name);
        writeCreditorId(w, id);
        w.close();
    }
    if (!p.text("OriginalIBAN").isEmpty())
        w.path({"OrgnlDbtrAcct", "Id", "IBAN"}, compactUpper(p.text("OriginalIBAN")));
    if (!p.text("OriginalBIC").isEmpty()) w.path({"OrgnlDbtrAgt", "FinInstnId", "Othr", "Id"}, p.text("OriginalBIC"));
    w.close();
}

void writeDirectDebit(LineWriter& w, const storage::Row& p, const storage::Row& block) {
    w.open("DrctDbtTxInf");
    w.path({"PmtId", "EndToEndId"}, p.text("PaymentID"));
    w.amount(instructedAmountText(p.money("InstructedAmount")));
    w.open("DrctDbtTx");
    w.open("MndtRltdInf");
    w.leaf("MndtId", p.text("MandatID"));
    w.leaf("DtOfSgntr", isoDate(p.value("SignDate")));
    w.leaf("AmdmntInd", boolText(p.boolean("AmendmentIndicator")));
    if (p.boolean("AmendmentIndicator")) writeAmendment(w, p, block);
    w.close();
    w.close();
    w.path({"DbtrAgt", "FinInstnId", "BIC"}, compactUpper(p.text("BIC")));
    w.path({"Dbtr", "Nm"}, p.text("NameZahler"));
    w.path({"DbtrAcct", "Id", "IBAN"}, compactUpper(p.text("IBAN")));
    w.path({"RmtInf", "Ustrd"}, p.text("RemittanceInfo"));
    w.close();
}

void writeCreditTransfer(LineWriter& w, const storage::Row& p) {
    w.open("CdtTrfTxInf");
    w.path({"PmtId", "EndToEndId"}, p.text("PaymentID"));
    w.open("Amt");
    w.amount(instructedAmountText(p.money("InstructedAmount")));
    w.close();
    w.path({"CdtrAgt", "FinInstnId", "BIC"}, compactUpper(p.text("BIC")));
    w.path({"Cdtr", "Nm"}, p.text("NameZahler"));
    w.path({"CdtrAcct", "Id", "IBAN"}, compactUpper(p.text("IBAN")));
    w.path({"RmtInf", "Ustrd"}, p.text("RemittanceInfo"));
    w.close();
}

}  // namespace

SepaXml buildSepaXml(storage::Database& db, const QString& messageId, SepaKind kind) {
    SepaXml out;
    const auto header = db.selectOne(QStringLiteral("SELECT * FROM GROUPHEADER WHERE MessageID = ?"), {messageId});
    if (!header) return out;
    out.headerFound = true;
    const bool dd = kind == SepaKind::DirectDebit;
    const QString v = schemeVersion(kind);

    // The header lines are fixed texts; everything after them goes through the XML writer.
    out.xml = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    out.xml += "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain." + v.toLatin1() + "\" \r\n";
    out.xml += "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" \r\n";
    out.xml += "xsi:schemaLocation=\"urn:iso:std:iso:20022:tech:xsd:pain." + v.toLatin1() + "  pain." + v.toLatin1() +
               ".xsd\">\r\n";

    std::vector<storage::Row> blocks;
    if (dd) {
        for (const char* seq : {"FRST", "RCUR"})
            if (auto b = db.selectOne(
                    QStringLiteral("SELECT * FROM PAYMENTINFO WHERE MessageID = ? AND SequenceType = ? LIMIT 1"),
                    {messageId, QString::fromLatin1(seq)}))
                blocks.push_back(*b);
    } else if (auto b = db.selectOne(QStringLiteral("SELECT * FROM PAYMENTINFO WHERE MessageID = ? ORDER BY rowid LIMIT 1"),
                                     {messageId})) {
        blocks.push_back(*b);
    }

    std::string body;
    {
        LineWriter w(&body);
        w.open(dd ? "CstmrDrctDbtInitn" : "CstmrCdtTrfInitn");
        w.open("GrpHdr");
        w.leaf("MsgId", header->text("MessageID"));
        w.leaf("CreDtTm", isoDate(header->value("CreDate")) + QLatin1Char('T') + header->text("CreTime"));
        w.leaf("NbOfTxs", QString::number(header->integer("NumberOfTransactions")));
        w.path({"InitgPty", "Nm"}, header->text("AuftraggeberName"));
        w.close();
        storage::Statement payments = db.prepare(QStringLiteral(
            "SELECT * FROM PAYMENT WHERE InfoID = ? ORDER BY CAST(PaymentID AS INTEGER), PaymentID"));
        for (const storage::Row& block : blocks) {
            w.open("PmtInf");
            writeBlockHeader(w, block, kind);
            payments.reset();
            payments.bind(1, block.text("InfoID"));
            while (payments.next()) {
                const storage::Row p = payments.row();
                if (dd) {
                    writeDirectDebit(w, p, block);
                    out.protocol << QStringLiteral("Rechnungsnummer: ") + p.text("PaymentID") + QStringLiteral(" Betrag: ") +
                                        instructedAmountText(p.money("InstructedAmount")) + QStringLiteral(" EUR") +
                                        QStringLiteral(" ") + QStringLiteral("MandatID ") + p.text("MandatID");
                } else {
                    writeCreditTransfer(w, p);
                }
                out.protocol << QStringLiteral("  BIC: ") + compactUpper(p.text("BIC")) + QStringLiteral(" IBAN: ") +
                                    compactUpper(p.text("IBAN")) + QStringLiteral(" Name: ") + p.text("NameZahler");
                ++out.transactions;
            }
            w.close();
        }
        w.close();
    }
    out.xml.append(body.data(), qsizetype(body.size()));
    out.xml += "</Document>\r\n";
    return out;
}

}  // namespace plvx::bank
