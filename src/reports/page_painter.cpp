/*
 * Turns laid-out pages into drawing calls on a paged device. Each page after the first starts with
 * newPage(), and each item's millimetre rectangle is scaled to device pixels with the device's
 * logical DPI before it is drawn by kind. Page-count markers are replaced only here, because the
 * total is known only once every page exists. Single-line texts go through fitText, which shrinks
 * or elides them. QR codes are encoded from the item's text at paint time and get an optional
 * caption below. Images are read from their path on every paint, and unreadable ones are skipped.
 */
#include "reports/page_painter.h"

#include "reports/qr_code.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>

namespace plvx::reports {
namespace {

// Texts that do not fit their box: numbers (right-aligned) and texts marked to shrink (a name in
// a letter head) are made smaller, never cut, so that no amount is shown wrongly; other texts end
// in "…".
QString fitText(QPainter& p, QFont& font, const QString& text, double widthPx, Qt::Alignment align,
                bool shrink = false) {
    // Measured with the painter's device, so the widths are in the same pixels as widthPx.
    QFontMetricsF fm(font, p.device());
    if (fm.horizontalAdvance(text) <= widthPx) return text;
    if (shrink || (align & Qt::AlignRight)) {
        // Each step takes 8% off the size and stops at the first size that fits or once the size
        // is no longer above 60% of the start. A 10 pt amount goes 9.2, 8.46, 7.79, 7.16, 6.59,
        // 6.06 and then 5.58, which ends the loop. The text is returned whole even if it still
        // overflows, and the caller draws with the shrunken font it gets back through the
        // reference.
        const double minimum = font.pointSizeF() * 0.6;
        while (font.pointSizeF() > minimum) {
            font.setPointSizeF(font.pointSizeF() * 0.92);
            if (QFontMetricsF(font, p.device()).horizontalAdvance(text) <= widthPx) break;
        }
        return text;
    }
    // Other texts keep their size and are cut at the right with an ellipsis so they end within
    // widthPx.
    return fm.elidedText(text, Qt::ElideRight, widthPx);
}

}  // namespace

void paintPages(const std::vector<Page>& pages, QPainter& p, QPagedPaintDevice& device) {
    // Pixels per millimetre are dots per inch over 25.4 mm per inch, so at 300 dpi one millimetre
    // is about 11.81 px.
    const double kx = device.logicalDpiX() / 25.4;
    const double ky = device.logicalDpiY() / 25.4;
    auto px = [&](const QRectF& mm) { return QRectF(mm.x() * kx, mm.y() * ky, mm.width() * kx, mm.height() * ky); };
    // Every page shows the same total, the number of laid-out pages.
    const QString pageCount = QString::number(pages.size());

    for (size_t i = 0; i < pages.size(); ++i) {
        // The device already has its first page when painting starts, so newPage() is called only
        // between pages.
        if (i > 0) device.newPage();
        for (const DrawItem& item : pages[i].items) {
            switch (item.kind) {
            case Element::Kind::Text: {
                QFont font = toQFont(item.font);
                QString text = item.text;
                // The markers are replaced before fitting, so the width measured is that of the
                // digits actually drawn.
                text.replace(kPageCountMarker, pageCount);
                // The row page count comes from the page itself, so pages of different rows can
                // show different numbers.
                text.replace(kRowPageCountMarker, QString::number(pages[i].rowPages));
                const QRectF r = px(item.rect);
                // Wrapped texts keep their font size and are broken at words from the top of their
                // box instead of being fitted.
                if (!item.wrap) text = fitText(p, font, text, r.width(), item.align, item.shrink);
                p.setFont(font);
                p.setPen(item.color);
                const int flags = item.wrap ? int(item.align | Qt::AlignTop | Qt::TextWordWrap)
                                            : int(item.align | Qt::AlignVCenter | Qt::TextSingleLine);
                p.drawText(r, flags, text);
                break;
            }
            case Element::Kind::Line: {
                // The width is in millimetres and is scaled with kx alone. FlatCap ends the line
                // exactly at its endpoints instead of half a pen width beyond them.
                p.setPen(QPen(item.color, item.lineWidth * kx, Qt::SolidLine, Qt::FlatCap));
                p.drawLine(QPointF(item.rect.left() * kx, item.rect.top() * ky),
                           QPointF(item.rect.right() * kx, item.rect.bottom() * ky));
                break;
            }
            case Element::Kind::Rect: {
                // A width of zero or less draws no outline, which leaves a fill-only box.
                if (item.lineWidth > 0) p.setPen(QPen(item.color, item.lineWidth * kx));
                else p.setPen(Qt::NoPen);
                p.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
                p.drawRect(px(item.rect));
                // The brush is reset so that items drawn after this one are not filled.
                p.setBrush(Qt::NoBrush);
                break;
            }
            case Element::Kind::QrCode: {
                const QrMatrix code = encodeQr(item.text.toUtf8());
                // encodeQr also returns size 0 for an empty text, so such an item draws nothing,
                // not even its caption.
                if (code.size == 0) break;  // more than any code holds: left out, the letter still prints
                const QRectF box = px(item.rect);
                // The code is a square as wide as the box, placed at its top, and the rest of the
                // box's height holds the caption.
                const QRectF square(box.topLeft(), QSizeF(box.width(), box.width()));
                paintQr(p, square, code);
                if (!item.caption.isEmpty()) {
                    QFont font = toQFont(item.font);
                    const QRectF below(box.left(), square.bottom(), box.width(), box.bottom() - square.bottom());
                    p.setFont(font);
                    p.setPen(item.color);
                    // A caption wider than the code goes on two lines; what still does not fit is cut.
                    const QFontMetricsF metrics(font, p.device());
                    if (metrics.horizontalAdvance(item.caption) <= below.width()) {
                        p.drawText(below, int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine), item.caption);
                    } else {
                        // The caption is split at the last space at or before index size/2+1. For
                        // "Zahlung an Verein" (17 characters) the search starts at index 9 and
                        // finds the space at 7, giving "Zahlung" and "an Verein". With no such
                        // space, or with one at index 0, the whole caption is the first line and
                        // the second line is empty.
                        const int cut = item.caption.lastIndexOf(u' ', item.caption.size() / 2 + 1);
                        const QString first = cut > 0 ? item.caption.left(cut) : item.caption;
                        const QString second = cut > 0 ? item.caption.mid(cut + 1) : QString();
                        const double line = metrics.lineSpacing();
                        // The second line is drawn one line spacing lower, in a box of the same
                        // height.
                        const QRectF top(below.left(), below.top(), below.width(), line);
                        p.drawText(top, int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine),
                                   fitText(p, font, first, below.width(), Qt::AlignHCenter));
                        p.drawText(top.translated(0, line), int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine),
                                   fitText(p, font, second, below.width(), Qt::AlignHCenter));
                    }
                }
                break;
            }
            case Element::Kind::Image: {
                QImageReader reader(item.imagePath);
                // The file is read again on every paint, so each redraw of the preview reads it
                // anew.
                const QImage image = reader.read();
                if (image.isNull()) break;  // an unreadable logo is left out like a missing one
                const QRectF box = px(item.rect);
                // The image fits inside the box with its aspect ratio kept and stays at the box's
                // top. A 400×200 image in a 60×40 box becomes 60×30, and the alignment then places
                // it horizontally, with left as the default.
                const QSizeF s = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
                double x = box.left();
                if (item.align & Qt::AlignRight) x = box.right() - s.width();
                else if (item.align & Qt::AlignHCenter) x = box.left() + (box.width() - s.width()) / 2;
                p.drawImage(QRectF(QPointF(x, box.top()), s), image);
                break;
            }
            }
        }
    }
}

}  // namespace plvx::reports
