#pragma once
// QR codes on the page (libqrencode): the modules of a code for a text, and the code drawn as
// one filled path, so that neighbouring modules meet without hairline gaps at any zoom.

#include <QByteArray>
#include <QRectF>
#include <vector>

class QPainter;

namespace plvx::reports {

struct QrMatrix {
    int size = 0;            // modules per side, without the quiet zone; 0: no code
    std::vector<bool> dark;  // row by row
    bool at(int x, int y) const { return dark[size_t(y) * size_t(size) + size_t(x)]; }
};

// The code of `data` (the bytes as they are, in byte mode) at error correction level M, in the
// smallest version that holds it. Empty when the data do not fit into any version.
QrMatrix encodeQr(const QByteArray& data);

// The code in `square` (device pixels) with a quiet zone of four modules on every side.
void paintQr(QPainter& painter, const QRectF& square, const QrMatrix& code);

}  // namespace plvx::reports
