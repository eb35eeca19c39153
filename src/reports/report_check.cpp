/*
 * Walks a report definition to find what it needs, which fields it reads and where its sums
 * collect. visitBlock and forEachBand fix the order in which bands are visited.
 * forEachBlockExpression passes each block-level expression together with the block that evaluates
 * it. reportNeeds throws LayoutError at the first expression it cannot accept, so its lists are
 * returned only when no such expression exists. usedFields and missingFields share the one
 * enumeration in forEachFieldUse, so the fields that are fetched and the fields that are checked
 * are the same set.
 */
#include "reports/report_check.h"

namespace plvx::reports {
namespace {

void visitBlock(const DataBlock& d, const std::function<void(const BandSite&)>& visit) {
    using R = BandSite::Role;
    // Within a block the order is: header, each group's header and footer, the row, the child
    // blocks, then the footer.
    if (d.header) visit({&*d.header, R::Header, &d, nullptr});
    for (const Group& g : d.groups) {
        if (g.header) visit({&*g.header, R::GroupHeader, &d, &g});
        if (g.footer) visit({&*g.footer, R::GroupFooter, &d, &g});
    }
    visit({&d.row, R::Row, &d, nullptr});
    for (const DataBlock& c : d.children) visitBlock(c, visit);
    if (d.footer) visit({&*d.footer, R::Footer, &d, nullptr});
}

// Every expression of a band, with the element's line for messages.
void forEachBandExpression(const Band& b, const std::function<void(const ExprPtr&, int line)>& visit) {
    if (b.condition) visit(b.condition, 0);
    if (b.dx) visit(b.dx, 0);
    if (b.dy) visit(b.dy, 0);
    for (const Element& e : b.elements) {
        if (e.condition) visit(e.condition, e.line);
        forEachExpression(e.text, [&](const ExprPtr& x) { visit(x, e.line); });
    }
}

// Block-level expressions (link values, group keys) and the block that evaluates them.
void forEachBlockExpression(const DataBlock& d, const DataBlock* parent,
                            const std::function<void(const ExprPtr&, const DataBlock* home, int line)>& visit) {
    // A link value is evaluated in the parent block, which is null at top level. Group keys are
    // evaluated in the block itself, and both report the block's line.
    if (d.linkValue) visit(d.linkValue, parent, d.line);
    for (const Group& g : d.groups) visit(g.key, &d, d.line);
    for (const DataBlock& c : d.children) forEachBlockExpression(c, &d, visit);
}

// Names are compared case-insensitively, and the first spelling is the one kept.
void addOnce(QStringList& list, const QString& name) {
    for (const QString& n : list)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return;
    list << name;
}

bool isFooter(BandSite::Role r) { return r == BandSite::Role::Footer || r == BandSite::Role::GroupFooter; }

// Any line of 0 or less gives an empty suffix.
QString where(int line) { return line > 0 ? QStringLiteral(" (Zeile %1)").arg(line) : QString(); }

const DataBlock* findBelow(const DataBlock* d, const QString& connection) {
    // The owner itself is tried first, then its children depth-first in order, and the first block
    // whose connection matches wins.
    if (d->connection.compare(connection, Qt::CaseInsensitive) == 0) return d;
    for (const DataBlock& c : d->children)
        if (const DataBlock* f = findBelow(&c, connection)) return f;
    return nullptr;
}

}  // namespace

void forEachBand(const ReportDef& r, const std::function<void(const BandSite&)>& visit) {
    using R = BandSite::Role;
    if (r.pageHeader) visit({&*r.pageHeader, R::PageHeader, nullptr, nullptr});
    if (r.pageFooter) visit({&*r.pageFooter, R::PageFooter, nullptr, nullptr});
    if (r.title) visit({&*r.title, R::Title, nullptr, nullptr});
    for (const DataBlock& d : r.blocks) visitBlock(d, visit);
    if (r.summary) visit({&*r.summary, R::Summary, nullptr, nullptr});
}

ReportNeeds reportNeeds(const ReportDef& r) {
    ReportNeeds needs;
    auto collect = [&](const ExprPtr& root, const DataBlock* home, bool footer, int line) {
        forEachNode(root, [&](const Expr& e) {
            switch (e.kind) {
            case Expr::Kind::Parameter: addOnce(needs.parameters, e.name); break;
            case Expr::Kind::Lookup: addOnce(needs.connections, e.connection); break;
            case Expr::Kind::Field:
                // A field without a connection is read from its home block, and only at page level
                // is there none.
                if (!e.connection.isEmpty()) addOnce(needs.connections, e.connection);
                else if (!home)
                    throw LayoutError(QStringLiteral("Bericht %1: Feld %2 ohne Datenverbindung%3")
                                          .arg(r.name, e.field, where(line)));
                break;
            case Expr::Kind::Call:
                // The check goes by name alone, so sum() or count() with no arguments is refused
                // outside a footer as well.
                if ((e.name == u"sum" || e.name == u"count") && !footer)
                    throw LayoutError(QStringLiteral("Bericht %1: %2() nur in Fußbereichen (<footer>)%3")
                                          .arg(r.name, e.name, where(line)));
                // The result is dropped: the call only throws when the argument names a connection
                // that is not printed below the home block.
                if (!e.args.empty() && (e.name == u"sum" || e.name == u"count")) sumTarget(e, home);
                break;
            default: break;
            }
        });
    };
    // Every block's own connection is needed even when no expression names it.
    std::function<void(const DataBlock&)> blockConnections = [&](const DataBlock& d) {
        addOnce(needs.connections, d.connection);
        for (const DataBlock& c : d.children) blockConnections(c);
    };
    for (const DataBlock& d : r.blocks) {
        blockConnections(d);
        forEachBlockExpression(d, nullptr, [&](const ExprPtr& x, const DataBlock* home, int line) {
            // Block-level expressions are treated as outside a footer, so a sum() in a link value
            // or group key throws.
            collect(x, home, false, line);
        });
    }
    forEachBand(r, [&](const BandSite& site) {
        forEachBandExpression(*site.band, [&](const ExprPtr& x, int line) {
            collect(x, site.owner, isFooter(site.role), line);
        });
    });
    return needs;
}

namespace {

// Every field the layout names, with the connection it reads it from: fields of rows, look-ups
// with their key fields, and the link fields of nested blocks.
void forEachFieldUse(const ReportDef& r, const std::function<void(const QString& connection, const QString& field)>& use) {
    auto visit = [&](const ExprPtr& root, const DataBlock* home) {
        forEachNode(root, [&](const Expr& e) {
            if (e.kind == Expr::Kind::Field) {
                // An unqualified field takes its home block's connection, or an empty connection
                // when it has no home block.
                use(e.connection.isEmpty() ? (home ? home->connection : QString()) : e.connection, e.field);
            } else if (e.kind == Expr::Kind::Lookup) {
                use(e.connection, e.keyField);
                use(e.connection, e.field);
            }
        });
    };
    std::function<void(const DataBlock&)> links = [&](const DataBlock& d) {
        // The link field is read from the child block's own connection.
        if (!d.linkField.isEmpty()) use(d.connection, d.linkField);
        for (const DataBlock& c : d.children) links(c);
    };
    for (const DataBlock& d : r.blocks) {
        links(d);
        forEachBlockExpression(d, nullptr, [&](const ExprPtr& x, const DataBlock* home, int) { visit(x, home); });
    }
    forEachBand(r, [&](const BandSite& site) {
        forEachBandExpression(*site.band, [&](const ExprPtr& x, int) { visit(x, site.owner); });
    });
}

}  // namespace

QHash<QString, QSet<QString>> usedFields(const ReportDef& r) {
    QHash<QString, QSet<QString>> used;
    forEachFieldUse(r, [&](const QString& connection, const QString& field) {
        // Both names are lower-cased, so callers must look them up in lower case.
        used[connection.toLower()].insert(field.toLower());
    });
    return used;
}

QStringList missingFields(const ReportDef& r, const DataSet& data) {
    QStringList problems;
    forEachFieldUse(r, [&](const QString& connection, const QString& field) {
        auto it = data.constFind(connection.toLower());
        // A connection missing from the data produces no message here. A column of -1 means the
        // field is absent.
        if (it == data.constEnd() || it->column(field) >= 0) return;
        addOnce(problems, QStringLiteral("Das Feld \"%1\" fehlt in der Datenverbindung \"%2\" (Bericht \"%3\").")
                              .arg(field, connection, r.name));
    });
    return problems;
}

const DataBlock* sumTarget(const Expr& sumCall, const DataBlock* owner) {
    const DataBlock* target = nullptr;
    QString foreign;
    for (const ExprPtr& a : sumCall.args) {
        forEachNode(a, [&](const Expr& e) {
            // Only qualified fields count, and the first one found below the owner decides.
            // foreign keeps the first connection that is not below it.
            if (target || e.kind != Expr::Kind::Field || e.connection.isEmpty()) return;
            if (const DataBlock* d = findBelow(owner, e.connection)) target = d;
            else if (foreign.isEmpty()) foreign = e.connection;
        });
    }
    // A target found in a later argument wins over an earlier foreign connection.
    if (target) return target;
    if (!foreign.isEmpty())
        throw LayoutError(QStringLiteral("sum(): die Datenverbindung %1 wird unter %2 nicht gedruckt")
                              .arg(foreign, owner->connection));
    // With no qualified field in the arguments, the sum collects over the owner's own rows.
    return owner;
}

}  // namespace plvx::reports
