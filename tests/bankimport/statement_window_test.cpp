// The window "Kontoauszug einlesen" driven as the treasurer uses it: read the day's file, look at
// one group, decide a suggestion and an other line, book; each step through the logic's messages.
#include "bankimport/ui/statement_window.h"
#include "statement_books.h"
#include "support/gui_app.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace plvx;
using namespace plvx::bankimport;

namespace {

class StatementWindowTest : public test::StatementBooks {
protected:
    void SetUp() override {
        test::guiApp();
        StatementBooks::SetUp();
        directDebitFile();
    }
    void click(StatementWindow& w, const char* name) {
        auto* b = w.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    int rows(StatementWindow& w) { return w.grid()->model()->rowCount(); }
    QString cell(StatementWindow& w, int row, int column) { return w.grid()->model()->index(row, column).data().toString(); }
};

TEST_F(StatementWindowTest, ReadFilterDecideAndBook) {
    StatementWindow w(app);
    w.show();  // laid out: the short captions of the filter are clicked where a user clicks them
    EXPECT_LE(w.width(), 1280);
    EXPECT_LE(w.height(), 800);
    w.chooseFile = [] { return test::statementFixture(QStringLiteral("camt053-v08.xml")); };
    click(w, "btnEinlesen");
    ASSERT_EQ(w.statement(), 1) << a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    EXPECT_EQ(a.ui.texts(QStringLiteral("information")).back(),
              QStringLiteral("Kontoauszug 1 eingelesen: 8 Buchungen.\nzugeordnet 3, Rücklastschriften 1, Vorschläge 2, sonstige 2"));
    EXPECT_EQ(rows(w), 8);

    click(w, "rbGruppe3");  // suggestions
    ASSERT_EQ(rows(w), 2);
    EXPECT_EQ(cell(w, 0, 5), QStringLiteral("Vorschlag"));
    EXPECT_EQ(cell(w, 0, 6), QStringLiteral("offen"));
    for (int row : {0, 1}) {
        w.grid()->selectRow(row);
        click(w, "btnBestaetigen");
        EXPECT_EQ(cell(w, row, 6), QStringLiteral("bestätigt"));
    }

    click(w, "rbGruppe4");  // others: the fee gets its account and a rule
    ASSERT_EQ(rows(w), 2);
    w.grid()->selectRow(0);
    a.ui.answerText(QStringLiteral("7030 Kontofuehrung"));
    click(w, "btnGegenkonto");
    EXPECT_EQ(cell(w, 0, 7), QStringLiteral("Von Hand: Konto 7030 Kosten des Geldverkehrs"));
    w.grid()->selectRow(1);
    click(w, "btnAblehnen");
    EXPECT_EQ(cell(w, 1, 6), QStringLiteral("abgelehnt"));

    a.ui.clearRecord();
    click(w, "btnBuchen");
    ASSERT_TRUE(a.ui.texts(QStringLiteral("error")).isEmpty()) << a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    click(w, "rbGruppe0");
    int booked = 0;
    for (int r = 0; r < rows(w); ++r) booked += cell(w, r, 6) == QStringLiteral("gebucht");
    EXPECT_EQ(booked, 7) << a.ui.texts(QStringLiteral("information")).join(u'\n').toStdString();  // all but the rejected donation
    EXPECT_EQ(restOf(202613), test::eur("0"));
}

}  // namespace
