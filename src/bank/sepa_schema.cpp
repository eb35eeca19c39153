/*
 * Checks SEPA XML against the schema of its kind and turns the validator's complaints into
 * SchemaProblem entries. validateSepa takes the parsed schema from the per-kind cache of schemaOf
 * and first runs the cheap streaming check validAsRead. Only a refused document is parsed again
 * into a tree, with the libxml2 error handlers pointed at a Collector. Each complaint then carries
 * its line, its element and the payer or payee found by walking up from the node. declaredKind
 * reads the kind from the root namespace, and prepareSepaCheck readies the cache and the library
 * on the calling thread.
 */
#include "bank/sepa_schema.h"

#include <QFile>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <memory>

// Q_INIT_RESOURCE has to be called outside any namespace, so this wrapper sits before plvx::bank;
// it makes the bundled schema files under ":/sepa/" readable.
static void initSepaSchemaResources() { Q_INIT_RESOURCE(sepa_schemas); }

namespace plvx::bank {
namespace {

// Gives the exact text that declaredKind compares the Document xmlns with, e.g.
// "urn:iso:std:iso:20022:tech:xsd:pain.008.003.02" for a direct debit.
QString namespaceOf(SepaKind kind) {
    return QStringLiteral("urn:iso:std:iso:20022:tech:xsd:pain.") + schemeVersion(kind);
}

struct SchemaDeleter {
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};

// Parsed once per kind and kept: a run validates thousands of transactions against it.
xmlSchema* schemaOf(SepaKind kind) {
    // Slot 0 holds the direct debit schema and slot 1 the credit transfer one; the unique_ptr
    // frees them at program end. A missing resource or a failed parse leaves the slot empty, so
    // the next call tries again and validateSepa reports the schema as absent.
    static std::unique_ptr<xmlSchema, SchemaDeleter> cache[2];
    auto& slot = cache[kind == SepaKind::DirectDebit ? 0 : 1];
    if (slot) return slot.get();
    initSepaSchemaResources();
    QFile file(QStringLiteral(":/sepa/pain.") + schemeVersion(kind) + QStringLiteral(".xsd"));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray xsd = file.readAll();
    // The schema is parsed from the bytes in memory, because a Qt resource path is not a file path
    // that libxml2 could open.
    xmlSchemaParserCtxt* parser = xmlSchemaNewMemParserCtxt(xsd.constData(), int(xsd.size()));
    if (!parser) return nullptr;
    slot.reset(xmlSchemaParse(parser));
    xmlSchemaFreeParserCtxt(parser);
    return slot.get();
}

QString localName(const xmlNode* node) {
    return node && node->name ? QString::fromUtf8(reinterpret_cast<const char*>(node->name)) : QString();
}

const xmlNode* childNamed(const xmlNode* parent, const char* name) {
    // libxml2 stores the name without its prefix, so a namespace prefix does not matter here; the
    // first matching element child wins, and a null parent gives null.
    for (const xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && localName(c) == QLatin1String(name)) return c;
    return nullptr;
}

QString textOf(const xmlNode* node) {
    if (!node) return {};
    // xmlNodeGetContent returns newly allocated text of the node and all its descendants, hence
    // the xmlFree; whitespace around it is trimmed.
    xmlChar* content = xmlNodeGetContent(node);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(content)).trimmed();
    xmlFree(content);
    return text;
}

// The payer (direct debit) or payee (credit transfer) of the transaction holding the node.
QString payerOf(const xmlNode* node) {
    // Walks up from the node until it meets a transaction element; for a node outside any
    // transaction, such as the group or block header, nothing is found and the payer stays empty.
    for (const xmlNode* n = node; n; n = n->parent) {
        if (n->type != XML_ELEMENT_NODE) continue;
        const QString name = localName(n);
        if (name == QLatin1String("DrctDbtTxInf")) return textOf(childNamed(childNamed(n, "Dbtr"), "Nm"));
        if (name == QLatin1String("CdtTrfTxInf")) return textOf(childNamed(childNamed(n, "Cdtr"), "Nm"));
    }
    return {};
}

struct Collector {
    std::vector<SchemaProblem> problems;
};

// Receives both parse errors (through the global handler) and validation errors (through the
// validation context); user is the Collector registered with either.
void collect(void* user, xmlErrorPtr error) {
    if (!error) return;
    auto* c = static_cast<Collector*>(user);
    SchemaProblem p;
    p.line = error->line;
    const auto* node = static_cast<const xmlNode*>(error->node);
    if (node && node->type == XML_ELEMENT_NODE) {
        p.element = localName(node);
        p.payer = payerOf(node);
        // A complaint without a line takes the node's own line number from the tree.
        if (!p.line) p.line = int(xmlGetLineNo(node));
    }
    p.message = QString::fromUtf8(error->message ? error->message : "").trimmed();
    c->problems.push_back(std::move(p));
}

struct DocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

void ignore(void*, xmlErrorPtr) {}

// The document checked as it is read, without building its tree: true when it is well-formed
// and valid. Most files are, and this is the quick way to know; the caller reads a refused
// document again as a tree to say where and whose transaction.
bool validAsRead(const QByteArray& xml, xmlSchema* schema) {
    xmlSchemaValidCtxt* valid = xmlSchemaNewValidCtxt(schema);
    if (!valid) return false;
    // Complaints are dropped in this pass, which only decides yes or no; validateSepa gathers them
    // in its second pass.
    xmlSchemaSetValidStructuredErrors(valid, ignore, nullptr);
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    xmlSAXHandler* handler = &sax;
    void* user = nullptr;
    // Plugging the validator swaps handler and user for its own, so the SAX events of the parser
    // feed the schema check while the bytes stream through.
    xmlSchemaSAXPlugStruct* plug = xmlSchemaSAXPlug(valid, &handler, &user);
    bool ok = false;
    if (plug) {
        // Parser errors go to the global handler; pointing it at ignore keeps this pass quiet, and
        // it is reset to the default right after.
        xmlSetStructuredErrorFunc(nullptr, ignore);
        if (xmlParserCtxt* parser = xmlCreatePushParserCtxt(handler, user, nullptr, 0, "sepa.xml")) {
            xmlCtxtUseOptions(parser, XML_PARSE_NONET);
            // The whole buffer goes in as one final chunk (terminate = 1); XML_PARSE_NONET keeps
            // the parser from fetching anything over the network.
            const bool parsed = xmlParseChunk(parser, xml.constData(), int(xml.size()), 1) == 0;
            ok = parsed && parser->wellFormed;
            xmlFreeParserCtxt(parser);
        }
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xmlSchemaSAXUnplug(plug);
        // The document counts as valid only when it also parsed and was well-formed.
        ok = ok && xmlSchemaIsValid(valid) == 1;
    }
    xmlSchemaFreeValidCtxt(valid);
    return ok;
}

}  // namespace

