// Reading report files. They are edited by hand, so every unknown element or attribute and
// every bad number is refused with its line instead of being passed over.
#include "reports/layout.h"

#include <QFile>
#include <QXmlStreamReader>

namespace plvx::reports {
namespace {

// Walks the XML once from top to bottom: read, readReport, readData and readGroup, readBand,
// readElement. Each reading method starts with the stream on its own start element. It returns
// after that element's end tag has been consumed, either when nextChild returns false or through
// skipToEnd, so the caller's nextChild loop continues with the next sibling.
class Reader {
public:
    Reader(const QByteArray& content, const QString& path) : xml_(content), path_(path) {}

    // The root must be <reports> and carries no attributes. Connections and reports may come in
    // any order. Each new report name is compared, ignoring case, with all earlier ones as soon as
    // it has been read, so the fault's line is near the duplicate.
    ReportFile read() {
        ReportFile file;
        file.path = path_;
        if (!nextElement() || xml_.name() != u"reports") fail(QStringLiteral("<reports> erwartet"));
        checkAttributes({});
        while (nextChild()) {
            if (xml_.name() == u"connection") {
                checkAttributes({"name", "table"});
                // name is required; table is optional and empty when absent.
                file.connections.push_back({required("name"), attr("table")});
                skipToEnd();
            } else if (xml_.name() == u"report") {
                file.reports.push_back(readReport());
                for (size_t i = 0; i + 1 < file.reports.size(); ++i)
                    if (file.reports[i].name.compare(file.reports.back().name, Qt::CaseInsensitive) == 0)
                        fail(QStringLiteral("Bericht „%1“ ist doppelt vorhanden").arg(file.reports.back().name));
            } else {
                unexpected();
            }
        }
        if (xml_.hasError()) fail(xml_.errorString());
        return file;
    }

private:
    // The line is where the stream currently stands, which is at or just after the faulty element.
    [[noreturn]] void fail(const QString& what) const {
        throw LayoutError(QStringLiteral("Die Berichtsdatei %1 ist fehlerhaft (Zeile %2): %3")
                              .arg(path_)
                              .arg(xml_.lineNumber())
                              .arg(what));
    }
    [[noreturn]] void unexpected() const { fail(QStringLiteral("unbekanntes Element <%1>").arg(xml_.name())); }

