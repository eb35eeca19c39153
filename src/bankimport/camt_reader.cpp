/*
 * Reads a camt.052 or camt.053 document from memory into a ParsedStatement. readCamt screens the
 * size and any document-type declaration, parses with libxml2 without network access, checks the
 * root's namespace to choose between report and statement, and insists on exactly one statement.
 * readStatement takes the id, sequence, account, period and balances, then passes each booked Ntry
 * to readEntry, which gathers every TxDtls into details and copies counterparty and references
 * onto the entry itself only when there is just one. Helpers throw Problem with a German message;
 * readCamt catches it once, so the first problem ends reading.
 */
#include "bankimport/camt_reader.h"

#include "bankimport/statement_amounts.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QRegularExpression>
#include <initializer_list>
#include <memory>

namespace plvx::bankimport {

namespace {

// --- walking the tree by local names (the camt namespaces differ by version only) -----------

bool named(const xmlNode* n, const char* name) {
    // Only element nodes match, and only by local name, so the namespace prefix and version play
    // no part; a null node never matches.
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// First direct child of that name; a null parent gives null, so lookups chained through absent
// elements end in null instead of crashing.
const xmlNode* child(const xmlNode* n, const char* name) {
    if (!n) return nullptr;
    for (const xmlNode* c = n->children; c; c = c->next)
        if (named(c, name)) return c;
    return nullptr;
}

// Every direct child of that name, in document order; empty for a null parent.
std::vector<const xmlNode*> children(const xmlNode* n, const char* name) {
    std::vector<const xmlNode*> out;
    if (!n) return out;
    for (const xmlNode* c = n->children; c; c = c->next)
        if (named(c, name)) out.push_back(c);
    return out;
}

// Follows the path one step at a time; once a step is missing, child keeps returning null, e.g.
// {"AmtDtls", "TxAmt", "Amt"} is null when TxAmt is absent.
const xmlNode* at(const xmlNode* n, std::initializer_list<const char*> path) {
    for (const char* p : path) n = child(n, p);
    return n;
}

// The whole text content, descendants included, with whitespace simplified: " 12.50\n " becomes
// "12.50". A null node gives an empty string; libxml's copy is freed once Qt holds its own.
QString text(const xmlNode* n) {
    if (!n) return {};
    xmlChar* content = xmlNodeGetContent(n);
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(content)).simplified();
    xmlFree(content);
    return s;
}

QString textAt(const xmlNode* n, std::initializer_list<const char*> path) { return text(at(n, path)); }

// The raw attribute value, not simplified; an absent attribute gives an empty string.
QString attribute(const xmlNode* n, const char* name) {
    if (!n) return {};
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// "2026-03-02" or "2026-03-02T10:15:00…": the date.
QDate dateOf(const QString& t) { return QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd")); }

// The ISO date choice: Dt, else the date part of DtTm; an invalid QDate when neither is there or
// the node is null.
QDate dateChoice(const xmlNode* n) {
    const QString d = textAt(n, {"Dt"});
    return dateOf(d.isEmpty() ? textAt(n, {"DtTm"}) : d);
}

// A name as versions .02 (Dbtr/Nm) and .08 (Dbtr/Pty/Nm) place it.
QString partyName(const xmlNode* party) {
    // The direct Nm wins; only when it is empty is the nested Pty/Nm tried.
    const QString direct = textAt(party, {"Nm"});
    return direct.isEmpty() ? textAt(party, {"Pty", "Nm"}) : direct;
}

// Spaces removed and upper-cased, so "de89 3704 …" compares equal to the statement's own IBAN read
// the same way.
QString ibanOf(const xmlNode* account) { return textAt(account, {"Id", "IBAN"}).remove(u' ').toUpper(); }

// BIC is tried before BICFI.
QString bicOf(const xmlNode* agent) {
    const QString bic = textAt(agent, {"FinInstnId", "BIC"});
    return bic.isEmpty() ? textAt(agent, {"FinInstnId", "BICFI"}) : bic;
}

// Case-insensitive, so "NotProvided" also becomes empty.
QString noneIfNotProvided(const QString& s) { return s.compare(QLatin1String("NOTPROVIDED"), Qt::CaseInsensitive) == 0 ? QString() : s; }

// The first problem met while reading; the reader stops there.
struct Problem {
    // The German message shown to the user.
    QString text;
};

// A missing element and a currency other than EUR both end reading; an amount without Ccy is taken
// as euro. Unreadable text is quoted in the message, cut to 30 characters.
Money amountOf(const xmlNode* amt, const QString& where) {
    if (!amt) throw Problem{where + QStringLiteral(": Betrag fehlt.")};
    const QString ccy = attribute(amt, "Ccy");
    if (!ccy.isEmpty() && ccy != QLatin1String("EUR"))
        throw Problem{where + QStringLiteral(": Betrag in %1; nur Euro wird gebucht.").arg(ccy)};
    const auto m = decimalAmount(text(amt));
    if (!m) throw Problem{where + QStringLiteral(": Betrag \"%1\" ist kein Betrag auf den Cent.").arg(text(amt).left(30))};
    return *m;
}

// Absence is no problem here, but a present amount is checked exactly as amountOf does.
std::optional<Money> optionalAmount(const xmlNode* amt, const QString& where) {
    if (!amt) return std::nullopt;
    return amountOf(amt, where);
}

// The charges a transaction names: each record (.08) or each charge (.02), added up.
Money chargesOf(const xmlNode* tx, const QString& where) {
    // A Chrgs with a total counts only that total, so its records are not added a second time;
    // otherwise each Rcrd/Amt and the Chrgs' own Amt are added, e.g. records of 1.50 and 0.50 give
    // 2.00. A Rcrd without Amt throws.
    Money sum;
    for (const xmlNode* c : children(tx, "Chrgs")) {
        if (const xmlNode* total = child(c, "TtlChrgsAndTaxAmt")) {
            sum += amountOf(total, where);
            continue;
        }
        for (const xmlNode* r : children(c, "Rcrd")) sum += amountOf(child(r, "Amt"), where);
        if (const xmlNode* a = child(c, "Amt")) sum += amountOf(a, where);
    }
    return sum;
}

// The Ustrd lines joined by spaces; without RmtInf the lookup yields no lines and so an empty
// string.
QString remittanceOf(const xmlNode* tx) {
    QStringList lines;
    for (const xmlNode* u : children(child(tx, "RmtInf"), "Ustrd")) lines << text(u);
    return lines.join(u' ').simplified();
}

// The first structured block with a non-empty reference wins.
QString creditorReferenceOf(const xmlNode* tx) {
    for (const xmlNode* s : children(child(tx, "RmtInf"), "Strd")) {
        const QString ref = textAt(s, {"CdtrRefInf", "Ref"});
        if (!ref.isEmpty()) return ref;
    }
    return {};
}

// The counterparty of a transaction: the payer of a credit, the payee of a debit; for a returned
// collection (a debit with a return reason, or whose creditor is this account) the payer it was
// collected from.
void counterparty(const xmlNode* tx, bool credit, const QString& ownIban, QString& name, QString& iban, QString& bic) {
    const xmlNode* parties = child(tx, "RltdPties");
    const xmlNode* agents = child(tx, "RltdAgts");
    // A credit, or any return information, makes the payer the counterparty.
    bool payer = credit || child(tx, "RtrInf");
    // A debit whose creditor account is this statement's own is taken as a returned collection of
    // its own, so the payer is shown.
    if (!payer && !ownIban.isEmpty() && ibanOf(child(parties, "CdtrAcct")) == ownIban) payer = true;
    // The ultimate party's name serves only when the direct party has none.
    name = partyName(child(parties, payer ? "UltmtDbtr" : "UltmtCdtr"));
    if (const QString direct = partyName(child(parties, payer ? "Dbtr" : "Cdtr")); !direct.isEmpty()) name = direct;
    iban = ibanOf(child(parties, payer ? "DbtrAcct" : "CdtrAcct"));
    bic = bicOf(child(agents, payer ? "DbtrAgt" : "CdtrAgt"));
}

// Domain, family and subfamily joined by slashes, e.g. "PMNT/RCDT/ESCT", with a proprietary code
// appended after a space; parts missing inside a domain leave empty slots ("PMNT//"), and without
// a domain only the proprietary code remains.
QString transactionCodeOf(const xmlNode* entry) {
    const xmlNode* code = child(entry, "BkTxCd");
    const xmlNode* domain = child(code, "Domn");
    QString out;
    if (domain)
        out = textAt(domain, {"Cd"}) + u'/' + textAt(domain, {"Fmly", "Cd"}) + u'/' + textAt(domain, {"Fmly", "SubFmlyCd"});
    const QString proprietary = textAt(code, {"Prtry", "Cd"});
    if (!proprietary.isEmpty()) out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + proprietary;
    return out;
}

// No status counts as booked. Later versions nest the code in Sts/Cd, earlier ones write it
// directly in Sts; an empty code or BOOK is booked, any other code (such as a pending one) is not.
bool isBooked(const xmlNode* entry) {
    const xmlNode* sts = child(entry, "Sts");
    if (!sts) return true;
    const QString code = child(sts, "Cd") ? textAt(sts, {"Cd"}) : text(sts);
    return code.isEmpty() || code == QLatin1String("BOOK");
}

// `number` is the entry's position among all Ntry, pending ones included, and labels every message
// of this entry as "Buchung N".
StatementEntry readEntry(const xmlNode* n, const QString& ownIban, int number) {
    const QString where = QStringLiteral("Buchung %1").arg(number);
    StatementEntry e;
    // The amount is written unsigned; the sign comes from CdtDbtInd below.
    const Money amount = amountOf(child(n, "Amt"), where);
    const QString side = textAt(n, {"CdtDbtInd"});
    if (side != QLatin1String("CRDT") && side != QLatin1String("DBIT"))
        throw Problem{where + QStringLiteral(": Soll oder Haben ist nicht angegeben.")};
    const bool credit = side == QLatin1String("CRDT");
    e.amount = credit ? amount : -amount;
    e.reversal = textAt(n, {"RvslInd"}).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    e.bookingDate = dateChoice(child(n, "BookgDt"));
    e.valueDate = dateChoice(child(n, "ValDt"));
    // Without a booking date the value date serves; with neither the entry is refused.
    if (!e.bookingDate.isValid()) e.bookingDate = e.valueDate;
    if (!e.bookingDate.isValid()) throw Problem{where + QStringLiteral(": Buchungsdatum fehlt.")};
    e.bankReference = textAt(n, {"AcctSvcrRef"});
    e.transactionCode = transactionCodeOf(n);
    e.bookingText = textAt(n, {"AddtlNtryInf"}).left(100);

    const xmlNode* details = child(n, "NtryDtls");
    const xmlNode* batch = child(details, "Btch");
    e.messageId = textAt(batch, {"MsgId"});
    e.paymentInfoId = textAt(batch, {"PmtInfId"});
    // An absent count gives 0, which a batch fills in below.
    e.batchCount = textAt(batch, {"NbOfTxs"}).toInt();
    std::vector<const xmlNode*> txs;
    // Transactions from every NtryDtls are collected, and their number is capped before any is
    // read.
    for (const xmlNode* d : children(n, "NtryDtls"))
        for (const xmlNode* t : children(d, "TxDtls")) txs.push_back(t);
    if (txs.size() > size_t(kMaxStatementEntries)) throw Problem{where + QStringLiteral(": zu viele Einzelumsätze.")};

    for (const xmlNode* tx : txs) {
        EntryDetail d;
        const xmlNode* refs = child(tx, "Refs");
        d.endToEndId = noneIfNotProvided(textAt(refs, {"EndToEndId"}));
        // TxAmt under AmtDtls is preferred, then a plain Amt; with neither, a lone transaction
        // takes the entry's amount and one of several gets zero.
        const xmlNode* amt = at(tx, {"AmtDtls", "TxAmt", "Amt"});
        if (!amt) amt = child(tx, "Amt");
        d.amount = amt ? amountOf(amt, where) : (txs.size() == 1 ? amount : Money());
        QString bic;
        counterparty(tx, credit, ownIban, d.name, d.iban, bic);
        d.returnReason = textAt(tx, {"RtrInf", "Rsn", "Cd"});
        if (d.returnReason.isEmpty()) d.returnReason = textAt(tx, {"RtrInf", "Rsn", "Prtry"});
        d.returnReason = d.returnReason.left(10);
        // Batch ids missing from Btch are taken from the first transaction's Refs that carries
        // them.
        if (e.messageId.isEmpty()) e.messageId = textAt(refs, {"MsgId"});
        if (e.paymentInfoId.isEmpty()) e.paymentInfoId = textAt(refs, {"PmtInfId"});
        // Only a single transaction's data describes the entry as a whole; in a batch it stays in
        // details.
        if (txs.size() == 1) {
            e.endToEndId = d.endToEndId;
            e.name = d.name;
            e.iban = d.iban;
            e.bic = bic;
            e.mandateId = textAt(refs, {"MndtId"});
            e.creditorId = textAt(tx, {"RltdPties", "Cdtr", "Id", "PrvtId", "Othr", "Id"});
            e.remittance = remittanceOf(tx);
            e.creditorReference = creditorReferenceOf(tx);
            e.returnReason = d.returnReason;
            e.charges = chargesOf(tx, where);
            if (const auto original = optionalAmount(at(tx, {"AmtDtls", "InstdAmt", "Amt"}), where)) e.originalAmount = *original;
            if (e.bookingText.isEmpty()) e.bookingText = textAt(tx, {"AddtlTxInf"}).left(100);
        }
        e.details.push_back(d);
    }
    // In a batch the count falls back to the transactions found, and the entry's own text becomes
    // its remittance.
    if (txs.size() > 1) {
        // A batch: the text of the entry, the references the bank gave it.
        if (e.batchCount == 0) e.batchCount = int(txs.size());
        e.remittance = e.bookingText;
    }
    if (e.bookingText.isEmpty() && e.remittance.isEmpty() && txs.size() <= 1) e.remittance = textAt(n, {"AddtlNtryInf"});
    return e;
}

// DBIT makes the balance negative; any other or missing indicator leaves it positive.
Money balance(const xmlNode* bal, const QString& where) {
    const Money a = amountOf(child(bal, "Amt"), where);
    return textAt(bal, {"CdtDbtInd"}) == QLatin1String("DBIT") ? -a : a;
}

ParsedStatement readStatement(const xmlNode* stmt, StatementFormat format) {
    ParsedStatement s;
    s.format = format;
    // The id is cut to 35 and the sequence to 20 characters; the electronic sequence number is
    // preferred over the legal one.
    s.id = textAt(stmt, {"Id"}).left(35);
    s.sequence = textAt(stmt, {"ElctrncSeqNb"});
    if (s.sequence.isEmpty()) s.sequence = textAt(stmt, {"LglSeqNb"});
    s.sequence = s.sequence.left(20);
    s.accountIban = ibanOf(child(stmt, "Acct"));
    if (s.id.isEmpty()) throw Problem{QStringLiteral("Der Kontoauszug hat keine Kennung.")};
    if (s.accountIban.isEmpty()) throw Problem{QStringLiteral("Der Kontoauszug nennt keine IBAN des Kontos.")};
    const QString ccy = textAt(stmt, {"Acct", "Ccy"});
    if (!ccy.isEmpty() && ccy != QLatin1String("EUR"))
        throw Problem{QStringLiteral("Das Konto wird in %1 geführt; nur Euro wird gebucht.").arg(ccy)};
    // Only the date parts of the period's timestamps are kept.
    s.from = dateOf(textAt(stmt, {"FrToDt", "FrDtTm"}));
    s.to = dateOf(textAt(stmt, {"FrToDt", "ToDtTm"}));

    // PRCD or OPBD gives the opening, CLBD the closing balance; a later Bal of the same kind
    // overwrites an earlier one, and the balances count only when both were found.
    bool opening = false, closing = false;
    for (const xmlNode* bal : children(stmt, "Bal")) {
        const QString type = textAt(bal, {"Tp", "CdOrPrtry", "Cd"});
        if (type == QLatin1String("PRCD") || type == QLatin1String("OPBD")) {
            s.openingBalance = balance(bal, QStringLiteral("Anfangssaldo"));
            opening = true;
        } else if (type == QLatin1String("CLBD")) {
            s.closingBalance = balance(bal, QStringLiteral("Endsaldo"));
            closing = true;
        }
    }
    s.hasBalances = opening && closing;

    // Counted before pending entries are skipped, so messages name the entry's place in the file.
    int number = 0;
    for (const xmlNode* n : children(stmt, "Ntry")) {
        ++number;
        if (!isBooked(n)) continue;  // pending entries of a report are not booked yet
        if (int(s.entries.size()) >= kMaxStatementEntries) throw Problem{QStringLiteral("Der Kontoauszug hat zu viele Buchungen.")};
        s.entries.push_back(readEntry(n, s.accountIban, number));
    }
    s.spanEntries();
    return s;
}

// Deleter for the unique_ptr, so the document is freed on every return of readCamt, including
// after a caught Problem.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace

bool looksLikeCamt(const QByteArray& bytes) {
    const QByteArray head = bytes.left(4096);
    return head.contains("<?xml") || head.contains("<Document")
               ? (head.contains("camt.053.001.") || head.contains("camt.052.001."))
               : false;
}

ReadResult readCamt(const QByteArray& bytes) {
    // The size cap is checked before anything is parsed.
    if (bytes.size() > kMaxStatementBytes) return ReadResult::failed(QStringLiteral("Die Datei ist zu groß für einen Kontoauszug."));
    // A statement never declares a document type; one that does could define entities of its own.
    if (bytes.contains("<!DOCTYPE") || bytes.contains("<!ENTITY"))
        return ReadResult::failed(QStringLiteral("Die Datei enthält eine Dokumenttypdeklaration und wird nicht gelesen."));
    // No network fetches, no error or warning output, and whitespace-only text nodes dropped.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(bytes.constData(), int(bytes.size()), "statement.xml", nullptr, options));
    if (!doc) return ReadResult::failed(QStringLiteral("Die Datei ist kein lesbares XML."));
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const QString ns = root && root->ns ? QString::fromUtf8(reinterpret_cast<const char*>(root->ns->href)) : QString();
    // Group 1 captures 2 or 3, which decides report or statement; any two-digit version is
    // accepted.
    static const QRegularExpression camtNs(QStringLiteral("^urn:iso:std:iso:20022:tech:xsd:camt\\.05([23])\\.001\\.\\d\\d$"));
    const auto m = camtNs.match(ns);
    if (!named(root, "Document") || !m.hasMatch())
        return ReadResult::failed(QStringLiteral("Die Datei ist kein Kontoauszug im Format camt.052 oder camt.053."));
    const bool report = m.captured(1) == QLatin1String("2");
    const xmlNode* message = child(root, report ? "BkToCstmrAcctRpt" : "BkToCstmrStmt");
    const auto statements = children(message, report ? "Rpt" : "Stmt");
    if (statements.empty()) return ReadResult::failed(QStringLiteral("Die Datei enthält keinen Kontoauszug."));
    // Several statements in one file are refused, with their count in the message.
    if (statements.size() > 1)
        return ReadResult::failed(QStringLiteral("Die Datei enthält %1 Kontoauszüge; bitte jeden für sich einlesen.").arg(statements.size()));
    try {
        return {readStatement(statements.front(), report ? StatementFormat::Camt052 : StatementFormat::Camt053), {}};
    } catch (const Problem& p) {
        return ReadResult::failed(p.text);
    }
}

}  // namespace plvx::bankimport
