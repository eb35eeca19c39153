#include "reports/page_builder.h"

#include "reports/report_check.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <algorithm>

namespace plvx::reports {

namespace {

// A sum() or count() of a footer: what it adds up and its running value.
struct Slot {
    const Expr* node = nullptr;
    const Expr* arg = nullptr;  // sum(arg), count(arg); none for count()
    bool counts = false;        // count(): adds 1 for each row (where arg is not empty)
    const DataBlock* target = nullptr;
    QVariant value;
};

// A data block being printed, with the row it stands on.
struct Open {
    const DataBlock* block = nullptr;
    const ConnectionData* data = nullptr;
    int row = -1;    // index into data->rows()
    int rowNo = 0;   // rows printed so far in this run of the block, the current one included
    bool headerShown = false;
};

class Builder {
public:
    Builder(const PreparedReport& r, const QPaintDevice* device)
        : r_(r), def_(*r.def), device_(device), paper_(def_.paperMm()) {
        footerHeight_ = def_.pageFooter ? def_.pageFooter->height : 0.0;
        collectSlots();
    }

    std::vector<Page> run() {
        if (def_.title) emitBand(*def_.title, nullptr, 0);
        for (const DataBlock& d : def_.blocks) runBlock(d, true);
        if (def_.summary) emitBand(*def_.summary, nullptr, 0);
        if (pages_.empty()) ensurePage();  // a report without any band still has its page
        if (pageOpen_) finishPage();
        // Pages per row of a page-per-row block, now that all are laid out.
        QHash<int, int> perSection;
        for (int sec : sectionOfPage_) ++perSection[sec];
        for (size_t i = 0; i < pages_.size(); ++i) pages_[i].rowPages = perSection.value(sectionOfPage_[i], 1);
        return std::move(pages_);
    }

private:
    // --- sums -----------------------------------------------------------------------------
    void collectSlots() {
        forEachBand(def_, [&](const BandSite& site) {
            if (site.role != BandSite::Role::Footer && site.role != BandSite::Role::GroupFooter) return;
            auto add = [&](const ExprPtr& root) {
                forEachNode(root, [&](const Expr& e) {
                    if (e.kind != Expr::Kind::Call || (e.name != u"sum" && e.name != u"count")) return;
                    Slot s;
                    s.node = &e;
                    s.arg = e.args.empty() ? nullptr : e.args.front().get();
                    s.counts = e.name == u"count";
                    s.target = s.arg ? sumTarget(e, site.owner) : site.owner;
                    slots_.push_back(s);
                    const int i = int(slots_.size()) - 1;
                    slotIndex_.insert(&e, i);
                    byFooter_[site.band].push_back(i);
                    byTarget_[s.target].push_back(i);
                });
            };
            for (const Element& e : site.band->elements) {
                if (e.condition) add(e.condition);
                forEachExpression(e.text, add);
            }
        });
    }
    void resetSlots(const Band* footer) {
        if (!footer) return;
        for (int i : byFooter_.value(footer)) slots_[size_t(i)].value = QVariant::fromValue<qlonglong>(0);
    }
    void accumulate(const DataBlock* block, const DataBlock* home) {
        for (int i : byTarget_.value(block)) {
            Slot& s = slots_[size_t(i)];
            if (s.counts) {
                if (!s.arg || !isEmptyValue(single(*s.arg, home)))
                    s.value = QVariant::fromValue<qlonglong>(s.value.toLongLong() + 1);
            } else {
                s.value = combine(s.value, u'+', single(*s.arg, home));
            }
        }
    }

    // --- evaluation -----------------------------------------------------------------------
    const Open* openFor(const QString& connection) const {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it)
            if (it->block->connection.compare(connection, Qt::CaseInsensitive) == 0) return &*it;
        return nullptr;
    }
    const Open* openFor(const DataBlock* block) const {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it)
            if (it->block == block) return &*it;
        return nullptr;
    }
    const ConnectionData& data(const QString& connection) const {
        static const ConnectionData none;
        auto it = r_.data.constFind(connection.toLower());
        return it == r_.data.constEnd() ? none : *it;
    }
    int columnOf(const Expr& e, const ConnectionData& d, const QString& field, int which) {
        const QPair<const Expr*, int> key(&e, which);
        auto it = columns_.constFind(key);
        if (it != columns_.constEnd()) return *it;
        const int c = d.column(field);
        columns_.insert(key, c);
        return c;
    }

