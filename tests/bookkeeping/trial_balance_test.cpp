// The trial balance: a small year worked out on paper, the same year with the tax key chosen on
// either side of the booking and under both methods, and a generated year checked row by row
// against `ledger bal` on the exported journal.
#include "bookkeeping/opening_balances.h"
#include "bookkeeping/posting_rule.h"
#include "bookkeeping/trial_balance.h"
#include "books_fixture.h"
#include "common/dates.h"
#include "ledger_support.h"
#include "storage/record_creators.h"
#include "storage/transaction.h"
#include "support/pdf_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <random>

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

class TrialBalanceTest : public test::Books {
protected:
    TrialBalanceTest() : Books(QDate(2026, 4, 15)) {}

    void openingBalance(int knr, const char* amount, const char* side) {
        OpeningBalances ob(app);
        ASSERT_TRUE(ob.open());
        ASSERT_TRUE(ob.set(open(knr), "01.01.2026", amount, side));
    }

    void book(int konto, int gegenkonto, const char* betrag, const char* side, const char* date, const char* key = "0",
              const char* text = "Verkauf") {
        ASSERT_GE(bookOne(konto, gegenkonto, betrag, side, date, key, "B1", text), 0);
    }

    std::map<int, TrialBalanceRow> create(const QDate& date) {
        TrialBalance tb(app);
        EXPECT_TRUE(tb.create(date)) << a.ui.texts("error").join(u'|').toStdString();
        std::map<int, TrialBalanceRow> byNumber;
        for (const TrialBalanceRow& r : tb.rows()) byNumber[r.KontoNr] = r;
        // What was stored is what came back, in class and number order.
        const auto stored = a.db().select("SELECT KontoNr, SaldoSoll FROM SUMSALDLISTE ORDER BY KLasse, KontoNr");
        EXPECT_EQ(stored.size(), tb.rows().size());
        for (size_t i = 0; i < stored.size() && i < tb.rows().size(); ++i)
            EXPECT_EQ(stored[i].toInt("KontoNr"), tb.rows()[i].KontoNr);
        return byNumber;
    }

    // Every row's balance is the account's balance in KONTO (opening balance included).
    void agreesWithAccounts(const std::map<int, TrialBalanceRow>& rows) {
        for (const auto& [knr, r] : rows) {
            const Account x = acc(knr);
            EXPECT_EQ(r.SaldoSoll - r.SaldoHaben, x.Soll - x.Haben) << knr;
        }
    }
};

struct Money8 {
    const char *eba, *ebp, *abrS, *abrH, *jahrS, *jahrH, *saldoS, *saldoH;
};

void expectRow(const TrialBalanceRow& r, const Money8& m) {
    EXPECT_EQ(r.EBAktiv, eur(m.eba)) << r.KontoNr << " EBAktiv";
    EXPECT_EQ(r.EBPassiv, eur(m.ebp)) << r.KontoNr << " EBPassiv";
    EXPECT_EQ(r.AbrSoll, eur(m.abrS)) << r.KontoNr << " AbrSoll";
    EXPECT_EQ(r.AbrHaben, eur(m.abrH)) << r.KontoNr << " AbrHaben";
    EXPECT_EQ(r.JahrSoll, eur(m.jahrS)) << r.KontoNr << " JahrSoll";
    EXPECT_EQ(r.JahrHaben, eur(m.jahrH)) << r.KontoNr << " JahrHaben";
    EXPECT_EQ(r.SaldoSoll, eur(m.saldoS)) << r.KontoNr << " SaldoSoll";
    EXPECT_EQ(r.SaldoHaben, eur(m.saldoH)) << r.KontoNr << " SaldoHaben";
}

// Opening balance 500 on the bank, one sale of 119,00 at 19 % in March, the list at 31.03.
// The key is chosen on the line (the income account has none of its own), once with the bank
// as the booking's account and once with the income account, under both closing methods.
struct HandCase {
    const char* method;
    bool bankIsKonto;
    Money8 income;
};

class HandWorkedYear : public TrialBalanceTest, public ::testing::WithParamInterface<HandCase> {};