QString schemeVersion(SepaKind kind) {
    return kind == SepaKind::DirectDebit ? QStringLiteral("008.003.02") : QStringLiteral("001.003.03");
}

QString problemText(const SchemaProblem& p) {
    QString text = QStringLiteral("Zeile %1").arg(p.line);
    if (!p.element.isEmpty()) text += QStringLiteral(", Element ") + p.element;
    if (!p.payer.isEmpty()) text += QStringLiteral(" (") + p.payer + QLatin1Char(')');
    return text + QStringLiteral(": ") + p.message;
}

std::optional<SepaKind> declaredKind(const QByteArray& xml) {
    // The namespace of the root element, read from the first start tag of Document.
    static const QRegularExpression ns(QStringLiteral("<Document[^>]*xmlns=\"([^\"]*)\""));
    // Only the first 4096 bytes are searched, so a Document start tag beyond them gives nothing.
    // The pattern needs the default namespace written as xmlns="…" in double quotes; xmlns:xsi
    // does not match it.
    const auto m = ns.match(QString::fromUtf8(xml.left(4096)));
    if (!m.hasMatch()) return std::nullopt;
    for (SepaKind k : {SepaKind::DirectDebit, SepaKind::CreditTransfer})
        if (m.captured(1) == namespaceOf(k)) return k;
    return std::nullopt;
}

void prepareSepaCheck(SepaKind kind) {
    // Readies libxml2's global state on this thread before the schema is parsed and cached.
    xmlInitParser();
    (void)schemaOf(kind);
}

std::vector<SchemaProblem> validateSepa(const QByteArray& xml, SepaKind kind) {
    Collector collector;
    xmlSchema* schema = schemaOf(kind);
    if (!schema) {
        collector.problems.push_back({0, {}, {}, QStringLiteral("Das Schema pain.%1 fehlt im Programm.").arg(schemeVersion(kind))});
        return collector.problems;
    }
    // A valid file returns here without any tree being built.
    if (validAsRead(xml, schema)) return {};

    xmlParserCtxt* parser = xmlNewParserCtxt();
    // While the tree is read, parse errors go to the collector. For a document that is not
    // well-formed, these are the problems returned.
    xmlSetStructuredErrorFunc(&collector, collect);
    std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlCtxtReadMemory(parser, xml.constData(), int(xml.size()), "sepa.xml", nullptr, XML_PARSE_NONET));
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlFreeParserCtxt(parser);
    if (!doc) {
        if (collector.problems.empty()) collector.problems.push_back({0, {}, {}, QStringLiteral("Keine XML-Datei.")});
        return collector.problems;
    }
    collector.problems.clear();  // warnings of a document that parsed are no schema problems

    xmlSchemaValidCtxt* valid = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(valid, collect, &collector);
    const int rc = xmlSchemaValidateDoc(valid, doc.get());
    xmlSchemaFreeValidCtxt(valid);
    // A failed validation that produced no complaint still gets one general problem, so a refused
    // file never comes back empty.
    if (rc != 0 && collector.problems.empty())
        collector.problems.push_back({0, {}, {}, QStringLiteral("Die Datei entspricht nicht dem Schema.")});
    return collector.problems;
}

}  // namespace plvx::bank
