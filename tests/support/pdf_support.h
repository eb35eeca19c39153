#pragma once
// Helpers for tests that draw reports (they need the QApplication of gui_app.h for the fonts):
// poppler's pdftotext / pdfinfo / pdffonts as independent readers of the files we write.

#include "support/gui_app.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace plvx::test {

inline QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of the whole PDF (pages separated by form feeds), columns kept in their places.
inline QString pdfText(const QString& pdf) { return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}); }

// The text of each page.
inline QStringList pdfPages(const QString& pdf) {
    QStringList pages = pdfText(pdf).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

inline int pdfPageCount(const QString& pdf) {
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The lines of text with their words squeezed to single blanks, empty lines left out.
inline QStringList squeezedLines(const QString& text) {
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        const QString s = line.simplified();
        if (!s.isEmpty()) out << s;
    }
    return out;
}

// Where the words of a PDF stand: pdftotext -bbox gives each word with its box in points.
struct PdfWord {
    QString text;
    double xMin, yMin, xMax, yMax;
    int page;
};
inline std::vector<PdfWord> pdfWords(const QString& pdf) {
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<PdfWord> words;
    int page = 0;
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (const QString& line : html.split(u'\n')) {
        if (line.contains(QLatin1String("<page "))) ++page;
        const auto m = word.match(line);
        if (m.hasMatch())
            words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                             m.captured(4).toDouble(), page});
    }
    return words;
}

// The QR code on each page of a PDF, read by zbarimg (zbar-tools) from the page drawn at 150 dpi
// by pdftoppm: its text with its bytes taken as UTF-8, empty for a page without a code. Nothing
// when zbarimg is not installed (the tests fail then: scripts/setup installs it).
inline std::optional<QStringList> qrCodesPerPage(const QString& pdf) {
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty()) return std::nullopt;
    QTemporaryDir dir;
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("seite"))});
    QStringList codes;
    // pdftoppm numbers the pages with digits of one width: the names sort in page order
    for (const QString& png : QDir(dir.path()).entryList({QStringLiteral("seite-*.png")}, QDir::Files, QDir::Name)) {
        QProcess p;
        // -Sbinary: the bytes as coded, without zbar's guess at their character set
        p.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), dir.filePath(png)});
        if (!p.waitForFinished(60000) || (p.exitCode() != 0 && p.exitCode() != 4)) {  // 4: no code found
            ADD_FAILURE() << "zbarimg failed on " << png.toStdString() << ": " << p.readAllStandardError().toStdString();
            return std::nullopt;
        }
        // in binary mode zbarimg adds no line break of its own: the bytes are the code's, exactly
        codes << QString::fromUtf8(p.readAllStandardOutput());
    }
    return codes;
}

}  // namespace plvx::test