    QVariantList values(const Expr& e, const DataBlock* home) {
        switch (e.kind) {
        case Expr::Kind::Field: {
            const Open* o = e.connection.isEmpty() ? openFor(home) : openFor(e.connection);
            const ConnectionData& d = o ? *o->data : data(e.connection);
            int row = o ? o->row : 0;
            if (row < 0 || row >= int(d.rows().size())) return {};
            const int c = columnOf(e, d, e.field, 0);
            if (c < 0) return {};
            return {d.rows()[size_t(row)].value(c)};
        }
        case Expr::Kind::Lookup: {
            const ConnectionData& d = data(e.connection);
            const int keyCol = columnOf(e, d, e.keyField, 1);
            const int col = columnOf(e, d, e.field, 2);
            if (keyCol < 0 || col < 0) return {};
            QVariantList out;
            for (const QVariant& k : values(*e.key, home))
                for (int row : d.rowsWithKey(keyCol, keyText(k))) out << d.rows()[size_t(row)].value(col);
            return out;
        }
        default:
            return {single(e, home)};
        }
    }

    QVariant single(const Expr& e, const DataBlock* home) {
        switch (e.kind) {
        case Expr::Kind::Literal: return e.literal;
        case Expr::Kind::Parameter: return r_.parameters.value(e.name.toLower());
        case Expr::Kind::Field:
        case Expr::Kind::Lookup: {
            const QVariantList v = values(e, home);
            return v.isEmpty() ? QVariant() : v.front();
        }
        case Expr::Kind::Binary: return combine(single(*e.left, home), e.op, single(*e.right, home));
        case Expr::Kind::Call: return call(e, home);
        }
        return QVariant();
    }

    QVariant call(const Expr& e, const DataBlock* home) {
        if (e.name == u"page") return QVariant::fromValue<qlonglong>(qlonglong(pages_.size()));
        if (e.name == u"pages") return QString(kPageCountMarker);
        if (e.name == u"rowpage") return QVariant::fromValue<qlonglong>(qlonglong(pages_.size()) - sectionStart_);
        if (e.name == u"rowpages") return QString(kRowPageCountMarker);
        if (e.name == u"today") return r_.today;
        if (e.name == u"currency") return r_.currency;
        if (e.name == u"rowno") {
            const Open* o = home ? openFor(home) : (open_.empty() ? nullptr : &open_.back());
            return o ? QVariant::fromValue<qlonglong>(o->rowNo) : QVariant();
        }
        if (e.name == u"sum" || e.name == u"count") {
            auto it = slotIndex_.constFind(&e);
            return it == slotIndex_.constEnd() ? QVariant() : slots_[size_t(*it)].value;
        }
        if (e.name == u"join") {
            const QString sep = e.args.size() > 1 ? single(*e.args[1], home).toString() : QStringLiteral(", ");
            QStringList parts;
            for (const QVariant& v : values(*e.args[0], home))
                if (!isEmptyValue(v)) parts << formatValue(v, Format(), r_.currency);
            return parts.join(sep);
        }
        if (e.name == u"any") {
            for (const ExprPtr& a : e.args)
                for (const QVariant& v : values(*a, home))
                    if (!isEmptyValue(v)) return QVariant::fromValue<qlonglong>(1);
            return QVariant::fromValue<qlonglong>(0);
        }
        return QVariant();
    }

    bool holds(const ExprPtr& condition, const DataBlock* home) {
        return !condition || !isEmptyValue(single(*condition, home));
    }

    // Renders parts; `any` tells whether a placeholder gave something.
    QString render(const std::vector<TemplatePart>& parts, const DataBlock* home, bool& any) {
        QString out;
        for (const TemplatePart& p : parts) {
            switch (p.kind) {
            case TemplatePart::Kind::Literal: out += p.literal; break;
            case TemplatePart::Kind::Placeholder: {
                const QVariant v = single(*p.expr, home);
                const QString s = formatValue(v, p.format, r_.currency);
                if (!isEmptyValue(v) && !s.isEmpty()) any = true;
                out += s;
                break;
            }
            case TemplatePart::Kind::Optional: {
                bool inner = false;
                const QString s = render(p.parts, home, inner);
                bool hasPlaceholder = false;
                for (const TemplatePart& q : p.parts) hasPlaceholder = hasPlaceholder || q.kind != TemplatePart::Kind::Literal;
                if (inner || !hasPlaceholder) {
                    out += s;
                    any = any || inner;
                }
                break;
            }
            }
        }
        return out;
    }
    QString render(const Template& t, const DataBlock* home) {
        bool any = false;
        return render(t.parts, home, any);
    }

