// The user manual printed by the program: every chapter in the PDF, chapters on pages of their
// own, and a file that holds the current text is left alone.
#include "reports/manual.h"
#include "support/pdf_support.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plvx;

TEST(Manual, PrintsEveryChapterAndIsRewrittenOnlyWhenItsTextChanged) {
    test::guiApp();
    QTemporaryDir start;
    const QString file = reports::manualFile(start.path());
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Infos/Handbuch8.pdf")));
    ASSERT_EQ(reports::ensureManual(file), std::nullopt);

    const QStringList pages = test::pdfPages(file);
    ASSERT_GE(pages.size(), 9);
    const QString all = pages.join(u' ').simplified();
    for (const char* heading : {"PLVX – Handbuch für den Kassierer", "Stammdaten", "Das Vereinsjahr Schritt für Schritt",
                                "Datensicherung und Wiederherstellung", "Wasser- und Stromabrechnung",
                                "Jahresrechnung, SEPA und Zahlungen", "Buchhaltung und Jahresabschluss", "Kontoauszug einlesen",
                                "Listen, Ausdrucke und Serienbriefe", "Die Kommandozeile"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(heading))) << heading;
    // A chapter begins at the top of its page.
    const int chapter = static_cast<int>(std::find_if(pages.begin(), pages.end(), [](const QString& p) {
                                             return p.simplified().contains(QStringLiteral("Das Vereinsjahr Schritt für Schritt"));
                                         }) - pages.begin());
    ASSERT_LT(chapter, pages.size());
    EXPECT_TRUE(pages.at(chapter).trimmed().startsWith(QStringLiteral("Das Vereinsjahr"))) << pages.at(chapter).toStdString();

    // The same text: the file stays as it is; a foreign or older file is replaced.
    const QDateTime written = QFileInfo(file).lastModified();
    ASSERT_EQ(reports::ensureManual(file), std::nullopt);
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    test::writeTextFile(file, QStringLiteral("%PDF-1.4 alt"));
    ASSERT_EQ(reports::ensureManual(file), std::nullopt);
    EXPECT_GE(test::pdfPageCount(file), 9);
}

// Each chapter shows the windows it walks through: every picture it names is in the program, and
// the printed manual carries each one, no wider than its text (read back with pdfimages).
TEST(Manual, ShowsTheWindowPicturesItsChaptersName) {
    test::guiApp();
    QStringList named;
    const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\(\.\./screens/([^)]+\.png)\))"));
    for (auto m = picture.globalMatch(reports::manualText()); m.hasNext();) named << m.next().captured(1);
    ASSERT_GE(named.size(), 10);
    for (const QString& name : named)
        EXPECT_FALSE(QImage(QStringLiteral(":/screens/") + name).isNull()) << name.toStdString() << " fehlt im Programm";

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("handbuch.pdf"));
    ASSERT_EQ(reports::ensureManual(file), std::nullopt);
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    ASSERT_TRUE(images.waitForFinished(60000));
    // "page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio"
    int shown = 0;
    for (const QString& line : QString::fromUtf8(images.readAllStandardOutput()).split(u'\n')) {
        const QStringList f = line.simplified().split(u' ');
        if (f.size() < 14 || f.at(2) != QLatin1String("image")) continue;
        ++shown;
        // 130 mm of text (A4 less the margins): a picture drawn at fewer dots per inch than its
        // width over 5.1 inches would stand beyond the text.
        EXPECT_GE(f.at(12).toDouble() + 1, f.at(3).toDouble() / (130 / 25.4)) << line.toStdString();
    }
    EXPECT_EQ(shown, named.size());
}
