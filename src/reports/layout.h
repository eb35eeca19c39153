#pragma once
// A report file ("RvP_Standard.rav") as read from Bin/Reports: the connections it declares and its
// named reports. A report is a page (size, orientation, margins), a default font and bands:
// page header and footer on every page, a title before and a summary after the data, and data
// blocks that print one row band per row of a connection, with column headers repeated on each
// page, group headers and footers, nested blocks for related rows (a person's gardens) and a
// footer for totals. Positions and sizes are millimetres; a band's elements are placed from the
// band's top left corner inside the margins, or from the paper's corner for forms.

#include "reports/expression.h"

#include <QColor>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace plvx::reports {

struct FontSpec {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 9.0;  // points
    bool bold = false;
    bool italic = false;
};

struct Element {
    enum class Kind { Text, Line, Rect, Image, QrCode };
    Kind kind = Kind::Text;
    double x = 0, y = 0, w = 0, h = 0;  // mm; Line: x/y start, w/h unused
    double x2 = 0, y2 = 0;              // Line: end
    Template text;                      // Text; QrCode: what the code says (nothing drawn when empty)
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false;  // Text: breaks into lines within w; the band grows to fit
    bool shrink = false;  // Text: made smaller (to 60 %) instead of cut when wider than w
    double lineWidth = 0.2;  // mm
    QColor color = Qt::black;
    QColor fill;  // Rect; invalid: no fill
    QString file;  // Image: file name, looked up beside the association's data, then in Bin/Reports
    QString caption;  // QrCode: a short line under the code (w: the code's square, quiet zone included)
    ExprPtr condition;  // printed only when this is not empty
    int line = 0;       // line of the layout file, for messages
};

struct Band {
    double height = 0;  // mm
    std::vector<Element> elements;
    ExprPtr condition;   // printed (and taking room) only when not empty
    bool paperOrigin = false;  // forms: elements from the paper's corner, one page per band
    ExprPtr dx, dy;            // forms: offsets in mm (alignment of the printer)
};

struct Group {
    ExprPtr key;  // a new group begins when its value changes
    std::optional<Band> header, footer;
    bool newPage = false;
};

struct DataBlock {
    QString connection;
    QString linkField;  // nested blocks: rows whose linkField equals linkValue in the master's row
    ExprPtr linkValue;
    bool newPagePerRow = false;
    std::optional<Band> header;  // column header: before the first row and on every further page
    std::vector<Group> groups;   // outermost first
    Band row;
    std::vector<DataBlock> children;
    std::optional<Band> footer;  // after the last row; sum() and count() total its rows
    int line = 0;
};

struct ReportDef {
    QString name;
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double left = 20, top = 15, right = 15, bottom = 15;  // margins, mm
    FontSpec font;
    std::optional<Band> pageHeader, pageFooter, title, summary;
    std::vector<DataBlock> blocks;

    QSizeF paperMm() const;  // width and height of the paper in this orientation
    double contentWidth() const { return paperMm().width() - left - right; }
};

struct ConnectionDecl {
    QString name;
    QString table;  // the table behind it, for callers that bind plain tables
};

struct ReportFile {
    QString path;
    std::vector<ConnectionDecl> connections;
    std::vector<ReportDef> reports;

    const ReportDef* report(const QString& name) const;
    const ConnectionDecl* connection(const QString& name) const;
};

// Reads a report file. Throws LayoutError with the line of the fault.
ReportFile readReportFile(const QString& path);
ReportFile parseReportFile(const QByteArray& content, const QString& path);

}  // namespace plvx::reports
