#include "bank/sepa_writer.h"

#include "bank/sepa_format.h"

#include <QDate>
#include <QXmlStreamWriter>

namespace plvx::bank {
namespace {

// One element per line at its depth; the writer escapes the values.
class LineWriter {
public:
    explicit LineWriter(QByteArray* out) : w_(out) {}
    void open(const QString& name) {
        indent();
        w_.writeStartElement(name);
        endLine();
        ++depth_;
    }
    void close() {
        --depth_;
        indent();
        w_.writeEndElement();
        endLine();
    }
    void leaf(const QString& name, const QString& value) {
        indent();
        w_.writeTextElement(name, value);
        endLine();
    }
    void amount(const QString& value) {
        indent();
        w_.writeStartElement(QStringLiteral("InstdAmt"));
        w_.writeAttribute(QStringLiteral("Ccy"), QStringLiteral("EUR"));
        w_.writeCharacters(value);
        w_.writeEndElement();
        endLine();
    }
    // Nested single-child elements ending in one value: path {"Id", "IBAN"}.
    void path(std::initializer_list<const char*> names, const QString& value) {
        const auto* last = names.end() - 1;
        int opened = 0;
        for (const auto* n = names.begin(); n != last; ++n, ++opened) open(QString::fromLatin1(*n));
        leaf(QString::fromLatin1(*last), value);
        while (opened--) close();
    }

private:
    void indent() { w_.writeCharacters(QString(depth_ * 2, QLatin1Char(' '))); }
    void endLine() { w_.writeCharacters(QStringLiteral("\r\n")); }
    QXmlStreamWriter w_;
    int depth_ = 0;
};

QString isoDate(const QVariant& stored) {
    QDate d = QDate::fromString(stored.toString(), Qt::ISODate);
    if (!d.isValid()) d = QDate::fromString(stored.toString(), QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? d.toString(Qt::ISODate) : stored.toString();
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Id / PrvtId / Othr / (Id, SchmeNm / Prtry "SEPA") of a creditor scheme identification.
void writeCreditorId(LineWriter& w, const QString& id) {
    w.open(QStringLiteral("Id"));
    w.open(QStringLiteral("PrvtId"));
    w.open(QStringLiteral("Othr"));
    w.leaf(QStringLiteral("Id"), id);
    w.path({"SchmeNm", "Prtry"}, QStringLiteral("SEPA"));
    w.close();
    w.close();
    w.close();
}

void writeBlockHeader(LineWriter& w, const storage::Row& b, SepaKind kind) {
    const bool dd = kind == SepaKind::DirectDebit;
    w.leaf(QStringLiteral("PmtInfId"), b.text("InfoID"));
    w.leaf(QStringLiteral("PmtMtd"), b.text("PaymentMethod"));
    w.leaf(QStringLiteral("BtchBookg"), boolText(b.text("BatchBooking").compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0));
    w.leaf(QStringLiteral("NbOfTxs"), QString::number(b.integer("NumberOfTransactions")));
    w.leaf(QStringLiteral("CtrlSum"), controlSumText(b.money("ControlSum")));
    w.open(QStringLiteral("PmtTpInf"));
    w.path({"SvcLvl", "Cd"}, b.text("ServiceLevelCode"));
    if (dd) {
        w.path({"LclInstrm", "Cd"}, b.text("LocalInstrumentCode"));
        w.leaf(QStringLiteral("SeqTp"), b.text("SequenceType"));
    }
    w.close();
    w.leaf(dd ? QStringLiteral("ReqdColltnDt") : QStringLiteral("ReqdExctnDt"), isoDate(b.value("RequestedDate")));
    w.path({dd ? "Cdtr" : "Dbtr", "Nm"}, b.text("AuftraggeberName"));
    w.path({dd ? "CdtrAcct" : "DbtrAcct", "Id", "IBAN"}, compactUpper(b.text("IBAN")));
    w.path({dd ? "CdtrAgt" : "DbtrAgt", "FinInstnId", "BIC"}, compactUpper(b.text("BIC")));
    w.leaf(QStringLiteral("ChrgBr"), b.text("ChargeBearer"));
    if (dd) {
        w.open(QStringLiteral("CdtrSchmeId"));
        writeCreditorId(w, b.text("CreditorID"));
        w.close();
    }
}

void writeAmendment(LineWriter& w, const storage::Row& p, const storage::Row& block) {
    w.open(QStringLiteral("AmdmntInfDtls"));
    if (!p.text("OriginalMandatID").isEmpty()) w.leaf(QStringLiteral("OrgnlMndtId"), p.text("OriginalMandatID"));
    if (!p.text("OriginalCreditorID").isEmpty() || !p.text("OriginalCreditorName").isEmpty()) {
        const QString name = p.text("OriginalCreditorName").isEmpty() ? block.text("AuftraggeberName")
                                                                       : p.text("OriginalCreditorName");
        const QString id = p.text("OriginalCreditorID").isEmpty() ? block.text("CreditorID")
                                                                   : p.text("OriginalCreditorID");
        w.open(QStringLiteral("OrgnlCdtrSchmeId"));
        w.leaf(QStringLiteral("Nm"), name);
        writeCreditorId(w, id);
        w.close();
    }
    if (!p.text("OriginalIBAN").isEmpty())
        w.path({"OrgnlDbtrAcct", "Id", "IBAN"}, compactUpper(p.text("OriginalIBAN")));
    if (!p.text("OriginalBIC").isEmpty()) w.path({"OrgnlDbtrAgt", "FinInstnId", "Othr", "Id"}, p.text("OriginalBIC"));
    w.close();
}

void writeDirectDebit(LineWriter& w, const storage::Row& p, const storage::Row& block) {
    w.open(QStringLiteral("DrctDbtTxInf"));
    w.path({"PmtId", "EndToEndId"}, p.text("PaymentID"));
    w.amount(instructedAmountText(p.money("InstructedAmount")));
    w.open(QStringLiteral("DrctDbtTx"));
    w.open(QStringLiteral("MndtRltdInf"));
    w.leaf(QStringLiteral("MndtId"), p.text("MandatID"));
    w.leaf(QStringLiteral("DtOfSgntr"), isoDate(p.value("SignDate")));
    w.leaf(QStringLiteral("AmdmntInd"), boolText(p.boolean("AmendmentIndicator")));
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
    w.open(QStringLiteral("CdtTrfTxInf"));
    w.path({"PmtId", "EndToEndId"}, p.text("PaymentID"));
    w.open(QStringLiteral("Amt"));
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

    QByteArray body;
    {
        LineWriter w(&body);
        w.open(dd ? QStringLiteral("CstmrDrctDbtInitn") : QStringLiteral("CstmrCdtTrfInitn"));
        w.open(QStringLiteral("GrpHdr"));
        w.leaf(QStringLiteral("MsgId"), header->text("MessageID"));
        w.leaf(QStringLiteral("CreDtTm"), isoDate(header->value("CreDate")) + QLatin1Char('T') + header->text("CreTime"));
        w.leaf(QStringLiteral("NbOfTxs"), QString::number(header->integer("NumberOfTransactions")));
        w.path({"InitgPty", "Nm"}, header->text("AuftraggeberName"));
        w.close();
        storage::Statement payments = db.prepare(QStringLiteral(
            "SELECT * FROM PAYMENT WHERE InfoID = ? ORDER BY CAST(PaymentID AS INTEGER), PaymentID"));
        for (const storage::Row& block : blocks) {
            w.open(QStringLiteral("PmtInf"));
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
    out.xml += body;
    out.xml += "</Document>\r\n";
    return out;
}

}  // namespace plvx::bank
