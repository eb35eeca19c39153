#include "reports/manual.h"

#include "common/safe_output.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <vector>

// The chapters sit in a static library: its resources are registered by hand.
static void initManualResources() { Q_INIT_RESOURCE(manual); }

namespace plvx::reports {

namespace {

QString fingerprint() {
    return QString::fromLatin1(
        QCryptographicHash::hash(manualText().toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QString creatorStamp() { return QStringLiteral("PLVX Handbuch ") + fingerprint(); }

// The PDF's document information holds its texts as UTF-16 (big endian).
QByteArray stampInFile() {
    QByteArray bytes;
    for (const QChar c : creatorStamp()) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xff));
    }
    return bytes;
}

// The PDF's resolution.
constexpr int kDotsPerInch = 300;
// The text is 130 mm wide: A4 less the page margins of 20 mm, less the 2 cm a printed text
// document keeps inside them on either side. The document measures in pixels of a screen of 96
// per inch; printing scales them to the page.
constexpr double kTextWidth = 130 / 25.4 * 96;

// The window pictures the chapters show, named "../screens/NAME.png" as the chapters lie beside
// the gallery (docs/screens), taken here from the program's resources: each at the size it has on
// the screen, the wide ones shrunk to the width of the text.
void addPictures(QTextDocument& doc) {
    struct Picture {
        int position, length;
        QTextImageFormat format;
    };
    std::vector<Picture> found;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment f = it.fragment(); f.charFormat().isImageFormat())
                found.push_back({f.position(), f.length(), f.charFormat().toImageFormat()});
    for (Picture& p : found) {
        const QString name = p.format.name();
        const QImage image(QStringLiteral(":/screens/") + QFileInfo(name).fileName());
        if (image.isNull()) continue;
        doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        const double width = std::min<double>(image.width(), kTextWidth);
        p.format.setWidth(width);
        p.format.setHeight(width * image.height() / image.width());
        QTextCursor cursor(&doc);
        cursor.setPosition(p.position);
        cursor.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(p.format);
    }
}

}  // namespace

QString manualText() {
    initManualResources();
    QDir dir(QStringLiteral(":/handbuch"));
    QString text;
    for (const QString& name : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        if (!text.isEmpty()) text += QStringLiteral("\n\n");
        text += QString::fromUtf8(f.readAll());
    }
    return text;
}

QByteArray manualPdf() {
    QTextDocument doc;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setMarkdown(manualText());
    addPictures(doc);

    // Every chapter after the first starts on a page of its own.
    bool first = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() != 1) continue;
        if (first) {
            first = false;
            continue;
        }
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("PLVX – Handbuch für den Kassierer"));
        writer.setCreator(creatorStamp());
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 18, 20, 18),
                                         QPageLayout::Millimeter));
        writer.setResolution(kDotsPerInch);
        doc.print(&writer);
    }
    return bytes;
}

QString manualFile(const QString& startDir) {
    return QDir(startDir).filePath(QStringLiteral("Infos/Handbuch8.pdf"));
}

std::optional<QString> ensureManual(const QString& target) {
    QFile existing(target);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll().contains(stampInFile())) return std::nullopt;
    existing.close();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return QStringLiteral("Der Ordner %1 kann nicht angelegt werden.")
            .arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath()));
    return writeFileSafely(target, manualPdf());
}

}  // namespace plvx::reports