TEST_P(HandWorkedYear, RowsAndTotalsAsOnPaper) {
    const HandCase& c = GetParam();
    confirm(c.method);
    openingBalance(1200, "500,00", "s");
    if (c.bankIsKonto)
        book(1200, 4000, "119,00", "s", "15.03.2026", "1");
    else
        book(4000, 1200, "119,00", "h", "15.03.2026", "1");
    ASSERT_EQ(acc(4000).Steuerschluessel, QStringLiteral("0"));

    auto rows = create(QDate(2026, 3, 31));
    ASSERT_EQ(rows.count(1200), 1u);
    expectRow(rows[1200], {"500", "0", "119", "0", "119", "0", "619", "0"});
    expectRow(rows[4000], c.income);
    expectRow(rows[9000], {"0", "0", "0", "0", "0", "500", "0", "500"});
    EXPECT_EQ(rows[1200].KLasse, 1);
    EXPECT_EQ(rows[9000].KLasse, 9);
    agreesWithAccounts(rows);

    TrialBalance tb(app);
    ASSERT_TRUE(tb.create(QDate(2026, 3, 31)));
    const auto t = tb.totals();
    EXPECT_EQ(t.SaldoSoll, eur("619"));
    if (c.method[0] == 'b') {
        expectRow(rows[1776], {"0", "0", "0", "19", "0", "19", "0", "19"});
        EXPECT_EQ(t.SaldoHaben, eur("619"));
    } else {
        // Under method e the tax account (9776) records the tax outside the list.
        EXPECT_EQ(rows.count(9776), 0u);
        EXPECT_EQ(t.SaldoHaben, eur("619"));
    }
}

INSTANTIATE_TEST_SUITE_P(TrialBalance, HandWorkedYear,
                         ::testing::Values(HandCase{"b", true, {"0", "0", "0", "100", "0", "100", "0", "100"}},
                                           HandCase{"b", false, {"0", "0", "0", "100", "0", "100", "0", "100"}},
                                           HandCase{"e", true, {"0", "0", "0", "119", "0", "119", "0", "119"}}));

// Month and year columns, an opening balance in January's month column, and the accounts above
// 9000 left out. A reset opening balance no longer stands apart from the turnover.
TEST_F(TrialBalanceTest, MonthYearAndOpeningBalanceColumns) {
    confirm("b");
    openingBalance(1000, "80,00", "s");
    openingBalance(1600, "300,00", "h");
    book(1000, 1200, "20,00", "h", "10.01.2026");
    book(1200, 2900, "7,50", "s", "28.02.2026");
    book(1200, 2900, "2,50", "s", "01.03.2026");
    book(1200, 2900, "1,00", "s", "16.03.2026");  // after the reference date
    open(9800);

    auto rows = create(QDate(2026, 3, 15));
    expectRow(rows[1000], {"80", "0", "0", "0", "0", "20", "60", "0"});
    expectRow(rows[1200], {"0", "0", "2,50", "0", "30", "0", "30", "0"});
    expectRow(rows[1600], {"0", "300", "0", "0", "0", "0", "0", "300"});
    EXPECT_EQ(rows.count(9800), 0u);
    EXPECT_EQ(rows.count(9000), 1u);

    rows = create(QDate(2026, 1, 31));
    // The opening balance stands in its own column, in January's month column as little as in the year's.
    expectRow(rows[1000], {"80", "0", "0", "20", "0", "20", "60", "0"});

    OpeningBalances ob(app);
    ASSERT_TRUE(ob.open());
    ASSERT_TRUE(ob.reset(acc(1000).IKNr, "20.03.2026"));
    rows = create(QDate(2026, 3, 31));
    expectRow(rows[1000], {"0", "0", "0", "80", "80", "100", "0", "20"});
    agreesWithAccounts(rows);
}

TEST_F(TrialBalanceTest, RefusedDatesAndAMissingGroupChangeNothing) {
    EXPECT_FALSE(trialBalanceDate(app, ""));
    EXPECT_FALSE(trialBalanceDate(app, "16.04.2026"));
    EXPECT_FALSE(trialBalanceDate(app, "31.02.2026"));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Bitte ein Datum eingeben!"});
    EXPECT_EQ(a.ui.texts("error").value(0), QStringLiteral("Datum darf nicht in der Zukunft liegen!"));
    EXPECT_EQ(trialBalanceDate(app, "150426"), QDate(2026, 4, 15));

    confirm("b");
    book(1200, 2900, "5,00", "s", "01.02.2026");
    (void)create(QDate(2026, 3, 1));
    a.db().exec("UPDATE KONTO SET Kontengruppe = 99999 WHERE KNr = 2900 AND Jahr = 2026");
    a.ui.clearRecord();
    TrialBalance tb(app);
    EXPECT_FALSE(tb.create(QDate(2026, 3, 1)));
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Fehler bei der Erstellung der Summen- und Saldenliste"});
    EXPECT_GT(count("SELECT COUNT(*) FROM SUMSALDLISTE"), 0);  // the last list is kept
}