    // --- measuring ------------------------------------------------------------------------
    double pxPerMm() const { return device_ ? device_->logicalDpiY() / 25.4 : 96.0 / 25.4; }
    // A wrapped text starts where a one-line text of the same box would stand (centred in the
    // box's height), so that its first line keeps to the line of its neighbours.
    struct Wrapped {
        double pad = 0;     // from the box's top to the first line
        double height = 0;  // of all lines
        double extent() const { return 2 * pad + height; }
    };
    Wrapped wrapped(const Element& e, const QString& text) const {
        Wrapped w;
        if (text.isEmpty()) return w;
        const QFontMetricsF fm(toQFont(e.font), const_cast<QPaintDevice*>(device_));
        const double k = pxPerMm();
        const QRectF r = fm.boundingRect(QRectF(0, 0, e.w * k, 1e9), int(Qt::TextWordWrap | e.align), text);
        w.height = r.height() / k;
        w.pad = std::max(0.0, (e.h - fm.height() / k) / 2);
        return w;
    }

    // --- pages ----------------------------------------------------------------------------
    double limit() const { return paper_.height() - def_.bottom - footerHeight_; }

    // A page begins when its first band is placed, so that its header sees the row that band
    // prints (the person of a master sheet, the first row after a break).
    void ensurePage() {
        if (pageOpen_) return;
        startPage();
    }
    void startPage() {
        pageOpen_ = true;
        pages_.emplace_back();
        sectionOfPage_.push_back(section_);
        y_ = def_.top;
        if (def_.pageHeader && holds(def_.pageHeader->condition, nullptr)) {
            place(*def_.pageHeader, def_.left, y_, nullptr, {});
            y_ += def_.pageHeader->height;
        }
        for (Open& o : open_) {
            if (o.block->header && o.headerShown && holds(o.block->header->condition, o.block)) {
                place(*o.block->header, def_.left, y_, o.block, {});
                y_ += o.block->header->height;
            }
        }
        bodyTop_ = y_;
    }
    void finishPage() {
        if (def_.pageFooter && holds(def_.pageFooter->condition, nullptr)) place(*def_.pageFooter, def_.left, limit(), nullptr, {});
    }
    void newPage() {
        if (!pageOpen_) return;
        finishPage();
        pageOpen_ = false;
    }
    // A row of a page-per-row block begins its own page count; a page already open (the title's)
    // belongs to it.
    void beginSection() {
        ++section_;
        sectionStart_ = pageOpen_ ? qlonglong(pages_.size()) - 1 : qlonglong(pages_.size());
        if (pageOpen_) sectionOfPage_.back() = section_;
    }
    bool pageFresh() const { return !pageOpen_ || y_ <= bodyTop_ + 1e-6; }

    // Heights of wrapped texts, evaluated once and used for both measuring and placing.
    using Texts = std::vector<QString>;

    double bandHeight(const Band& b, const DataBlock* home, Texts& texts) {
        double h = b.height;
        texts.assign(b.elements.size(), QString());
        for (size_t i = 0; i < b.elements.size(); ++i) {
            const Element& e = b.elements[i];
            if (e.kind != Element::Kind::Text && e.kind != Element::Kind::QrCode) continue;
            if (!holds(e.condition, home)) {
                texts[i] = QString();
                continue;
            }
            texts[i] = render(e.text, home);
            if (e.wrap) h = std::max(h, e.y + std::max(e.h, wrapped(e, texts[i]).extent()));
        }
        return h;
    }

    // How far below the band's top its drawn elements reach. A payment code stands beside the
    // lines after it and may reach below its own band, but never past the page: the band moves
    // to the next page with it.
    static double bandReach(const Band& b, const Texts& texts, double height) {
        double reach = height;
        for (size_t i = 0; i < b.elements.size(); ++i)
            if (b.elements[i].kind == Element::Kind::QrCode && !texts[i].isEmpty())
                reach = std::max(reach, b.elements[i].y + b.elements[i].h);
        return reach;
    }

