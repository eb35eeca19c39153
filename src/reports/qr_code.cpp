/*
 * Encodes bytes into a module matrix with libqrencode and paints such a matrix as a white square
 * with one black path. paintQr does nothing with an empty matrix.
 */
#include "reports/qr_code.h"

#include <QPainter>
#include <QPainterPath>
#include <qrencode.h>

namespace plvx::reports {

namespace {
constexpr int kQuietZone = 4;  // modules, as the standard asks
}

QrMatrix encodeQr(const QByteArray& data) {
    QrMatrix m;
    if (data.isEmpty()) return m;
    // Version 0 lets the library choose the smallest version that holds the data.
    QRcode* code = QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code) return m;
    m.size = code->width;
    m.dark.resize(size_t(m.size) * size_t(m.size));
    // In libqrencode's output the lowest bit of each byte marks a dark module, and the other bits
    // are ignored here.
    for (size_t i = 0; i < m.dark.size(); ++i) m.dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return m;
}

void paintQr(QPainter& p, const QRectF& square, const QrMatrix& code) {
    if (code.size == 0) return;
    // A 25-module code in a 330 px square gives 330/(25+8) = 10 px per module, and the code starts
    // 40 px in from the corner.
    const double module = square.width() / (code.size + 2 * kQuietZone);
    const QPointF origin = square.topLeft() + QPointF(kQuietZone * module, kQuietZone * module);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < code.size; ++y) {
        // One rectangle per run of dark modules in a row.
        for (int x = 0; x < code.size;) {
            if (!code.at(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < code.size && code.at(end, y)) ++end;
            path.addRect(QRectF(origin.x() + x * module, origin.y() + y * module, (end - x) * module, module));
            x = end;
        }
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(square, Qt::white);
    p.fillPath(path, Qt::black);
    p.restore();
}

}  // namespace plvx::reports
