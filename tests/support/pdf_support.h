#pragma once
// Helpers for tests that draw reports (they need the QApplication of gui_app.h for the fonts):
// poppler's pdftotext / pdfinfo / pdffonts as independent readers of the files we write.

#include "support/gui_app.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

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

}  // namespace plvx::test
