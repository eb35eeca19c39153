#pragma once
// Lays a prepared report out on pages: evaluates the bands row by row, breaks pages where a
// band does not fit, repeats page headers and column headers, and keeps group and column
// headers with the row after them. The result is a list of pages of positioned items in
// millimetres, measured with the fonts of the device that will draw them.

#include "reports/layout.h"
#include "reports/prepared_report.h"

#include <QRectF>
#include <QString>
#include <vector>

class QFont;
class QPaintDevice;

namespace plvx::reports {

// Stands in a text for the number of pages, which is known only when the layout is done.
inline constexpr QChar kPageCountMarker = QChar(0xE000);
// The same for the pages of one row of a block that starts a new page per row.
inline constexpr QChar kRowPageCountMarker = QChar(0xE001);

struct DrawItem {
    Element::Kind kind = Element::Kind::Text;
    QRectF rect;  // mm from the paper's corner; Line: from topLeft to bottomRight
    QString text;
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false;
    bool shrink = false;
    double lineWidth = 0.2;
    QColor color;
    QColor fill;
    QString imagePath;
    QString caption;  // QrCode: under the square; text: what the code says
};

struct Page {
    std::vector<DrawItem> items;
    int rowPages = 1;  // pages of the row this page belongs to (rowpages())
};

QFont toQFont(const FontSpec& font);

// `device` gives the font metrics; the pages fit the report's paper whatever the device.
std::vector<Page> layoutPages(const PreparedReport& report, const QPaintDevice* device);

}  // namespace plvx::reports