// A year of generated bookings with every tax key on either side: each row equals `ledger bal`
// for the account at the reference date, and debit equals credit in every column pair.
TEST_F(TrialBalanceTest, GeneratedYearAgreesWithLedgerRowByRow) {
    confirm("b");
    const std::vector<int> accounts{1000, 1200, 1410, 1600, 2900, 4000, 4001, 5900, 8000, 8001};
    for (int knr : accounts) open(knr);
    openingBalance(1200, "10000,00", "s");
    openingBalance(1600, "2500,00", "h");

    std::mt19937 random(17);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    storage::TFTabFunc creators(a.db(), a.ui, a.log());
    storage::Transaction tx(a.db());
    for (int i = 0; i < 3000; ++i) {
        const int k = accounts[size_t(pick(int(accounts.size())))];
        int g = k;
        while (g == k) g = accounts[size_t(pick(int(accounts.size())))];
        const QString kk = acc(k).steuerart(), kg = acc(g).steuerart();
        QStringList keys{"0"};
        if (kk != kg) {
            if (kk == "m" || kg == "m") keys << "1" << "2";
            if (kk == "v" || kg == "v") keys << "3" << "4";
        }
        BookingInput in;
        in.Jahr = year;
        in.Konto = acc(k).IKNr;
        in.Gegenkonto = acc(g).IKNr;
        in.Betrag = Money::fromCents(1 + pick(300000));
        in.Buchungstyp = pick(2) ? "s" : "h";
        in.Datum = formatDate(QDate(2026, 1, 1).addDays(pick(100)));
        in.Belegnr = QStringLiteral("G%1").arg(i);
        in.Text = "Generiert";
        in.Steuerschluessel = keys[pick(int(keys.size()))];
        ASSERT_TRUE(createBooking(a.db(), creators, in));
    }
    tx.commit();

    const QString journal = a.paths().startDir + "/year.ledger";
    ASSERT_EQ(test::cli(a.paths(), {"journal", "export", "--year", "2026", "--ledger", journal}, "15.04.2026").exitCode, 0);
    for (const QDate& date : {QDate(2026, 2, 28), QDate(2026, 4, 10)}) {
        SCOPED_TRACE(formatDate(date).toStdString());
        const auto ledger = test::ledgerBalances(journal, {"-e", date.addDays(1).toString("yyyy/MM/dd")});
        TrialBalance tb(app);
        ASSERT_TRUE(tb.create(date));
        int moved = 0;
        for (const TrialBalanceRow& r : tb.rows()) {
            EXPECT_EQ(test::centsOf(r.SaldoSoll - r.SaldoHaben), ledger.value(r.KontoNr)) << r.KontoNr;
            moved += !(r.SaldoSoll - r.SaldoHaben).isZero();
        }
        EXPECT_GE(moved, 14);
        const auto t = tb.totals();
        EXPECT_EQ(t.SaldoSoll, t.SaldoHaben);
        EXPECT_EQ(t.JahrSoll + t.EBAktiv, t.JahrHaben + t.EBPassiv);
        EXPECT_EQ(t.AbrSoll, t.AbrHaben);
    }
}

}  // namespace

namespace {

// The command as the treasurer types it: the list as JSON, as PDF read back, and a refused date.
TEST_F(TrialBalanceTest, CommandListsPrintsAndRefuses) {
    confirm("b");
    openingBalance(1200, "500,00", "s");
    book(1200, 4000, "119,00", "s", "15.03.2026", "1");
    const auto cli = [&](const QStringList& args) { return test::cli(a.paths(), args, "15.04.2026"); };

    test::CliResult r = cli({"--json", "trial-balance", "--date", "31.03.2026"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QMap<int, QJsonObject> byNumber;
    for (const QJsonValue& v : QJsonDocument::fromJson(r.out.toUtf8()).object()["rows"].toArray())
        byNumber[v.toObject()["KontoNr"].toInt()] = v.toObject();
    EXPECT_EQ(byNumber[1200]["SaldoSoll"].toString(), QStringLiteral("619.00"));
    EXPECT_EQ(byNumber[1200]["EBAktiv"].toString(), QStringLiteral("500.00"));
    EXPECT_EQ(byNumber[1776]["SaldoHaben"].toString(), QStringLiteral("19.00"));

    const QString pdf = a.paths().startDir + "/ssl.pdf";
    r = cli({"trial-balance", "--date", "31.03.2026", "--pdf", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = test::squeezedLines(test::pdfText(pdf));
    EXPECT_TRUE(lines.contains("Summen- und Saldenliste per 31.03.2026")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter("1200").filter("500,00 119,00 119,00 619,00").size() == 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter(QRegularExpression("^Summe 500,00 0,00 119,00 119,00 119,00 619,00 619,00 619,00$")).size() == 1)
        << lines.join('\n').toStdString();

    r = cli({"trial-balance", "--date", "16.04.2026"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Datum darf nicht in der Zukunft liegen!")) << r.err.toStdString();
    EXPECT_EQ(cli({"trial-balance"}).exitCode, 2);
}

}  // namespace