    void emitBand(const Band& b, const DataBlock* home, double keepWithNext) {
        if (b.paperOrigin) {
            emitForm(b, home);
            return;
        }
        ensurePage();
        // A band with a condition that does not hold takes no room (a carry-over line that only
        // further pages show).
        if (!holds(b.condition, home)) return;
        Texts texts;
        const double h = bandHeight(b, home, texts);
        const double needed = std::max(h + keepWithNext, bandReach(b, texts, h));
        if (y_ + needed > limit() + 1e-6 && !pageFresh()) {
            // Blank space that does not fit is left out: it would only begin a page of nothing (the
            // empty lines that end a letter) or push the next page's first line down.
            if (!drawsAnything(b, home, texts)) return;
            newPage();
            ensurePage();
        }
        place(b, def_.left, y_, home, texts, h);
        y_ += h;
    }

    bool drawsAnything(const Band& b, const DataBlock* home, const Texts& texts) {
        for (size_t i = 0; i < b.elements.size(); ++i) {
            const Element& e = b.elements[i];
            if (e.kind == Element::Kind::Text || e.kind == Element::Kind::QrCode) {
                if (!texts[i].isEmpty()) return true;
            } else if (holds(e.condition, home)) {
                return true;
            }
        }
        return false;
    }

    // A form: its own page, elements from the paper's corner moved by the band's offsets.
    void emitForm(const Band& b, const DataBlock* home) {
        if (!pageFresh()) newPage();
        ensurePage();
        // Offsets may come from a text field or parameter written the German way ("1,5").
        auto mm = [&](const ExprPtr& x) {
            return x ? single(*x, home).toString().replace(u',', u'.').toDouble() : 0.0;
        };
        const double dx = mm(b.dx);
        const double dy = mm(b.dy);
        Texts texts;
        bandHeight(b, home, texts);
        place(b, dx, dy, home, texts);
        y_ = limit() + 1.0;  // the page is taken
    }

    // The text of a text or code element: as measured when the band was, else rendered now;
    // empty when its condition does not hold.
    QString shownText(const Element& e, size_t i, const DataBlock* home, const Texts& precomputed) {
        if (!precomputed.empty()) return precomputed[i];
        return holds(e.condition, home) ? render(e.text, home) : QString();
    }

    // `height`: the band's height after wrapped texts grew it; lines drawn at the band's foot
    // (y at or below its declared height) move down with it.
    void place(const Band& b, double left, double top, const DataBlock* home, const Texts& precomputed,
               double height = -1) {
        Page& page = pages_.back();
        const double growth = height < 0 ? 0.0 : height - b.height;
        for (size_t i = 0; i < b.elements.size(); ++i) {
            const Element& e = b.elements[i];
            DrawItem item;
            item.kind = e.kind;
            item.color = e.color;
            item.lineWidth = e.lineWidth;
            switch (e.kind) {
            case Element::Kind::Text: {
                const QString text = shownText(e, i, home, precomputed);
                if (text.isEmpty()) continue;
                item.rect = QRectF(left + e.x, top + e.y, e.w, e.h);
                if (e.wrap) {
                    const Wrapped w = wrapped(e, text);
                    item.rect = QRectF(left + e.x, top + e.y + w.pad, e.w, std::max(w.height, e.h - 2 * w.pad));
                }
                item.text = text;
                item.font = e.font;
                item.align = e.align;
                item.wrap = e.wrap;
                item.shrink = e.shrink;
                break;
            }
            case Element::Kind::Line: {
                if (!holds(e.condition, home)) continue;
                const double shift = growth > 0 && std::min(e.y, e.y2) >= b.height - 1e-6 ? growth : 0.0;
                item.rect = QRectF(QPointF(left + e.x, top + e.y + shift), QPointF(left + e.x2, top + e.y2 + shift));
                break;
            }
            case Element::Kind::Rect:
                if (!holds(e.condition, home)) continue;
                item.rect = QRectF(left + e.x, top + e.y, e.w, e.h);
                item.fill = e.fill;
                break;
            case Element::Kind::QrCode: {
                const QString text = shownText(e, i, home, precomputed);
                if (text.isEmpty()) continue;  // no code for this row: nothing in its place
                item.rect = QRectF(left + e.x, top + e.y, e.w, e.h);
                item.text = text;
                item.caption = e.caption;
                item.font = e.font;
                item.align = e.align;
                break;
            }
            case Element::Kind::Image: {
                if (!holds(e.condition, home)) continue;
                const QString path = findImage(e.file);
                if (path.isEmpty()) continue;  // no logo: nothing in its place
                item.rect = QRectF(left + e.x, top + e.y, e.w, e.h);
                item.imagePath = path;
                item.align = e.align;
                break;
            }
            }
            page.items.push_back(std::move(item));
        }
    }