    // Moves to the next start element anywhere; false at the end of the document.
    bool nextElement() {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) return true;
        }
        if (xml_.hasError()) fail(xml_.errorString());
        return false;
    }
    // Moves to the next child of the current element; false at its end tag.
    bool nextChild() {
        // Comments and whitespace between elements are passed over; any other text is refused.
        // false means the current element's end tag was reached.
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) return true;
            if (xml_.isEndElement()) return false;
            if (xml_.isCharacters() && !xml_.isWhitespace())
                fail(QStringLiteral("Text „%1“ an dieser Stelle nicht erlaubt").arg(xml_.text().trimmed()));
        }
        if (xml_.hasError()) fail(xml_.errorString());
        return false;
    }
    // For elements that must be empty: a child element is reported as unknown, and stray text is
    // refused by nextChild.
    void skipToEnd() {
        if (nextChild()) unexpected();
    }

    // Names are compared exactly, so "Height" is refused. An empty list, as for <reports>, refuses
    // every attribute.
    void checkAttributes(std::initializer_list<const char*> allowed) const {
        for (const QXmlStreamAttribute& a : xml_.attributes()) {
            bool ok = false;
            for (const char* name : allowed) ok = ok || a.name() == QLatin1String(name);
            if (!ok) fail(QStringLiteral("unbekanntes Attribut %1 an <%2>").arg(a.name(), xml_.name()));
        }
    }
    bool has(const char* name) const { return xml_.attributes().hasAttribute(QLatin1String(name)); }
    // The fallback applies only when the attribute is absent; a present but empty attribute gives
    // "".
    QString attr(const char* name, const QString& fallback = QString()) const {
        return has(name) ? xml_.attributes().value(QLatin1String(name)).toString() : fallback;
    }
    // Trimmed, so an attribute of only blanks counts as missing.
    QString required(const char* name) const {
        const QString v = attr(name).trimmed();
        if (v.isEmpty()) fail(QStringLiteral("Attribut %1 fehlt an <%2>").arg(QLatin1String(name), xml_.name()));
        return v;
    }
    double number(const char* name, double fallback) const {
        if (!has(name)) return fallback;
        bool ok = false;
        const double v = attr(name).trimmed().toDouble(&ok);
        if (!ok) fail(QStringLiteral("%1=\"%2\" ist keine Zahl").arg(QLatin1String(name), attr(name)));
        return v;
    }
    // Accepts true/false and ja/nein in any case, with surrounding blanks ignored.
    bool flag(const char* name, bool fallback) const {
        if (!has(name)) return fallback;
        const QString v = attr(name).trimmed().toLower();
        if (v == u"true" || v == u"ja") return true;
        if (v == u"false" || v == u"nein") return false;
        fail(QStringLiteral("%1=\"%2\": true oder false erwartet").arg(QLatin1String(name), attr(name)));
    }
    // Absent gives nullptr. A parse error is thrown again through fail, so its message also names
    // the file and line.
    ExprPtr expression(const char* name) const {
        if (!has(name)) return nullptr;
        try {
            return parseExpression(attr(name));
        } catch (const LayoutError& e) {
            fail(e.message());
        }
    }
    // Overrides only the attributes present, so fonts pass down from report to band to element.
    FontSpec font(FontSpec f) const {
        if (has("family")) f.family = attr("family");
        f.size = number("size", f.size);
        f.bold = flag("bold", f.bold);
        f.italic = flag("italic", f.italic);
        return f;
    }
    QColor color(const char* name, const QColor& fallback) const {
        if (!has(name)) return fallback;
        const QColor c = QColor::fromString(attr(name));
        if (!c.isValid()) fail(QStringLiteral("%1=\"%2\" ist keine Farbe").arg(QLatin1String(name), attr(name)));
        return c;
    }

    // Case-sensitive, so "Left" is refused; left when absent.
    Qt::Alignment alignment() const {
        const QString a = attr("align", QStringLiteral("left"));
        if (a == u"left") return Qt::AlignLeft;
        if (a == u"right") return Qt::AlignRight;
        if (a == u"center") return Qt::AlignHCenter;
        fail(QStringLiteral("align=\"%1\": left, center oder right erwartet").arg(a));
    }

    // Children may come in any order, and a repeated <page>, <font> or band replaces the earlier
    // one. Bands take r.font as it stands when they are read, so a <font> placed after a band does
    // not change that band.
    ReportDef readReport() {
        checkAttributes({"name"});
        ReportDef r;
        r.name = required("name");
        while (nextChild()) {
            const auto n = xml_.name();
            if (n == u"page") {
                checkAttributes({"size", "orientation", "left", "top", "right", "bottom"});
                // The size is upper-cased, so "a4" is accepted; orientation is not, so "Portrait"
                // is refused.
                const QString size = attr("size", QStringLiteral("A4")).toUpper();
                if (size == u"A4") r.pageSize = QPageSize::A4;
                else if (size == u"A5") r.pageSize = QPageSize::A5;
                else if (size == u"A3") r.pageSize = QPageSize::A3;
                else if (size == u"LETTER") r.pageSize = QPageSize::Letter;
                else fail(QStringLiteral("Papierformat „%1“ unbekannt").arg(attr("size")));
                const QString o = attr("orientation", QStringLiteral("portrait"));
                if (o == u"portrait") r.orientation = QPageLayout::Portrait;
                else if (o == u"landscape") r.orientation = QPageLayout::Landscape;
                else fail(QStringLiteral("orientation=\"%1\": portrait oder landscape erwartet").arg(o));
                r.left = number("left", r.left);
                r.top = number("top", r.top);
                r.right = number("right", r.right);
                r.bottom = number("bottom", r.bottom);
                skipToEnd();
            } else if (n == u"font") {
                checkAttributes({"family", "size", "bold", "italic"});
                r.font = font(r.font);
                skipToEnd();
            } else if (n == u"pageheader") {
                r.pageHeader = readBand(r, r.font, false);
            } else if (n == u"pagefooter") {
                r.pageFooter = readBand(r, r.font, false);
            } else if (n == u"title") {
                r.title = readBand(r, r.font, false);
            } else if (n == u"summary") {
                r.summary = readBand(r, r.font, false);
            } else if (n == u"data") {
                r.blocks.push_back(readData(r, false));
            } else {
                unexpected();
            }
        }
        return r;
    }

    // The link is split at its first "=": link="PersonNr=Nr" gives linkField "PersonNr" and
    // linkValue the field Nr. eq <= 0 refuses both a missing "=" and an empty field name. A
    // top-level block may have a link but does not need one.
    DataBlock readData(const ReportDef& r, bool nested) {
        checkAttributes({"connection", "link", "newpage"});
        DataBlock d;
        d.line = int(xml_.lineNumber());
        d.connection = required("connection");
        if (has("link")) {
            const QString link = attr("link");
            const qsizetype eq = link.indexOf(u'=');
            if (eq <= 0) fail(QStringLiteral("link=\"%1\": Feld=Ausdruck erwartet").arg(link));
            d.linkField = link.left(eq).trimmed();
            try {
                d.linkValue = parseExpression(link.mid(eq + 1));
            } catch (const LayoutError& e) {
                fail(e.message());
            }
        } else if (nested) {
            fail(QStringLiteral("verschachtelte <data> braucht link=\"Feld=Ausdruck\""));
        }
        // Only "row" is accepted; absent or empty means no new page per row.
        const QString newPage = attr("newpage");
        if (newPage == u"row") d.newPagePerRow = true;
        else if (!newPage.isEmpty()) fail(QStringLiteral("newpage=\"%1\": row erwartet").arg(newPage));
        bool haveRow = false;
        while (nextChild()) {
            const auto n = xml_.name();
            if (n == u"header") d.header = readBand(r, r.font, false);
            else if (n == u"footer") d.footer = readBand(r, r.font, false);
            else if (n == u"row") {
                // Only the row band accepts origin, dx and dy. With several <row> elements the
                // last one wins.
                d.row = readBand(r, r.font, true);
                haveRow = true;
            } else if (n == u"group") d.groups.push_back(readGroup(r));
            else if (n == u"data") d.children.push_back(readData(r, true));
            else unexpected();
        }
        // Checked after all children have been read, so the line reported is that of the block's
        // end.
        if (!haveRow) fail(QStringLiteral("<data connection=\"%1\"> ohne <row>").arg(d.connection));
        return d;
    }

    Group readGroup(const ReportDef& r) {
        checkAttributes({"key", "newpage"});
        Group g;
        // Checked separately because expression() returns nullptr for a missing attribute instead
        // of failing. Unlike <data>, a group's newpage is a true/false flag.
        if (!has("key")) fail(QStringLiteral("Attribut key fehlt an <group>"));
        g.key = expression("key");
        g.newPage = flag("newpage", false);
        while (nextChild()) {
            if (xml_.name() == u"header") g.header = readBand(r, r.font, false);
            else if (xml_.name() == u"footer") g.footer = readBand(r, r.font, false);
            else unexpected();
        }
        return g;
    }

    // Other bands refuse origin, dx and dy, so for them paperOrigin stays false and dx and dy stay
    // nullptr.
    Band readBand(const ReportDef& r, const FontSpec& inherited, bool isRow) {
        if (isRow) checkAttributes({"height", "if", "origin", "dx", "dy", "family", "size", "bold", "italic"});
        else checkAttributes({"height", "if", "family", "size", "bold", "italic"});
        Band b;
        b.height = number("height", 0);
        if (b.height < 0) fail(QStringLiteral("negative Höhe"));
        b.condition = expression("if");
        const QString origin = attr("origin");
        if (origin == u"paper") b.paperOrigin = true;
        else if (!origin.isEmpty()) fail(QStringLiteral("origin=\"%1\": paper erwartet").arg(origin));
        b.dx = expression("dx");
        b.dy = expression("dy");
        const FontSpec f = font(inherited);
        // The width that elements may fill by default: the whole paper for forms, otherwise the
        // space between the margins, for example 210 − 20 − 15 = 175 mm on A4 portrait. It and the
        // band height must be known before the elements are read, because their defaults depend on
        // them.
        const double width = b.paperOrigin ? r.paperMm().width() : r.contentWidth();
        while (nextChild()) b.elements.push_back(readElement(f, width, b.height));
        return b;
    }

    Element readElement(const FontSpec& inherited, double width, double bandHeight) {
        Element e;
        e.line = int(xml_.lineNumber());
        const auto n = xml_.name();
        if (n == u"text") {
            checkAttributes({"x", "y", "w", "h", "align", "wrap", "shrink", "family", "size", "bold", "italic", "color", "if"});
            e.kind = Element::Kind::Text;
            e.x = number("x", 0);
            e.y = number("y", 0);
            // By default the text reaches the right edge: x = 25 on a 175 mm band gives w = 150.
            e.w = number("w", width - e.x);
            e.h = number("h", bandHeight - e.y);
            e.align = alignment();
            e.wrap = flag("wrap", false);
            e.shrink = flag("shrink", false);
            e.font = font(inherited);
            e.color = color("color", Qt::black);
            e.condition = expression("if");
            // Consumes the element's text and its end tag; the text is not trimmed, so leading and
            // trailing blanks print.
            const QString content = xml_.readElementText();
            try {
                e.text = parseTemplate(content);
            } catch (const LayoutError& err) {
                fail(err.message());
            }
        } else if (n == u"line") {
            checkAttributes({"x1", "y1", "x2", "y2", "width", "color", "if"});
            e.kind = Element::Kind::Line;
            e.x = number("x1", 0);
            e.y = number("y1", 0);
            // By default a horizontal line from x1 to the band's full width, at height y1.
            e.x2 = number("x2", width);
            e.y2 = number("y2", e.y);
            e.lineWidth = number("width", 0.2);
            e.color = color("color", Qt::black);
            e.condition = expression("if");
            skipToEnd();
        } else if (n == u"rect") {
            checkAttributes({"x", "y", "w", "h", "width", "color", "fill", "if"});
            e.kind = Element::Kind::Rect;
            e.x = number("x", 0);
            e.y = number("y", 0);
            e.w = number("w", width - e.x);
            e.h = number("h", bandHeight - e.y);
            e.lineWidth = number("width", 0.2);
            e.color = color("color", Qt::black);
            // An absent fill gives an invalid colour, which means no fill.
            e.fill = color("fill", QColor());
            e.condition = expression("if");
            skipToEnd();
        } else if (n == u"image") {
            checkAttributes({"x", "y", "w", "h", "file", "align", "if"});
            e.kind = Element::Kind::Image;
            e.align = alignment();
            e.x = number("x", 0);
            e.y = number("y", 0);
            e.w = number("w", 30);
            e.h = number("h", bandHeight - e.y);
            e.file = required("file");
            // Only a bare file name: anything with "/", "\" or ".." is refused.
            if (e.file.contains(u'/') || e.file.contains(u'\\') || e.file.contains(QLatin1String("..")))
                fail(QStringLiteral("file=\"%1\": nur ein Dateiname ohne Verzeichnis").arg(e.file));
            e.condition = expression("if");
            skipToEnd();
        } else if (n == u"qrcode") {
            // A payment code: a square of w millimetres (quiet zone included) with an optional
            // caption under it (wrapped onto a second line when wider than the code); its text is what the code says, and nothing is drawn when that is
            // empty.
            checkAttributes({"x", "y", "w", "caption", "family", "size", "bold", "italic", "color", "if"});
            e.kind = Element::Kind::QrCode;
            e.x = number("x", 0);
            e.y = number("y", 0);
            e.w = number("w", 36);
            if (e.w <= 0) fail(QStringLiteral("w=\"%1\": eine Größe über 0 erwartet").arg(attr("w")));
            e.caption = attr("caption");
            e.font = font(inherited);
            e.color = color("color", Qt::black);
            e.align = Qt::AlignHCenter;
            // room for a caption of up to two lines: one wider than the code wraps
            e.h = e.w + (e.caption.isEmpty() ? 0.0 : e.font.size * 25.4 / 72.0 * 2.8);
            e.condition = expression("if");
            // Trimmed, unlike <text>, so blanks around the content do not become part of what the
            // code says, and blank-only content stays empty.
            const QString content = xml_.readElementText().trimmed();
            try {
                e.text = parseTemplate(content);
            } catch (const LayoutError& err) {
                fail(err.message());
            }
        } else {
            unexpected();
        }
        return e;
    }

    QXmlStreamReader xml_;
    QString path_;
};

}  // namespace

// QPageSize gives the portrait size in mm; landscape swaps it, so A4 210 × 297 becomes 297 × 210.
QSizeF ReportDef::paperMm() const {
    const QSizeF s = QPageSize(pageSize).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

// Names are compared ignoring case and the first match wins; nullptr when there is none.
const ReportDef* ReportFile::report(const QString& name) const {
    for (const ReportDef& r : reports)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

const ConnectionDecl* ReportFile::connection(const QString& name) const {
    for (const ConnectionDecl& c : connections)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

ReportFile parseReportFile(const QByteArray& content, const QString& path) { return Reader(content, path).read(); }

// A file that cannot be opened gives a LayoutError with no line; otherwise the whole file is read
// into memory and parsed.
ReportFile readReportFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutError(QStringLiteral("Die Berichtsdatei %1 kann nicht gelesen werden: %2").arg(path, f.errorString()));
    return parseReportFile(f.readAll(), path);
}

}  // namespace plvx::reports
