// The user manual printed by the program: every chapter in the PDF, chapters on pages of their
// own, and a file that holds the current text is left alone.
#include "reports/manual.h"
#include "support/pdf_support.h"
#include "support/test_support.h"

#include <QFileInfo>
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