    QString findImage(const QString& file) const {
        for (const QString& dir : r_.imageDirs) {
            const QString p = QDir(dir).filePath(file);
            if (QFileInfo(p).isFile()) return p;
        }
        return QString();
    }

    // --- data blocks ----------------------------------------------------------------------
    std::vector<int> rowsOf(const DataBlock& d, const ConnectionData& data, const DataBlock* parent) {
        std::vector<int> rows;
        if (d.linkField.isEmpty()) {
            rows.resize(data.rows().size());
            for (size_t i = 0; i < rows.size(); ++i) rows[i] = int(i);
            return rows;
        }
        const int col = data.column(d.linkField);
        if (col < 0) return rows;
        for (const QVariant& k : values(*d.linkValue, parent))
            for (int row : data.rowsWithKey(col, keyText(k))) rows.push_back(row);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    }

    void runBlock(const DataBlock& d, bool topLevel) {
        const DataBlock* parent = open_.empty() ? nullptr : open_.back().block;
        const ConnectionData& cd = data(d.connection);
        const std::vector<int> rows = rowsOf(d, cd, parent);
        if (!topLevel && rows.empty()) return;

        open_.push_back(Open{&d, &cd, rows.empty() ? -1 : rows.front(), 0, false});
        const size_t me = open_.size() - 1;
        resetSlots(d.footer ? &*d.footer : nullptr);
        if (d.header) {
            emitBand(*d.header, &d, rows.empty() ? 0.0 : d.row.height);
            open_[me].headerShown = true;
        }

        std::vector<QString> previousKeys;
        int previousRow = -1;
        int printed = 0;
        for (int row : rows) {
            open_[me].row = row;
            open_[me].rowNo = printed + 1;
            if (!holds(d.row.condition, &d)) continue;

            std::vector<QString> keys;
            for (const Group& g : d.groups) keys.push_back(keyText(single(*g.key, &d)));
            size_t changed = 0;
            if (printed > 0) {
                while (changed < keys.size() && keys[changed] == previousKeys[changed]) ++changed;
                if (changed < keys.size()) {
                    open_[me].row = previousRow;
                    closeGroups(d, changed);
                    open_[me].row = row;
                }
            }
            for (size_t g = (printed > 0 ? changed : 0); g < d.groups.size(); ++g) {
                const Group& group = d.groups[g];
                resetSlots(group.footer ? &*group.footer : nullptr);
                if (group.newPage && printed > 0 && !pageFresh()) newPage();
                if (group.header) emitBand(*group.header, &d, d.row.height);
            }
            if (d.newPagePerRow) {
                if (printed > 0) newPage();
                beginSection();
            }

            emitBand(d.row, &d, 0);
            ++printed;
            accumulate(&d, &d);
            for (const DataBlock& c : d.children) runBlock(c, false);
            previousKeys = std::move(keys);
            previousRow = row;
        }
        if (printed > 0) {
            open_[me].row = previousRow;
            open_[me].rowNo = printed;
            closeGroups(d, 0);
        }
        if (d.footer) emitBand(*d.footer, &d, 0);
        open_.pop_back();
    }

    void closeGroups(const DataBlock& d, size_t from) {
        for (size_t g = d.groups.size(); g-- > from;)
            if (d.groups[g].footer) emitBand(*d.groups[g].footer, &d, 0);
    }

    const PreparedReport& r_;
    const ReportDef& def_;
    const QPaintDevice* device_;
    QSizeF paper_;
    double footerHeight_ = 0;
    std::vector<Page> pages_;
    double y_ = 0;
    double bodyTop_ = 0;
    bool pageOpen_ = false;
    std::vector<Open> open_;
    int section_ = 0;            // rows of page-per-row blocks begun so far
    qlonglong sectionStart_ = 0;  // pages before the current row's first page
    std::vector<int> sectionOfPage_;
    std::vector<Slot> slots_;
    QHash<const Expr*, int> slotIndex_;
    QHash<const Band*, std::vector<int>> byFooter_;
    QHash<const DataBlock*, std::vector<int>> byTarget_;
    QHash<QPair<const Expr*, int>, int> columns_;
};

}  // namespace

QFont toQFont(const FontSpec& f) {
    QFont font(f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setStyleHint(QFont::SansSerif);
    // No ligatures: "offen" stays six letters when the PDF is searched or copied from.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

std::vector<Page> layoutPages(const PreparedReport& report, const QPaintDevice* device) {
    return Builder(report, device).run();
}

}  // namespace plvx::reports
